// Both JPEG front ends: hand-built files with tiny Huffman tables pin the entropy decoding, the restart handling and
// every refusal; files written by ImageMagick are held to its own decode.
#include "codecs/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/hex.h"
#include "tests/unit/codecs/reference_picture.h"

namespace {

using test::ByteVector;

// Packs a string of '0' and '1' (spaces ignored) into entropy-coded bytes: padded with ones, 0xFF stuffed.
ByteVector Bits(std::string_view bits) {
  ByteVector out;
  unsigned byte = 0, used = 0;
  auto flush = [&] {
    out.push_back(uint8_t(byte));
    if (byte == 0xFF) out.push_back(0x00);
    byte = used = 0;
  };
  for (char c : bits) {
    if (c == ' ') continue;
    byte = byte << 1 | (c == '1');
    if (++used == 8) flush();
  }
  if (used != 0) {
    while (used != 8) byte = byte << 1 | 1, ++used;
    flush();
  }
  return out;
}

// The tables of every hand-built file. DC: "0" is a difference of 0, "10" is followed by 6 bits of difference.
// AC: "0" ends the block, "10" skips 16 zeros, "11" skips 14 and is followed by 1 bit of value.
const ByteVector kDcTable = test::Hex("00 0101 0000000000000000000000000000 00 06");
const ByteVector kAcTable = test::Hex("00 0102 0000000000000000000000000000 00 f0e1");

struct JpegSpec {
  uint16_t width = 8;
  uint16_t height = 8;
  uint8_t sampling[3] = {0x11, 0x11, 0x11};
  bool jfif = true;
  uint16_t restart_interval = 0;
  bool one_dqt = false;
  bool one_dht = false;
  ByteVector entropy = Bits("0 0  0 0  0 0");  // one flat grey MCU
};

void Segment(ByteVector& out, uint8_t marker, const ByteVector& content) {
  const size_t length = content.size() + 2;
  out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), content.begin(), content.end());
}

ByteVector WithId(uint8_t id, const ByteVector& table) {
  ByteVector t = table;
  t[0] = id;
  return t;
}

