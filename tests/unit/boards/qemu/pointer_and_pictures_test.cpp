/*
 * Tests the path from a raw USB tablet report to a pointer reading, and the lookup of pictures by
 * package and id. ParseTabletReport turns bytes into buttons, axes and wheel; ReadPointer then
 * scales the axes to a rectangle and picks a single code. The wheel count belongs to the caller
 * and is used up one step per read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "boards/qemu/image_resource.h"
#include "boards/qemu/usb_tablet.h"
#include "protocols/image_resource.h"
#include "protocols/pointer_device.h"

namespace board {
namespace {

TEST(TabletReport, ReadsButtonsAxesAndTheOptionalWheel) {
  // One byte of buttons, two axes with the low byte first, then a signed wheel byte: FF 3F is
  // 0x3FFF and a last FF is -1.
  const std::vector<uint8_t> full = {0x05, 0xFF, 0x3F, 0x00, 0x10, 0xFF};
  auto report = ParseTabletReport(full);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->buttons, 5);
  EXPECT_EQ(report->x, 0x3FFF);
  EXPECT_EQ(report->y, 0x1000);
  EXPECT_EQ(report->wheel, -1);

  const std::vector<uint8_t> no_wheel = {0x00, 0x00, 0x00, 0xFF, 0xFF};
  report = ParseTabletReport(no_wheel);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->y, TabletReport::kTabletRange);  // past the range: held at its end
  EXPECT_EQ(report->wheel, 0);

  // Four bytes end in the middle of the y axis, so there is no usable position.
  const std::vector<uint8_t> short_report = {0x01, 0x00, 0x10, 0x00};
  EXPECT_FALSE(ParseTabletReport(short_report));
}

TEST(TabletReport, BecomesScreenPixelsAndButtonCodes) {
  const PointerBounds screen = {0, 0, 1024, 768};
  const struct {
    const char* what;
    TabletReport report;
    int32_t wheel;
    PointerReading expected;
    int32_t wheel_after;
  } cases[] = {
      {"top left", {0, 0, 0, 0}, 0, {0, 0, 0}, 0},
      {"far corner is the last pixel", {0, 0x7FFF, 0x7FFF, 0}, 0, {1023, 767, 0}, 0},
      {"left", {1, 0x4000, 0x4000, 0}, 0, {511, 383, protocols::pointer_code::kLeft}, 0},
      {"right", {2, 0, 0, 0}, 0, {0, 0, protocols::pointer_code::kRight}, 0},
      {"middle", {4, 0, 0, 0}, 0, {0, 0, protocols::pointer_code::kThird}, 0},
      {"left wins over right", {3, 0, 0, 0}, 0, {0, 0, protocols::pointer_code::kLeft}, 0},
      {"wheel away, once per read", {1, 0, 0, 0}, 2, {0, 0, protocols::pointer_code::kWheelUp}, 1},
      {"wheel towards", {0, 0, 0, 0}, -1, {0, 0, protocols::pointer_code::kWheelDown}, 0},
  };
  for (const auto& c : cases) {
    int32_t wheel = c.wheel;
    // An axis spans the size minus one: 0x4000 * 1023 / 0x7FFF is about 511.5 and rounds down to
    // 511. A pending wheel step goes ahead of the buttons, so the held left button is not reported
    // in that read, and the count moves one towards 0.
    const PointerReading r = ReadPointer(c.report, screen, wheel);
    EXPECT_EQ(r.x, c.expected.x) << c.what;
    EXPECT_EQ(r.y, c.expected.y) << c.what;
    EXPECT_EQ(r.code, c.expected.code) << c.what;
    EXPECT_EQ(wheel, c.wheel_after) << c.what;
  }
  int32_t wheel = 0;
  // The rectangle's origin is added after scaling: 100 + 200 - 1 = 299 at the far right, and 50 at
  // the top.
  const PointerReading inside = ReadPointer({0, 0x7FFF, 0, 0}, {100, 50, 200, 100}, wheel);
  EXPECT_EQ(inside.x, 299);
  EXPECT_EQ(inside.y, 50);
}

TEST(BoardPictures, AnIdNamesOnePictureAcrossPackages) {
  const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  const base::Bytes data(png, sizeof png);
  const BoardPicture pictures[] = {
      {protocols::kCursorImagePackage, protocols::kCursorArrow, data},
      {kBoardPicturePackage, kPictureChip, data},
  };
  EXPECT_TRUE(IdsUniqueAcrossPackages(pictures));
  EXPECT_EQ(FindPicture(pictures, kBoardPicturePackage, kPictureChip), &pictures[1]);
  // The arrow's id exists, but in the cursor package; both parts of the key have to match.
  EXPECT_EQ(FindPicture(pictures, kBoardPicturePackage, protocols::kCursorArrow), nullptr);
  const BoardPicture clash[] = {
      {protocols::kCursorImagePackage, 7, data},
      {kBoardPicturePackage, 7, data},
  };
  EXPECT_FALSE(IdsUniqueAcrossPackages(clash));
}

}  // namespace
}  // namespace board
