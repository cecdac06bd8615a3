// The BMP decoder against pictures built byte by byte (to pin the format's corners) and against ImageMagick's own
// decode of files that it wrote, at every depth.
#include "codecs/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/hex.h"
#include "tests/unit/codecs/reference_picture.h"

namespace {

using test::ByteVector;

struct BmpSpec {
  uint32_t width = 2;
  uint32_t height = 2;  // stored as given: 0xFFFFFFFE is a top-down height of -2
  uint16_t depth = 24;
  uint32_t compression = 0;
  uint32_t info_size = 40;
  ByteVector palette;  // blue, green, red, reserved entries
  ByteVector pixels;   // the stored rows, bottom-up, padded as the file holds them
};

void PutLe(ByteVector& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

ByteVector MakeBmp(const BmpSpec& spec) {
  const size_t palette_at = 14 + spec.info_size;
  const size_t pixels_at = palette_at + spec.palette.size();
  ByteVector file(pixels_at < 54 ? 54 : pixels_at, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLe(file, 2, uint32_t(pixels_at + spec.pixels.size()), 4);
  PutLe(file, 10, uint32_t(pixels_at), 4);
  PutLe(file, 14, spec.info_size, 4);
  PutLe(file, 18, spec.width, 4);
  PutLe(file, 22, spec.height, 4);
  PutLe(file, 26, 1, 2);
  PutLe(file, 28, spec.depth, 2);
  PutLe(file, 30, spec.compression, 4);
  std::copy(spec.palette.begin(), spec.palette.end(), file.begin() + std::ptrdiff_t(palette_at));
  file.insert(file.end(), spec.pixels.begin(), spec.pixels.end());
  return file;
}

// Blue, green, red of each pixel, top-down.
ByteVector Bgr(const codecs::Picture& picture) {
  ByteVector bgr;
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    bgr.insert(bgr.end(), picture.pixels.data() + i, picture.pixels.data() + i + 3);
  }
  return bgr;
}

const ByteVector kTwoColours = test::Hex("00000000 ffffff00");  // black, white
const ByteVector kFourColours = test::Hex("00000000 0000ff00 00ff0000 ff000000");

TEST(DecodeBmp, DecodesEachDepthBottomUp) {
  const struct {
    const char* what;
    BmpSpec spec;
    ByteVector bgr;
  } cases[] = {
      // Ten pixels a row: two bytes of bits, padded to four; the six bits after the tenth pixel are ignored.
      {"1 bit, 10 wide",
       {10, 2, 1, 0, 40, kTwoColours, test::Hex("aa7f0000 ff800000")},
       test::Hex("ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff 000000 "
                 "ffffff 000000 ffffff 000000 ffffff 000000 ffffff 000000 000000 ffffff")},
      {"4 bit, odd width", {3, 1, 4, 0, 40, kFourColours, test::Hex("1230 0000")}, test::Hex("0000ff 00ff00 ff0000")},
      {"8 bit",
       {2, 2, 8, 0, 40, kFourColours, test::Hex("0001 0000 0203 0000")},
       test::Hex("00ff00 ff0000 000000 0000ff")},
      {"24 bit, rows padded", {1, 2, 24, 0, 40, {}, test::Hex("010203 00 040506 00")}, test::Hex("040506 010203")},
      {"32 bit, fourth byte skipped",
       {2, 1, 32, 0, 40, {}, test::Hex("010203ff 040506ff")},
       test::Hex("010203 040506")},
      // A larger info header moves the colour table, not the fields that are read.
      {"8 bit, 124-byte header", {1, 1, 8, 0, 124, kFourColours, test::Hex("03000000")}, test::Hex("ff0000")},
  };
  for (const auto& c : cases) {
    const ByteVector file = MakeBmp(c.spec);
    auto picture = codecs::DecodeBmp(test::AsSpan(file));
    ASSERT_TRUE(picture) << c.what << ": " << picture.status().raw();
    EXPECT_EQ(picture->width, c.spec.width) << c.what;
    EXPECT_EQ(picture->height, c.spec.height) << c.what;
    EXPECT_EQ(Bgr(*picture), c.bgr) << c.what;
    for (size_t i = 3; i < picture->pixels.size(); i += 4) EXPECT_EQ(picture->pixels[i], 0) << c.what;
  }
}

TEST(DecodeBmp, RefusesWhatItDoesNotDecode) {
  const BmpSpec good{2, 2, 24, 0, 40, {}, ByteVector(16, 0x11)};
  ASSERT_TRUE(codecs::DecodeBmp(test::AsSpan(MakeBmp(good))));
  const struct {
    const char* what;
    BmpSpec spec;
    base::Status status;
  } cases[] = {
      {"compressed", {2, 2, 8, 1, 40, kFourColours, ByteVector(16, 0)}, base::kUnsupported},
      {"top-down", {2, 0xFFFFFFFE, 24, 0, 40, {}, ByteVector(16, 0)}, base::kUnsupported},
      {"16 bit", {2, 2, 16, 0, 40, {}, ByteVector(16, 0)}, base::kUnsupported},
      {"2 bit", {2, 2, 2, 0, 40, kFourColours, ByteVector(16, 0)}, base::kUnsupported},
      {"no width", {0, 2, 24, 0, 40, {}, ByteVector(16, 0)}, base::kUnsupported},
      {"no height", {2, 0, 24, 0, 40, {}, ByteVector(16, 0)}, base::kUnsupported},
      {"core header", {2, 2, 24, 0, 12, {}, ByteVector(64, 0)}, base::kUnsupported},
      {"0x40000000 pixels", {0x8000, 0x8000, 1, 0, 40, kTwoColours, {}}, base::kUnsupported},
      // One pixel fewer passes the size check and is refused only for the rows that the file lacks.
      {"0x3FFFFFFF pixels", {0x3FFFFFFF, 1, 1, 0, 40, kTwoColours, {}}, base::kVolumeCorrupted},
      {"last row short", {2, 2, 24, 0, 40, {}, ByteVector(13, 0)}, base::kVolumeCorrupted},
      {"index past the colour table", {2, 1, 8, 0, 40, kFourColours, test::Hex("0004 0000")}, base::kVolumeCorrupted},
      {"no colour table", {2, 1, 8, 0, 40, {}, test::Hex("0000 0000")}, base::kVolumeCorrupted},
  };
  for (const auto& c : cases) {
    const ByteVector file = MakeBmp(c.spec);
    EXPECT_EQ(codecs::DecodeBmp(test::AsSpan(file)).status(), c.status) << c.what;
  }
  ByteVector not_bmp = MakeBmp(good);
  not_bmp[1] = 'A';
  EXPECT_EQ(codecs::DecodeBmp(test::AsSpan(not_bmp)).status(), base::kUnsupported);
  for (size_t size : {0, 2, 53}) {
    EXPECT_EQ(codecs::DecodeBmp(test::AsSpan(MakeBmp(good)).first(size)).status(), base::kUnsupported) << size;
  }
}

TEST(DecodeBmp, FillsACallersBufferWhenItIsLargeEnough) {
  const ByteVector file = MakeBmp({2, 1, 24, 0, 40, {}, test::Hex("010203 040506 0000")});
  auto size = codecs::MeasureBmp(test::AsSpan(file));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->bytes, 8u);
  ByteVector out(8, 0xAA);
  EXPECT_EQ(codecs::DecodeBmpInto(test::AsSpan(file), base::MutableBytes(out.data(), 7)).status(),
            base::kBufferTooSmall);
  EXPECT_EQ(out, ByteVector(8, 0xAA));
  ASSERT_TRUE(codecs::DecodeBmpInto(test::AsSpan(file), out));
  EXPECT_EQ(out, test::Hex("010203aa 040506aa"));  // the fourth byte as the buffer held it
}

TEST(DecodeBmp, MatchesImageMagickAtEveryDepth) {
  const struct {
    const char* what;
    const char* options;
    uint16_t depth;
  } cases[] = {
      {"1 bit", "-monochrome", 1},
      {"4 bit", "-colors 12 -type palette", 4},
      {"8 bit", "-colors 200 -type palette", 8},
      {"24 bit", "-type truecolor", 24},
      {"32 bit", "-alpha set -define bmp3:alpha=true", 32},
  };
  for (const auto& c : cases) {
    const std::string folder =
        test::Convert(test::SourcePicture(37, 21) + " " + c.options + " -compress none BMP3:picture.bmp");
    const ByteVector file = test::ReadFile(folder + "/picture.bmp");
    ASSERT_GE(file.size(), 30u) << c.what;
    ASSERT_EQ(file[28], c.depth) << c.what << ": ImageMagick wrote another depth";
    auto picture = codecs::DecodeBmp(test::AsSpan(file));
    ASSERT_TRUE(picture) << c.what << ": " << picture.status().raw();
    ASSERT_EQ(picture->width, 37u);
    ASSERT_EQ(picture->height, 21u);
    test::Convert("'" + folder + "/picture.bmp' -depth 8 '" + folder + "/reference.rgb'");
    const ByteVector rgb = test::ReadFile(folder + "/reference.rgb");
    ASSERT_EQ(rgb.size(), 37u * 21 * 3) << c.what;
    const ByteVector bgr = Bgr(*picture);
    size_t mismatches = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
      if (bgr[i] != rgb[i + 2] || bgr[i + 1] != rgb[i + 1] || bgr[i + 2] != rgb[i]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << c.what;
  }
}

}  // namespace