ByteVector MakeJpeg(const JpegSpec& spec) {
  ByteVector out = {0xFF, 0xD8};
  if (spec.jfif) Segment(out, 0xE0, test::Hex("4a46494600 0101 00 0001 0001 0000"));
  ByteVector q0(65, 1), q1(65, 1);
  q0[0] = 0x00;
  q0[1] = 2;  // the DC step of luma
  q1[0] = 0x01;
  if (spec.one_dqt) {
    ByteVector both = q0;
    both.insert(both.end(), q1.begin(), q1.end());
    Segment(out, 0xDB, both);
  } else {
    Segment(out, 0xDB, q0);
    Segment(out, 0xDB, q1);
  }
  Segment(out, 0xC0,
          {8, uint8_t(spec.height >> 8), uint8_t(spec.height), uint8_t(spec.width >> 8), uint8_t(spec.width), 3, 1,
           spec.sampling[0], 0, 2, spec.sampling[1], 1, 3, spec.sampling[2], 1});
  const ByteVector tables[] = {WithId(0x00, kDcTable), WithId(0x10, kAcTable), WithId(0x01, kDcTable),
                               WithId(0x11, kAcTable)};
  if (spec.one_dht) {
    ByteVector all;
    for (const ByteVector& t : tables) all.insert(all.end(), t.begin(), t.end());
    Segment(out, 0xC4, all);
  } else {
    for (const ByteVector& t : tables) Segment(out, 0xC4, t);
  }
  if (spec.restart_interval != 0) {
    Segment(out, 0xDD, {uint8_t(spec.restart_interval >> 8), uint8_t(spec.restart_interval)});
  }
  Segment(out, 0xDA, test::Hex("03 0100 0211 0311 003f00"));
  out.insert(out.end(), spec.entropy.begin(), spec.entropy.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Replaces the first occurrence of `from` by `to`.
ByteVector Patched(ByteVector file, const ByteVector& from, const ByteVector& to) {
  auto at = std::search(file.begin(), file.end(), from.begin(), from.end());
  EXPECT_NE(at, file.end());
  if (at == file.end()) return file;
  at = file.erase(at, at + std::ptrdiff_t(from.size()));
  file.insert(at, to.begin(), to.end());
  return file;
}

// The 4-byte pixels of the logo path, as red-green-blue.
ByteVector LogoRgb(const codecs::Picture& picture) {
  ByteVector rgb;
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    rgb.insert(rgb.end(), {picture.pixels[i + 2], picture.pixels[i + 1], picture.pixels[i]});
  }
  return rgb;
}

// Decodes through both front ends and checks that they agree; empty when either refuses.
ByteVector DecodeBoth(const ByteVector& file) {
  auto logo = codecs::DecodeJpegLogo(test::AsSpan(file));
  auto image = codecs::DecodeJfifImage(test::AsSpan(file));
  EXPECT_EQ(bool(logo), bool(image)) << logo.status().raw() << " " << image.status().raw();
  if (!logo || !image) return {};
  EXPECT_EQ(logo->width, image->width);
  EXPECT_EQ(logo->height, image->height);
  const ByteVector rgb = LogoRgb(*logo);
  EXPECT_EQ(rgb, ByteVector(image->pixels.data(), image->pixels.data() + image->pixels.size()));
  for (size_t i = 3; i < logo->pixels.size(); i += 4) EXPECT_EQ(logo->pixels[i], 0);
  return rgb;
}

ByteVector Uniform(size_t pixels, uint8_t value) { return ByteVector(pixels * 3, value); }

TEST(DecodeJpeg, DecodesHandBuiltBlocks) {
  // A DC difference of 32 at a step of 2 lifts every sample of the block by 7 after the transform's rounding.
  const struct {
    const char* what;
    JpegSpec spec;
    ByteVector rgb;
  } cases[] = {
      {"flat grey", {}, Uniform(64, 128)},
      {"DC difference", {.entropy = Bits("10 100000 0  0 0  0 0")}, Uniform(64, 135)},
      {"run that ends on coefficient 63", {.entropy = Bits("0 10 10 10 11 1  0 0  0 0")}, {}},
      {"one DHT and one DQT segment", {.one_dqt = true, .one_dht = true}, Uniform(64, 128)},
      {"4:2:0, four luma blocks",
       {.width = 16, .height = 16, .sampling = {0x22, 0x11, 0x11}, .entropy = Bits("0 0  0 0  0 0  0 0  0 0  0 0")},
       Uniform(256, 128)},
      // The prediction carries the first MCU's DC into the second.
      {"two MCUs", {.width = 16, .entropy = Bits("10 100000 0 0 0 0 0  10 100000 0 0 0 0 0")}, {}},
  };
  for (const auto& c : cases) {
    const ByteVector rgb = DecodeBoth(MakeJpeg(c.spec));
    ASSERT_FALSE(rgb.empty()) << c.what;
    if (!c.rgb.empty()) EXPECT_EQ(rgb, c.rgb) << c.what;
  }
  const ByteVector two = DecodeBoth(MakeJpeg(cases[5].spec));
  ASSERT_EQ(two.size(), 16u * 8 * 3);
  EXPECT_EQ(two[0], 135);
  EXPECT_GT(two[8 * 3], 135);  // first pixel of the second MCU
}

TEST(DecodeJpeg, LogoPathRestartsAtEachInterval) {
  // Each MCU is padded to a byte, followed by a restart marker, and starts from a prediction of 0 again.
  ByteVector entropy = Bits("10 100000 0 0 0 0 0");
  ByteVector second = entropy;
  entropy.insert(entropy.end(), {0xFF, 0xD0});
  entropy.insert(entropy.end(), second.begin(), second.end());
  const ByteVector file = MakeJpeg({.width = 16, .restart_interval = 1, .entropy = entropy});
  auto picture = codecs::DecodeJpegLogo(test::AsSpan(file));
  ASSERT_TRUE(picture) << picture.status().raw();
  EXPECT_EQ(LogoRgb(*picture), Uniform(128, 135));
  // The toolkit's path refuses restart intervals.
  EXPECT_EQ(codecs::ParseJfifHeaders(test::AsSpan(file)).status(), base::kUnsupported);
}

TEST(DecodeJpeg, RefusesUnsupportedAndDamagedFiles) {
  const ByteVector good = MakeJpeg({});
  const struct {
    const char* what;
    ByteVector file;
    base::Status logo;
    base::Status image;
  } cases[] = {
      {"empty", {}, base::kUnsupported, base::kUnsupported},
      {"chroma sampled 2x1", MakeJpeg({.sampling = {0x11, 0x21, 0x11}}), base::kUnsupported, base::kUnsupported},
      {"luma sampled 2x1", MakeJpeg({.sampling = {0x21, 0x11, 0x11}}), base::kUnsupported, base::kUnsupported},
      {"no width", MakeJpeg({.width = 0}), base::kUnsupported, base::kUnsupported},
      {"progressive", Patched(good, {0xFF, 0xC0}, {0xFF, 0xC2}), base::kUnsupported, base::kUnsupported},
      {"12-bit samples", Patched(good, {0xFF, 0xC0, 0x00, 0x11, 0x08}, {0xFF, 0xC0, 0x00, 0x11, 0x0C}),
       base::kUnsupported, base::kUnsupported},
      {"a fifth Huffman table",
       Patched(good, {0xFF, 0xDA},
               [] {
                 ByteVector extra = {0xFF, 0xC4, 0x00, 0x15};
                 extra.insert(extra.end(), kDcTable.begin(), kDcTable.end());
                 extra.insert(extra.end(), {0xFF, 0xDA});
                 return extra;
               }()),
       base::kUnsupported, base::kUnsupported},
      {"a third quantization table",
       Patched(good, {0xFF, 0xC0},
               [] {
                 ByteVector extra = {0xFF, 0xDB, 0x00, 0x43, 0x00};
                 extra.resize(extra.size() + 64, 1);
                 extra.insert(extra.end(), {0xFF, 0xC0});
                 return extra;
               }()),
       base::kUnsupported, base::kUnsupported},
      {"AC table 1 missing", Patched(good, {0x11, 0x01, 0x02}, {0x12, 0x01, 0x02}), base::kUnsupported,
       base::kUnsupported},
      {"16-bit quantization table", Patched(good, {0xFF, 0xDB, 0x00, 0x43, 0x01}, {0xFF, 0xDB, 0x00, 0x43, 0x11}),
       base::kUnsupported, base::kUnsupported},
      {"Huffman table past its segment", Patched(good, {0xFF, 0xC4, 0x00, 0x15, 0x00}, {0xFF, 0xC4, 0x00, 0x13, 0x00}),
       base::kUnsupported, base::kUnsupported},
      {"more codes than length 1 has",
       Patched(good, {0xFF, 0xC4, 0x00, 0x15, 0x00, 0x01, 0x01}, {0xFF, 0xC4, 0x00, 0x15, 0x00, 0x03, 0x01}),
       base::kUnsupported, base::kUnsupported},
      {"one DHT segment with too few tables",
       Patched(MakeJpeg({.one_dht = true}), {0xFF, 0xC4, 0x00, 0x50}, {0xFF, 0xC4, 0x00, 0x29}), base::kUnsupported,
       base::kUnsupported},
      {"scan of one component", Patched(good, {0xFF, 0xDA, 0x00, 0x0C, 0x03}, {0xFF, 0xDA, 0x00, 0x0C, 0x01}),
       base::kUnsupported, base::kUnsupported},
      {"no JFIF mark", MakeJpeg({.jfif = false}), base::kSuccess, base::kUnsupported},
      {"run past coefficient 63", MakeJpeg({.entropy = Bits("0 10 10 10 10 0 0 0 0")}), base::kVolumeCorrupted,
       base::kVolumeCorrupted},
      {"code that matches nothing", MakeJpeg({.entropy = Bits("1111111111111111")}), base::kVolumeCorrupted,
       base::kVolumeCorrupted},
      {"entropy data ends early", MakeJpeg({.width = 16, .entropy = Bits("0 0 0 0 0 0")}), base::kVolumeCorrupted,
       base::kVolumeCorrupted},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codecs::DecodeJpegLogo(test::AsSpan(c.file)).status(), c.logo) << c.what;
    EXPECT_EQ(codecs::DecodeJfifImage(test::AsSpan(c.file)).status(), c.image) << c.what;
  }
  // Every prefix of a good file is refused, never read past.
  for (size_t size = 0; size < good.size() - 2; ++size) {
    EXPECT_FALSE(codecs::DecodeJpegLogo(test::AsSpan(good).first(size))) << size;
    EXPECT_FALSE(codecs::DecodeJfifImage(test::AsSpan(good).first(size))) << size;
  }
}

