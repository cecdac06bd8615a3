// The task-priority and event rules that code under test relies on: if the fake got these wrong, code that
// races its own notify functions on the platform would pass here.
#include <gtest/gtest.h>

#include <string>

#include "base/status.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace {

using namespace std::chrono_literals;
using test::FirmwareTest;

// Notify functions append their context's letter, and the TPL they ran at, to this trace.
std::string trace;
// UEFI has no call that reads the current TPL, so this raises to the highest level, takes the
// previous level that RaiseTPL returns and restores it at once. The trace gets the letter and then
// the level in decimal: context "c" run at callback level appends "c8".
void EFIAPI Record(uefi::Event, void* context) {
  const uefi::Tpl running = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
  uefi::Boot().RestoreTPL(running);
  trace += *static_cast<const char*>(context);
  trace += std::to_string(running);
}
// Closes the event that is being delivered, using the handle passed to the notify, so it needs no
// context.
void EFIAPI CloseSelf(uefi::Event event, void*) { EXPECT_EQ(uefi::Boot().CloseEvent(event), 0u); }

class Events : public FirmwareTest {
 protected:
  // The trace is shared by the whole file, so each test has to start with it emptied.
  Events() { trace.clear(); }
  // The letter's address becomes the event's context and is read at each delivery, so it must
  // outlive the event; string literals do. The cast only satisfies the void* parameter, since
  // Record does not write through it. If creation fails, the test is marked failed and null is
  // returned.
  uefi::Event Create(uint32_t type, uefi::Tpl tpl, const char* letter) {
    uefi::Event event = nullptr;
    EXPECT_EQ(uefi::Boot().CreateEvent(type, tpl, Record, const_cast<char*>(letter), &event), 0u);
    return event;
  }
  void Close(uefi::Event event) { EXPECT_EQ(uefi::Boot().CloseEvent(event), 0u); }
};

TEST_F(Events, NotifyRunsWhenTheTplDropsBelowItsOwnHighestFirst) {
  uefi::Event callback = Create(uefi::kEvtNotifySignal, uefi::kTplCallback, "c");
  uefi::Event notify = Create(uefi::kEvtNotifySignal, uefi::kTplNotify, "n");
  // At notify level (16) neither the event at 8 nor the one at 16 may run, so both signals stay
  // pending.
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplNotify);
  uefi::Boot().SignalEvent(callback);
  uefi::Boot().SignalEvent(notify);
  EXPECT_EQ(trace, "") << "nothing may run at or below the current TPL";
  // Dropping to application level delivers both before the call returns. The one at 16 goes first
  // although the one at 8 was signalled earlier.
  uefi::Boot().RestoreTPL(old);
  EXPECT_EQ(trace, "n16c8");
  EXPECT_EQ(firmware.events().tpl(), uefi::kTplApplication);
  Close(callback);
  Close(notify);
}

TEST_F(Events, SignalAtApplicationLevelRunsTheNotifyAtOnceAndOnlyOnce) {
  uefi::Event event = Create(uefi::kEvtNotifySignal, uefi::kTplCallback, "a");
  // Holding the event's own level keeps the first signal pending, so that the second one meets an
  // event already queued.
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplCallback);
  uefi::Boot().SignalEvent(event);
  uefi::Boot().SignalEvent(event);  // still pending: not queued twice
  uefi::Boot().RestoreTPL(old);
  // Here the TPL is back at application level, so this signal runs the notify inside the call. One
  // run from the restore and one from here make "a8a8".
  uefi::Boot().SignalEvent(event);
  EXPECT_EQ(trace, "a8a8");
  Close(event);
}

