// The arithmetic and the records of the POST logo: placement, scaling, the captured picture, the boot-logo table,
// EDID, the sign-on record and the firmware version record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/post/bgrt.h"
#include "engine/post/bmp_capture.h"
#include "engine/post/edid.h"
#include "engine/post/firmware_version.h"
#include "engine/post/image_scale.h"
#include "engine/post/logo_geometry.h"
#include "engine/post/sign_on.h"

namespace engine {
namespace {

// Checks the helpers behind the POST logo as plain calculations on values, with no engine or
// firmware running. The tests either walk a table of inputs with results worked out by hand, or
// build a small byte record and compare what the parser or encoder makes of it. They share no
// state and can run in any order. Results are compared as exact integers, so a change in rounding,
// or in the order of multiplying and dividing, shows up as a failure.
base::Bytes BytesOfText(std::string_view text) { return base::AsBytes(text.data(), text.size()); }

// Codes 0 to 7 run clockwise from the top-left corner. A left or top placement adds the offset, a
// right or bottom one subtracts it, and a centred axis ignores it: code 2 gives x = 1920 - 200 -
// 10 = 1710, code 1 gives (1920 - 200) / 2 = 860. Code 8 puts the middle at 1080 * 382 / 1000 =
// 412, so the top is 412 - 50 = 362.
TEST(LogoGeometry, PlacesByEachCode) {
  const Extent screen{1920, 1080};
  const struct {
    uint32_t code;
    Extent image;
    Point expected;
  } cases[] = {
      {0, {200, 100}, {10, 20}},    {1, {200, 100}, {860, 20}},
      {2, {200, 100}, {1710, 20}},  {3, {200, 100}, {1710, 490}},
      {4, {200, 100}, {1710, 960}}, {5, {200, 100}, {860, 960}},
      {6, {200, 100}, {10, 960}},   {7, {200, 100}, {10, 490}},
      {8, {200, 100}, {860, 362}},  // small: its middle at 38.2% of the height
      {8, {200, 900}, {860, 90}},   // taller than 40%: centred
      {9, {200, 100}, {10, 20}},    // unknown codes place at the offsets
      {1, {2000, 100}, {-40, 20}},  // wider than the screen: left of it
  };
  for (const auto& c : cases) {
    const Point at = PlaceImage(c.code, screen, c.image, 10, 20);
    EXPECT_EQ(at.x, c.expected.x) << "code " << c.code;
    EXPECT_EQ(at.y, c.expected.y) << "code " << c.code;
  }
}

// The box may take 40% of each side, rounded down, so 1024 x 768 allows 409 x 307. A 640 x 480
// picture fills the height and gets a width of 307 * 640 / 480 = 409; an 800 x 200 one fills the
// width and gets a height of 409 * 200 / 800 = 102.
TEST(LogoGeometry, ScaledBoxKeepsTheAspectWithinFortyPercent) {
  const struct {
    Extent screen, image, expected;
  } cases[] = {
      {{1024, 768}, {640, 480}, {409, 307}}, {{2560, 1440}, {640, 480}, {768, 576}},  // the height limits
      {{1024, 768}, {800, 200}, {409, 102}},                                          // the width limits
      {{1024, 768}, {0, 480}, {0, 0}},                                                // an empty picture has no aspect
      {{1024, 768}, {640, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    const Extent box = ScaledLogoBox(c.screen, c.image);
    EXPECT_EQ(box.width, c.expected.width) << c.image.width << "x" << c.image.height;
    EXPECT_EQ(box.height, c.expected.height) << c.image.width << "x" << c.image.height;
  }
  // 768 * 382 / 1000 is 293 and half of 307 is 153, both rounded down, which leaves 140.
  EXPECT_EQ(GoldenSectionTop(768, 307), 140);
}

// Whatever is cut off at the left or top moves the start in the source by the same amount: a 20 x
// 10 picture at (-5, -3) is read from (5, 3), lands at (0, 0) and shrinks to 15 x 7. With nothing
// visible every field is zero, and a picture starting exactly at y = 50 already counts as below
// the screen.
TEST(LogoGeometry, ClipsToTheScreen) {
  const Extent screen{100, 50};
  const struct {
    const char* what;
    Point at;
    Extent image;
    Blit expected;
  } cases[] = {
      {"inside", {10, 5}, {20, 10}, {0, 0, 10, 5, 20, 10}},
      {"past the right and bottom", {90, 45}, {20, 10}, {0, 0, 90, 45, 10, 5}},
      {"left of and above the screen", {-5, -3}, {20, 10}, {5, 3, 0, 0, 15, 7}},
      {"wholly left of the screen", {-20, 0}, {20, 10}, {}},
      {"wholly below the screen", {0, 50}, {20, 10}, {}},
  };
  for (const auto& c : cases) {
    const Blit blit = ClipToScreen(c.at, c.image, screen);
    EXPECT_EQ(blit.source_x, c.expected.source_x) << c.what;
    EXPECT_EQ(blit.source_y, c.expected.source_y) << c.what;
    EXPECT_EQ(blit.destination_x, c.expected.destination_x) << c.what;
    EXPECT_EQ(blit.destination_y, c.expected.destination_y) << c.what;
    EXPECT_EQ(blit.width, c.expected.width) << c.what;
    EXPECT_EQ(blit.height, c.expected.height) << c.what;
  }
}

TEST(ScaleImageBilinear, BlendsNeighboursAndKeepsTheReservedByte) {
  // Two columns, black and white: doubling gives black, a half-way grey, white, and white again at the edge.
  const std::vector<uint32_t> source = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
  // The 0xAB is already in the destination: scaling may replace only the three colour bytes of a
  // pixel and must leave the top one alone.
  std::vector<uint32_t> out(4 * 2, 0xAB000000);
  ScaleImageBilinear(source, 2, 2, out, 4, 2);
  EXPECT_EQ(out[0], 0xAB000000u);
  EXPECT_EQ(out[1], 0xAB7F7F7Fu);
  EXPECT_EQ(out[2], 0xABFFFFFFu);
  EXPECT_EQ(out[3], 0xABFFFFFFu) << "the column past the last repeats it";
  EXPECT_EQ(out[4], out[0]);

  // Vertically, channel by channel.
  const std::vector<uint32_t> column = {0x102030, 0x3050F0};
  std::vector<uint32_t> tall(4, 0);
  ScaleImageBilinear(column, 1, 2, tall, 1, 4);
  EXPECT_EQ(tall[0], 0x102030u);
  // Half-way in each channel, in hexadecimal: 10 and 30 give 20, 20 and 50 give 38, 30 and F0 give
  // 90.
  EXPECT_EQ(tall[1], 0x203890u);
  EXPECT_EQ(tall[2], 0x3050F0u);

  // An empty source, a destination without height, and 3 x 3 = 9 pixels claimed for a buffer of 4
  // must each return before anything is written.
  std::vector<uint32_t> untouched(4, 0x12345678);
  ScaleImageBilinear(source, 0, 2, untouched, 2, 2);
  ScaleImageBilinear(source, 2, 2, untouched, 2, 0);
  ScaleImageBilinear(source, 2, 2, untouched, 3, 3);  // a destination shorter than it says
  EXPECT_EQ(untouched, std::vector<uint32_t>(4, 0x12345678));
}

TEST(EncodeBmp24, WritesBottomUpRowsPaddedToFourBytes) {
  // 101 pixels take 303 bytes, so each row needs one byte of padding to reach 304. A width
  // divisible by four would leave the padding untested.
  const uint32_t width = 101;
  const uint32_t height = 2;
  std::vector<uint32_t> pixels(width * height);
  pixels[0] = 0x00112233;              // top-left
  pixels[width] = 0x00445566;          // bottom-left
  pixels[width * 2 - 1] = 0x00778899;  // bottom-right
  ASSERT_EQ(BmpRowStride(width), 304u);
  const uint64_t size = *BmpFileSize(width, height);
  ASSERT_EQ(size, 54u + 304 * 2);
  // Filled with 0xEE so that a padding byte the encoder skipped cannot pass for a written zero.
  std::vector<uint8_t> file(size, 0xEE);
  ASSERT_TRUE(EncodeBmp24(pixels, width, height, file).ok());
  auto le32 = [&](size_t at) {
    return uint32_t{file[at]} | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
  };
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(le32(2), size);
  EXPECT_EQ(le32(10), 54u);
  EXPECT_EQ(le32(14), 40u);
  EXPECT_EQ(le32(18), width);
  EXPECT_EQ(le32(22), height);
  EXPECT_EQ(file[28], 24);
  EXPECT_EQ(le32(34), 304u * 2);
  // The first row in the file is the bottom one.
  EXPECT_EQ(file[54], 0x66);
  EXPECT_EQ(file[55], 0x55);
  EXPECT_EQ(file[56], 0x44);
  // The last pixel of a row starts at 100 * 3 = 300, with its blue byte first.
  EXPECT_EQ(file[54 + 300], 0x99);
  EXPECT_EQ(file[54 + 303], 0) << "padding";
  EXPECT_EQ(file[54 + 304], 0x33);
  EXPECT_EQ(file[54 + 304 + 303], 0) << "padding";

  std::vector<uint8_t> small(size - 1);
  EXPECT_EQ(EncodeBmp24(pixels, width, height, small).status(), base::kBufferTooSmall);
  // 65536 rows of 196608 bytes are more than the 32-bit size field of a BMP header can hold.
  EXPECT_EQ(BmpFileSize(0x10000, 0x10000).status(), base::kOutOfResources);
}

TEST(BgrtTable, IsValidAndStaysValidWhenClearedTwice) {
  BgrtTable table = BuildBgrtTable(0x12345678, 300, 200, LogoShown::kYes);
  EXPECT_EQ(std::memcmp(table.signature, "BGRT", 4), 0);
  EXPECT_EQ(table.length, 56u);
  EXPECT_EQ(table.revision, 1);
  EXPECT_EQ(table.oem_revision, 0x01072009u);
  EXPECT_EQ(std::memcmp(table.creator_id, "QEL ", 4), 0);
  EXPECT_EQ(table.creator_revision, 0x00010013u);
  EXPECT_EQ(table.version, 1);
  EXPECT_EQ(table.status, kBgrtDisplayed);
  EXPECT_EQ(table.image_address, 0x12345678u);
  EXPECT_EQ(table.image_offset_x, 300u);
  EXPECT_EQ(table.image_offset_y, 200u);
  EXPECT_EQ(BgrtByteSum(table), 0);

  // The result tells whether the status changed. The checksum has to move with the status, but
  // only on the first call: adjusting it again for an unchanged status would spoil the byte sum.
  EXPECT_TRUE(ClearBgrtDisplayed(table));
  EXPECT_FALSE(ClearBgrtDisplayed(table));
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(BgrtByteSum(table), 0);
  EXPECT_EQ(BgrtByteSum(BuildBgrtTable(0, 0, 0, LogoShown::kNo)), 0);
}

// Builds a 128-byte record whose first timing holds each size as a low byte plus the high nibble
// of a later byte. 2560 is 0xA00, so byte 56 is 0x00 and byte 58 is 0xAA; 1440 is 0x5A0, so byte
// 59 is 0xA0 and byte 61 is 0x55. The parser has to mask off the low nibbles.
std::vector<uint8_t> Edid(uint8_t features, uint32_t width, uint32_t height) {
  std::vector<uint8_t> edid(128, 0);
  edid[24] = features;
  edid[56] = static_cast<uint8_t>(width);
  edid[58] = static_cast<uint8_t>((width >> 8) << 4 | 0x0A);  // the low nibble is the blanking's
  edid[59] = static_cast<uint8_t>(height);
  edid[61] = static_cast<uint8_t>((height >> 8) << 4 | 0x05);
  return edid;
}

TEST(Edid, NativeSizeIsThePreferredTiming) {
  const Extent native = *EdidNativeSize(Edid(0x0A, 2560, 1440));
  EXPECT_EQ(native.width, 2560u);
  EXPECT_EQ(native.height, 1440u);
  // 0x08 differs from 0x0A only in bit 1, the one that marks the first timing as the native one.
  // Without it the call still succeeds, with a size of zero.
  const Extent none = *EdidNativeSize(Edid(0x08, 2560, 1440));
  EXPECT_EQ(none.width, 0u) << "the first timing is not the native one";
  std::vector<uint8_t> short_record = Edid(0x0A, 2560, 1440);
  short_record.resize(100);
  EXPECT_EQ(EdidNativeSize(short_record).status(), base::kBadBufferSize);
}

TEST(Edid, ChoosesExactThenSameAspectThenStandardMode) {
  const std::vector<Extent> modes = {{1024, 768}, {1280, 720}, {2560, 1440}, {1920, 1080}, {2560, 1440}};
  // Offers the first count modes in order, as a walk over the display's modes would. A later exact
  // match replaces an earlier one, so index 4 beats index 2, while 1920 x 1080 at index 3 has the
  // right aspect but does not displace an exact match.
  const auto choose = [&](Extent native, size_t count) {
    ModeChoice choice;
    for (size_t i = 0; i < count; ++i) choice.Consider(static_cast<uint32_t>(i), modes[i], native);
    return choice.Chosen(native);
  };
  EXPECT_EQ(choose({2560, 1440}, 5), 4u) << "the last exact mode";
  EXPECT_EQ(choose({2560, 1440}, 2), 1u) << "same aspect";
  EXPECT_EQ(choose({1280, 1024}, 5), 0u) << "nothing fits: 1024 x 768";
  EXPECT_EQ(choose({}, 5), 0u);
  EXPECT_EQ(choose({1280, 1024}, 0), ModeChoice::kNone);
}

TEST(SignOnRecord, ReadsBothTexts) {
  // The length is passed because the text contains NULs, where a plain conversion would stop.
  // Eight header bytes come first, then the two texts, each ended by its own NUL.
  const std::string record("$SGN$\x02xxV%x.%02x\0Board\0", 23);
  const SignOnRecord parsed = *ParseSignOnRecord(BytesOfText(record));
  EXPECT_EQ(parsed.version, 2);
  EXPECT_EQ(parsed.version_format, "V%x.%02x");
  EXPECT_EQ(parsed.second, "Board");
}

TEST(SignOnRecord, RefusesMalformedRecords) {
  const struct {
    const char* what;
    std::string record;
    base::Status status;
  } cases[] = {
      {"empty", std::string(), base::kVolumeCorrupted},
      {"shorter than its header", std::string("$SGN$\x02x", 7), base::kVolumeCorrupted},
      {"another signature", std::string("$SGX$\x02xxA\0B\0", 12), base::kVolumeCorrupted},
      {"version 1", std::string("$SGN$\x01xxA\0B\0", 12), base::kIncompatibleVersion},
      {"first text unterminated", std::string("$SGN$\x02xxAB", 10), base::kVolumeCorrupted},
      {"second text unterminated", std::string("$SGN$\x02xxA\0B", 11), base::kVolumeCorrupted},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSignOnRecord(BytesOfText(c.record)).status(), c.status) << c.what;

  // A section is the 16-byte subtype GUID followed by the record, so one byte after the GUID gives
  // a record of size 1. Flipping a single GUID bit makes it somebody else's section.
  std::vector<uint8_t> section(16, 0);
  std::memcpy(section.data(), &kSignOnSubtype, 16);
  section.push_back('$');
  EXPECT_EQ(SignOnRecordOfSection(section)->size(), 1u);
  section[0] ^= 1;
  EXPECT_EQ(SignOnRecordOfSection(section).status(), base::kNotFound);
  EXPECT_EQ(SignOnRecordOfSection(base::Bytes()).status(), base::kNotFound);
}

TEST(FirmwareVersion, ReadsDigitsAsNibbles) {
  // Each decimal digit becomes one hexadecimal digit, so "2000" is read as 0x2000 and not as 2000.
  // That is why the letter in "0A" is refused although it would be a valid hexadecimal digit.
  const VersionNumbers numbers = *ParseVersionRecord(BytesOfText("1.02.0003.2000"));
  EXPECT_EQ(numbers.major, 1u);
  EXPECT_EQ(numbers.minor, 0x02u);
  EXPECT_EQ(numbers.build, 0x0003u);
  EXPECT_EQ(numbers.year, 0x2000u);
  EXPECT_EQ(ParseVersionRecord(BytesOfText("1.02.0003.200")).status(), base::kBadBufferSize);
  EXPECT_EQ(ParseVersionRecord(BytesOfText("1.0A.0003.2000")).status(), base::kVolumeCorrupted);
  EXPECT_EQ(*ParseYearDigits("2026"), 0x2026u);
  EXPECT_EQ(ParseYearDigits("26").status(), base::kVolumeCorrupted);

  // Printing with %x turns the nibbles back into the digits of the record; %d would show 8192 for
  // the year 2000.
  const base::Text line = *FormatVersionText(u"Version %x.%02x.%04x. Copyright (C) %x Quor.", numbers);
  EXPECT_EQ(std::u16string(line.view()), u"Version 1.02.0003. Copyright (C) 2000 Quor.");
}

}  // namespace
}  // namespace engine