TEST(DecodeJpeg, FillsCallersBuffers) {
  const ByteVector file = MakeJpeg({.width = 5, .height = 3});
  auto size = codecs::MeasureJpegLogo(test::AsSpan(file));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->bytes, 5u * 3 * 4);
  ByteVector out(size->bytes, 0xAA);
  EXPECT_EQ(codecs::DecodeJpegLogoInto(test::AsSpan(file), base::MutableBytes(out.data(), out.size() - 1)).status(),
            base::kBufferTooSmall);
  EXPECT_EQ(out, ByteVector(size->bytes, 0xAA));
  ASSERT_TRUE(codecs::DecodeJpegLogoInto(test::AsSpan(file), out));
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i % 4 == 3 ? 0 : 128) << i;

  // The toolkit's path into a buffer of rows padded to 16 pixels: the frame's 8 x 8 pixels are written, the rest
  // of each row is left.
  auto frame = codecs::ParseJfifHeaders(test::AsSpan(file));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 5u);
  EXPECT_EQ(frame->height, 3u);
  ByteVector padded(16 * 16 * 3, 0);
  EXPECT_EQ(codecs::DecodeJpegImage(test::AsSpan(file), base::MutableBytes(padded.data(), padded.size() - 1), 16, 16)
                .status(),
            base::kBufferTooSmall);
  ASSERT_TRUE(codecs::DecodeJpegImage(test::AsSpan(file), padded, 16, 16));
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < 16; ++x) {
      EXPECT_EQ(padded[(y * 16 + x) * 3], x < 8 && y < 8 ? 128 : 0) << x << "," << y;
    }
  }
}