TEST_F(Events, WaitIsRefusedAboveApplicationLevelAndOnNotifySignalEvents) {
  uefi::Event timer = nullptr;
  // With neither notify bit in the type, an event needs no function and no notify TPL.
  ASSERT_EQ(uefi::Boot().CreateEvent(uefi::kEvtTimer, 0, nullptr, nullptr, &timer), 0u);
  uefi::Event signal = Create(uefi::kEvtNotifySignal, uefi::kTplCallback, "s");
  uint64_t index = 9;
  // The timer is a valid event to wait on, so the refusal at this level can only come from the
  // raised TPL.
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplCallback);
  EXPECT_EQ(uefi::Boot().WaitForEvent(1, &timer, &index), base::kUnsupported.raw());
  uefi::Boot().RestoreTPL(old);
  // The TPL is back at application level, so what is refused now is the event's type: a
  // notify-signal event is consumed by its notify function and can be neither waited on nor
  // checked.
  EXPECT_EQ(uefi::Boot().WaitForEvent(1, &signal, &index), base::kInvalidParameter.raw());
  EXPECT_EQ(uefi::Boot().CheckEvent(signal), base::kInvalidParameter.raw());
  Close(timer);
  Close(signal);
}

TEST_F(Events, WaitAdvancesTheClockToTheTimer) {
  uefi::Event timer = nullptr;
  ASSERT_EQ(uefi::Boot().CreateEvent(uefi::kEvtTimer, 0, nullptr, nullptr, &timer), 0u);
  // SetTimer counts in units of 100 ns: 2,500,000 of them are 250 ms.
  ASSERT_EQ(uefi::Boot().SetTimer(timer, uefi::TimerDelay::kRelative, 2'500'000), 0u);  // 250 ms
  uefi::Event key = uefi::Fw().system->ConIn->WaitForKey;
  uefi::Event both[] = {key, timer};
  // Starts at a value that is no valid index of the array, so a wait that forgot to write it would
  // show.
  uint64_t index = 9;
  EXPECT_EQ(uefi::Boot().WaitForEvent(2, both, &index), 0u);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(firmware.clock().now(), 250ms);

  // The delay counts from the fake clock's present time: 250 ms + 1 s gives 1250 ms. The relative
  // timer fired once and the first wait used up its signal, so only the key can end the second
  // wait.
  firmware.keyboard().PressAfter(1s, {{0, u'x'}, {0, 0}});
  EXPECT_EQ(uefi::Boot().WaitForEvent(2, both, &index), 0u);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(firmware.clock().now(), 1250ms);
  Close(timer);
}

TEST_F(Events, WaitingOnWhatNothingSignalsIsAFaultNotAHang) {
  uefi::Event timer = nullptr;
  ASSERT_EQ(uefi::Boot().CreateEvent(uefi::kEvtTimer, 0, nullptr, nullptr, &timer), 0u);
  uint64_t index = 0;
  // The timer was never set and no key is scheduled, so time could advance forever without a
  // signal. The fake returns a status and records one fault instead.
  EXPECT_EQ(uefi::Boot().WaitForEvent(1, &timer, &index), base::kTimeout.raw());
  EXPECT_EQ(firmware.faults().size(), 1u);
  firmware.ClearFaults();
  Close(timer);
}

