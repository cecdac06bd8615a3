/*
 * Checks the clock widget against a simulated firmware clock: its texts, its refresh on the loop's
 * tick and the clicks it reports. A test sets the firmware time before it creates the clock,
 * because the texts are compared right after creation, before the loop has run. Pointer positions
 * are absolute and rest on the bounds that MakeClock gives.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "gui/widgets/clock_display.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Clocks : public WidgetTest {
 protected:
  void SetTime(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second) {
    uefi::Time t{};
    t.Year = year, t.Month = month, t.Day = day, t.Hour = hour, t.Minute = minute, t.Second = second;
    t.TimeZone = 0x7FF;
    ASSERT_EQ(firmware.SetTime(&t), 0u);
  }
  ClockDisplay* MakeClock() {
    ClockDisplay* c = ClockDisplay::Create(main());
    AttributeBuilder b;
    b.U32(attr::kX, 200).U32(attr::kY, 100).U32(attr::kWidth, 170).U32(attr::kHeight, 36);
    b.U32(attr::kHoverTextColor, 0xfff2b700);
    // The fixture's copy outlives this call, so the list handed to the widget keeps its storage
    // for the rest of the test.
    attrs = b;
    c->ApplyAttributes(attrs.list());
    return c;
  }
  AttributeBuilder attrs;
};

TEST(DayOfWeek, FollowsTheCalendar) {
  const struct {
    uint16_t y;
    uint8_t m, d;
    int day;
  } cases[] = {{2012, 3, 7, 3}, {2000, 1, 1, 6}, {2024, 2, 29, 4}, {2027, 1, 1, 5}};
  for (const auto& c : cases) {
    uefi::Time t{};
    t.Year = c.y, t.Month = c.m, t.Day = c.d;
    EXPECT_EQ(DayOfWeek(t), c.day) << c.y << "-" << int(c.m) << "-" << int(c.d);
  }
}

TEST_F(Clocks, ShowsDateTimeAndWeekdayAndLaysThemOut) {
  SetTime(2012, 3, 7, 9, 5, 0);
  ClockDisplay* c = MakeClock();
  EXPECT_EQ(c->date_text(), u"03/07/2012");
  EXPECT_EQ(c->time_text(), u"09:05");
  EXPECT_EQ(c->weekday_text(), u"Wednesday");
  EXPECT_EQ(c->GetContentView()->y(), 6);
  Move(250, 118);
  EXPECT_SCREENSHOT(ScreenPart(190, 90, 190, 56), "clock_hovered");
}

TEST_F(Clocks, RollsOverMidnightOnTheRealLoop) {
  SetTime(2026, 12, 31, 23, 59, 58);
  ClockDisplay* c = MakeClock();
  EXPECT_EQ(c->time_text(), u"23:59");
  // Two seconds reach midnight and the third lands on 00:00:01 of the next year, so time, date and
  // weekday must all change.
  firmware.clock().Advance(std::chrono::seconds(3));
  RunFor(120);  // the next 100 ms tick reads the clock again
  EXPECT_EQ(c->time_text(), u"00:00");
  EXPECT_EQ(c->date_text(), u"01/01/2027");
  EXPECT_EQ(c->weekday_text(), u"Friday");
}

TEST_F(Clocks, AClickOrThePressOfItsIconReports) {
  SetTime(2012, 3, 7, 9, 5, 0);
  ClockDisplay* c = MakeClock();
  Bind(c);
  Click(220, 110);
  Click(200 + 160, 105);  // the edit icon
  EXPECT_EQ(reports().size(), 2u);
  // With context 0 the same click adds no report, so the count stays at 2.
  c->SetCallbackContext(0);
  Click(220, 110);
  EXPECT_EQ(reports().size(), 2u);
  c->SetState(WidgetState::kHidden);
  EXPECT_FALSE(c->edit_button()->view()->visible());
}

}  // namespace
}  // namespace gui