// Rewrites a file so that one DQT segment holds all its quantization tables and one DHT segment all its Huffman
// tables, in the place of the first DQT segment.
ByteVector MergeTables(const ByteVector& file) {
  ByteVector head = {0xFF, 0xD8}, dqt, dht, rest;
  size_t at = 2;
  size_t merged_at = 0;
  while (at + 4 <= file.size() && file[at + 1] != 0xDA) {
    const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
    const ByteVector content(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 2 + length));
    if (file[at + 1] == 0xDB || file[at + 1] == 0xC4) {
      if (merged_at == 0) merged_at = head.size();
      (file[at + 1] == 0xDB ? dqt : dht)
          .insert((file[at + 1] == 0xDB ? dqt : dht).end(), content.begin(), content.end());
    } else {
      head.insert(head.end(), file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + 2 + length));
    }
    at += 2 + length;
  }
  ByteVector tables;
  Segment(tables, 0xDB, dqt);
  Segment(tables, 0xC4, dht);
  head.insert(head.begin() + std::ptrdiff_t(merged_at), tables.begin(), tables.end());
  head.insert(head.end(), file.begin() + std::ptrdiff_t(at), file.end());
  return head;
}

TEST(DecodeJpeg, MatchesImageMagickWithinRounding) {
  const struct {
    const char* what;
    int width, height;
    const char* sampling;
  } cases[] = {
      {"4:2:0, 100 x 75", 100, 75, "2x2"},
      {"4:4:4, 37 x 21", 37, 21, "1x1"},
      {"4:2:0, 48 x 32", 48, 32, "2x2"},
  };
  for (const auto& c : cases) {
    const std::string folder = test::Convert(test::SourcePicture(c.width, c.height) + " -quality 90 -sampling-factor " +
                                             c.sampling + " picture.jpg");
    const ByteVector file = test::ReadFile(folder + "/picture.jpg");
    const ByteVector reference = test::ReferenceRgb(folder, "picture.jpg");
    const size_t pixels = size_t(c.width) * size_t(c.height);
    ASSERT_EQ(reference.size(), pixels * 3) << c.what;

    auto logo = codecs::DecodeJpegLogo(test::AsSpan(file));
    ASSERT_TRUE(logo) << c.what << ": " << logo.status().raw();
    EXPECT_EQ(logo->width, uint32_t(c.width));
    EXPECT_EQ(logo->height, uint32_t(c.height));
    EXPECT_EQ(logo->pixels.size(), pixels * 4) << c.what;
    const ByteVector rgb = DecodeBoth(file);
    ASSERT_EQ(rgb.size(), reference.size()) << c.what;
    // The decoders' fixed-point transform truncates at every product (up to 8 off in a sample) and their colour
    // conversion weighs Cr a little more for red; a transposed table or a wrong order would be off by far more.
    int worst = 0;
    double total = 0;
    for (size_t i = 0; i < rgb.size(); ++i) {
      const int difference = std::abs(int(rgb[i]) - int(reference[i]));
      worst = std::max(worst, difference);
      total += difference;
    }
    EXPECT_LE(worst, 20) << c.what;
    EXPECT_LE(total / double(rgb.size()), 2.5) << c.what;

    EXPECT_EQ(DecodeBoth(MergeTables(file)), rgb) << c.what << ": tables in one segment each";
  }
}

}  // namespace
