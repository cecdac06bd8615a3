#include "engine/text/number_text.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/text/timer_event.h"
#include "tests/support/firmware_test.h"

namespace engine::testing {
namespace {

TEST(StringToNumber, ReadsEachBase) {
  const struct {
    const char16_t* text;
    uint32_t number_base;
    int64_t expected;
  } cases[] = {
      {u"-12", 32, -12}, {u"-12", 10, 0}, {u"42abc", 10, 42}, {u"7fFz", 16, 0x7FF}, {u"12", 32, 12},
      {u"", 10, 0},      {u"123", 8, 0},  {u"-", 32, 0},      {u"g", 16, 0},        {u"00099", 10, 99},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToNumber(base::Ucs2Of(c.text), c.number_base), c.expected)
        << base::Ucs2ToAscii(base::Ucs2Of(c.text)) << " base " << c.number_base;
  }
}

TEST(FormatTwoDigits, PadsSingleDigitsAndFitsTheBuffer) {
  char16_t out[8];
  EXPECT_EQ(FormatTwoDigits(7, out), 2u);
  EXPECT_EQ(base::Ucs2Of(out), u"07");
  EXPECT_EQ(FormatTwoDigits(0, out), 2u);
  EXPECT_EQ(base::Ucs2Of(out), u"00");
  EXPECT_EQ(FormatTwoDigits(59, out), 2u);
  EXPECT_EQ(base::Ucs2Of(out), u"59");
  EXPECT_EQ(FormatTwoDigits(2026, out), 4u);
  EXPECT_EQ(base::Ucs2Of(out), u"2026");
  char16_t small[3];
  EXPECT_EQ(FormatTwoDigits(123, small), 2u);
  EXPECT_EQ(base::Ucs2Of(small), u"12");
}

void EFIAPI CountTicks(uefi::Event, void* context) { ++*static_cast<int*>(context); }

using TimerEvent = test::FirmwareTest;

TEST_F(TimerEvent, FiresUntilClosed) {
  int ticks = 0;
  base::Result<uefi::Event> event =
      StartTimerEvent(&CountTicks, &ticks, uefi::TimerDelay::kPeriodic, 100000, uefi::kTplCallback);  // 10 ms
  ASSERT_TRUE(event);
  firmware.clock().Advance(std::chrono::milliseconds(35));
  EXPECT_EQ(ticks, 3);

  const size_t open_before = firmware.events().open_count();
  uefi::Event handle = *event;
  CloseEventAndClear(handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(firmware.events().open_count(), open_before - 1);
  CloseEventAndClear(handle);  // a cleared handle is left alone
  firmware.clock().Advance(std::chrono::milliseconds(50));
  EXPECT_EQ(ticks, 3);
}

TEST_F(TimerEvent, AWaitTimerHasNoNotify) {
  base::Result<uefi::Event> event =
      StartTimerEvent(nullptr, nullptr, uefi::TimerDelay::kRelative, 10000, uefi::kTplApplication);
  ASSERT_TRUE(event);
  firmware.clock().Advance(std::chrono::milliseconds(2));
  EXPECT_EQ(firmware.boot()->CheckEvent(*event), 0u);
  uefi::Event handle = *event;
  CloseEventAndClear(handle);
}

TEST_F(TimerEvent, TheFlagNotifySetsItsByte) {
  uint8_t fired = 0;
  base::Result<uefi::Event> event =
      StartTimerEvent(&SetFlagNotify, &fired, uefi::TimerDelay::kRelative, 10000, uefi::kTplCallback);  // 1 ms
  ASSERT_TRUE(event);
  EXPECT_EQ(fired, 0);
  firmware.clock().Advance(std::chrono::milliseconds(2));
  EXPECT_EQ(fired, 1);
  uefi::Event handle = *event;
  CloseEventAndClear(handle);
}

TEST_F(TimerEvent, AFailedArmingClosesTheEvent) {
  int ticks = 0;
  const size_t open_before = firmware.events().open_count();
  const auto bad_type = static_cast<uefi::TimerDelay>(9);
  EXPECT_FALSE(StartTimerEvent(&CountTicks, &ticks, bad_type, 1, uefi::kTplCallback));
  EXPECT_EQ(firmware.events().open_count(), open_before);
}

}  // namespace
}  // namespace engine::testing
