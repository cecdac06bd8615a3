#include "engine/text/number_text.h"

#include <gtest/gtest.h>

#include "engine/text/timer_event.h"
#include "tests/unit/engine/text/recording_console.h"

namespace engine::testing {
namespace {

TEST(StringToNumber, ReadsEachBase) {
  const struct {
    const char16_t* text;
    uint32_t number_base;
    int64_t expected;
  } cases[] = {
      {u"-12", 32, -12}, {u"-12", 10, 0},     {u"42abc", 10, 42}, {u"7fFz", 16, 0x7FF}, {u"12", 32, 12},
      {u"", 10, 0},      {u"123", 8, 0},      {u"-", 32, 0},      {u"g", 16, 0},        {u"00099", 10, 99},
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

// Boot services that record what the timer helpers ask of them.
struct TimerCalls {
  static inline uint32_t type = 0;
  static inline uefi::Tpl tpl = 0;
  static inline uint64_t trigger = 0;
  static inline int closed = 0;
  static inline uefi::EfiStatus set_timer_status = 0;
  static inline int event_object = 0;

  static uefi::EfiStatus EFIAPI CreateEvent(uint32_t t, uefi::Tpl p, uefi::EventNotify, void*, uefi::Event* event) {
    type = t;
    tpl = p;
    *event = &event_object;
    return 0;
  }
  static uefi::EfiStatus EFIAPI SetTimer(uefi::Event, uefi::TimerDelay, uint64_t time) {
    trigger = time;
    return set_timer_status;
  }
  static uefi::EfiStatus EFIAPI CloseEvent(uefi::Event) {
    ++closed;
    return 0;
  }
};

void EFIAPI Notify(uefi::Event, void*) {}

TEST(TimerEvent, ArmsTheTimerAndClosesItWhenArmingFails) {
  BoundSystemTable firmware(nullptr);
  firmware.boot().CreateEvent = &TimerCalls::CreateEvent;
  firmware.boot().SetTimer = &TimerCalls::SetTimer;
  firmware.boot().CloseEvent = &TimerCalls::CloseEvent;

  base::Result<uefi::Event> event =
      StartTimerEvent(&Notify, nullptr, uefi::TimerDelay::kPeriodic, 5000000, uefi::kTplCallback);
  ASSERT_TRUE(event);
  EXPECT_EQ(TimerCalls::type, uefi::kEvtTimer | uefi::kEvtNotifySignal);
  EXPECT_EQ(TimerCalls::tpl, uefi::kTplCallback);
  EXPECT_EQ(TimerCalls::trigger, 5000000u);

  uefi::Event handle = *event;
  CloseEventAndClear(handle);
  CloseEventAndClear(handle);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(TimerCalls::closed, 1);

  ASSERT_TRUE(StartTimerEvent(nullptr, nullptr, uefi::TimerDelay::kRelative, 1, uefi::kTplCallback));
  EXPECT_EQ(TimerCalls::type, uefi::kEvtTimer);

  TimerCalls::set_timer_status = base::kInvalidParameter.raw();
  EXPECT_EQ(StartTimerEvent(&Notify, nullptr, uefi::TimerDelay::kRelative, 1, uefi::kTplCallback).status(),
            base::kInvalidParameter);
  EXPECT_EQ(TimerCalls::closed, 2);
}

}  // namespace
}  // namespace engine::testing
