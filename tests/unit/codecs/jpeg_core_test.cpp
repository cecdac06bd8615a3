// The JPEG core's arithmetic: the fixed-point inverse DCT against the exact transform, the colour conversion's
// clamping, and the checks on Huffman tables.
#include "codecs/jpeg_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "tests/support/hex.h"

namespace {

using codecs::jpeg::HuffmanTable;

// The two-dimensional inverse DCT of T.81, A.3.3, in floating point.
void ExactIdct(const int16_t in[64], double out[64]) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
          const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1, cv = v == 0 ? std::numbers::sqrt2 / 2 : 1;
          sum += cu * cv * in[v * 8 + u] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                 std::cos((2 * y + 1) * v * std::numbers::pi / 16);
        }
      }
      out[y * 8 + x] = sum / 4;
    }
  }
}

TEST(Idct8x8, RowsThenColumnsFollowTheExactTransform) {
  std::srand(11);
  double total_error = 0;
  for (int trial = 0; trial < 200; ++trial) {
    int16_t block[64];
    for (int i = 0; i < 64; ++i) {
      // Coefficients as dequantized pictures have them: large at low frequencies, small at high ones.
      const int range = i == 0 ? 1024 : i < 10 ? 256 : 32;
      block[i] = int16_t(std::rand() % (2 * range + 1) - range);
    }
    double exact[64];
    ExactIdct(block, exact);
    for (int row = 0; row < 8; ++row) codecs::jpeg::Idct8x8(block + row * 8, 1);
    for (int column = 0; column < 8; ++column) codecs::jpeg::Idct8x8(block + column, 8);
    for (int i = 0; i < 64; ++i) {
      // Every product is truncated to 14 bits and each pass halves by a floor: the odd part piles up to 8 levels
      // of error in the first sample, about one on average; a wrong factor or output order is off by far more.
      ASSERT_NEAR(block[i], exact[i], 9.0) << "trial " << trial << " sample " << i;
      total_error += std::abs(block[i] - exact[i]);
    }
  }
  EXPECT_LT(total_error / (200 * 64), 1.1);
}

TEST(YCbCrToRgb, ConvertsAndClamps) {
  const struct {
    int16_t y, cb, cr;
    uint32_t rgb;
  } cases[] = {
      {128, 0, 0, 0x808080}, {0, 0, 0, 0x000000},      {255, 0, 0, 0xFFFFFF},   {300, 0, 0, 0xFFFFFF},
      {-20, 0, 0, 0x000000}, {76, -43, 107, 0xE40E00}, {128, 127, 0, 0x8054FF}, {0, 0, 127, 0xB50000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codecs::jpeg::YCbCrToRgb(c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
  }
}

TEST(BuildHuffmanTable, AssignsCanonicalCodesAndRefusesBadTables) {
  // Two codes of length 2 (00, 01), one of length 3 (100).
  const auto table = test::Hex("00 0002010000000000000000000000 0000 0a0b0c");
  HuffmanTable built;
  size_t size = 0;
  ASSERT_TRUE(codecs::jpeg::BuildHuffmanTable(test::AsSpan(table), built, size));
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(built.first_code[2], 0);
  EXPECT_EQ(built.first_code[3], 4);
  EXPECT_EQ(built.symbols[built.first_index[3]], 0x0c);

  const struct {
    const char* what;
    test::ByteVector table;
  } cases[] = {
      {"three codes of length 1", test::Hex("00 0300000000000000000000000000 0000 010203")},
      {"symbols past the end", test::Hex("00 0002010000000000000000000000 0000 0a0b")},
      {"counts cut short", test::Hex("00 00020100")},
      {"more than 256 symbols",
       [] {
         test::ByteVector t = test::Hex("00 0000000000000000ffff0000000000 0000");
         t.resize(t.size() + 510, 1);
         return t;
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(codecs::jpeg::BuildHuffmanTable(test::AsSpan(c.table), built, size)) << c.what;
  }
}

}  // namespace