TEST_F(Events, PeriodicTimerFiresOncePerPeriodAndStallAdvancesTime) {
  // Both bits together make a timer whose expiry runs the notify function.
  uefi::Event tick = Create(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback, "t");
  ASSERT_EQ(uefi::Boot().SetTimer(tick, uefi::TimerDelay::kPeriodic, 1'000'000), 0u);  // 100 ms
  // With a period of 100 ms, the times 100, 200 and 300 fall within 350 ms, which gives three
  // deliveries.
  firmware.clock().Advance(350ms);
  EXPECT_EQ(trace, "t8t8t8");
  // Stall counts in microseconds, so this is 100 ms. The clock goes from 350 to 450 ms and passes
  // the expiry at 400.
  uefi::Boot().Stall(100'000);
  EXPECT_EQ(trace, "t8t8t8t8");
  // Without the cancel, the next second would bring ten more deliveries.
  ASSERT_EQ(uefi::Boot().SetTimer(tick, uefi::TimerDelay::kCancel, 0), 0u);
  firmware.clock().Advance(1s);
  EXPECT_EQ(trace, "t8t8t8t8");
  Close(tick);
}

// Advances the clock by 100 ms from inside a notify, and so possibly while an outer advance is
// still under way.
void EFIAPI StallLong(uefi::Event, void*) { uefi::Boot().Stall(100'000); }

TEST_F(Events, ANotifyThatStallsMovesTimeOnAndNeverBack) {
  uefi::Event slow = nullptr;
  ASSERT_EQ(
      uefi::Boot().CreateEvent(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback, StallLong, nullptr, &slow),
      0u);
  ASSERT_EQ(uefi::Boot().SetTimer(slow, uefi::TimerDelay::kRelative, 100'000), 0u);  // 10 ms
  // The timer is due at 10 ms and its notify stalls until 110 ms. The outer advance, which was
  // heading for 20 ms, must then leave the later time alone.
  firmware.clock().Advance(20ms);
  EXPECT_EQ(firmware.clock().now(), 110ms);
  Close(slow);
}

TEST_F(Events, TimerDuringARaisedTplIsDeliveredWhenItDrops) {
  uefi::Event tick = Create(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback, "t");
  // Ten units are 1 µs, so the stall of 10 µs below goes past the expiry while the TPL is still
  // raised.
  ASSERT_EQ(uefi::Boot().SetTimer(tick, uefi::TimerDelay::kRelative, 10), 0u);
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplNotify);
  uefi::Boot().Stall(10);
  EXPECT_EQ(trace, "");
  uefi::Boot().RestoreTPL(old);
  EXPECT_EQ(trace, "t8");
  Close(tick);
}

TEST_F(Events, SignallingOneMemberOfAGroupSignalsAll) {
  constexpr uefi::Guid kGroup = uefi::MakeGuid("11111111-2222-3333-4444-555555555555");
  uefi::Event first = nullptr, second = nullptr;
  ASSERT_EQ(uefi::Boot().CreateEventEx(uefi::kEvtNotifySignal, uefi::kTplCallback, Record, const_cast<char*>("1"),
                                       &kGroup, &first),
            0u);
  ASSERT_EQ(uefi::Boot().CreateEventEx(uefi::kEvtNotifySignal, uefi::kTplCallback, Record, const_cast<char*>("2"),
                                       &kGroup, &second),
            0u);
  // The signal goes to the second member, yet the first one created runs first. Both run at level
  // 8, so the trace reads "1" "8" "2" "8".
  uefi::Boot().SignalEvent(second);
  EXPECT_EQ(trace,
            "18"
            "28");
  Close(first);
  Close(second);
}

TEST_F(Events, RefusesMalformedEventsAndTplMisuse) {
  uefi::Event event = nullptr;
  // Each row breaks one rule for the type, the TPL or the function, and all of them must give the
  // same status.
  const struct {
    const char* what;
    uint32_t type;
    uefi::Tpl tpl;
    uefi::EventNotify notify;
  } cases[] = {
      {"both notify kinds", uefi::kEvtNotifySignal | uefi::kEvtNotifyWait, uefi::kTplCallback, Record},
      {"notify without a function", uefi::kEvtNotifySignal, uefi::kTplCallback, nullptr},
      {"notify at application level, where it could never run", uefi::kEvtNotifyWait, uefi::kTplApplication, Record},
      {"notify at high level", uefi::kEvtNotifySignal, uefi::kTplHighLevel, Record},
      {"unknown type bit", 0x1, 0, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uefi::Boot().CreateEvent(c.type, c.tpl, c.notify, nullptr, &event), base::kInvalidParameter.raw())
        << c.what;
  }
  // A refused creation must not leave an event behind.
  EXPECT_EQ(firmware.events().open_count(), 0u);

  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplNotify);
  // Going from 16 down to 8 through RaiseTPL is the misuse. The first raise and the restore are
  // legal, so exactly one fault is expected.
  uefi::Boot().RaiseTPL(uefi::kTplCallback);
  uefi::Boot().RestoreTPL(old);
  EXPECT_EQ(firmware.faults().size(), 1u) << "raising to a lower TPL is a fault";
  firmware.ClearFaults();
}

TEST_F(Events, EventCanCloseItselfFromItsNotify) {
  uefi::Event self = nullptr;
  ASSERT_EQ(uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, CloseSelf, nullptr, &self), 0u);
  // At application level the notify runs inside this call, so the event is already closed when the
  // call returns. That is why the test does not close it again.
  uefi::Boot().SignalEvent(self);
  EXPECT_FALSE(firmware.events().IsEvent(self));
  EXPECT_EQ(uefi::Boot().SignalEvent(self), base::kInvalidParameter.raw());
}

}  // namespace
