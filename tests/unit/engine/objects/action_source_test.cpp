#include "engine/objects/action_source.h"

#include <gtest/gtest.h>

#include <chrono>

#include "boards/qemu/key_code.h"
#include "engine/objects/key_wait.h"
#include "engine/objects/shared_action_source.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

class ActionSourceTest : public test::FirmwareTest {
 protected:
  void SetUp() override { ASSERT_TRUE(board::KeyCodeDevice::Install().ok()); }
  void TearDown() override {
    board::KeyCodeDevice::Uninstall();
    test::FirmwareTest::TearDown();
  }

  std::unique_ptr<ActionSource> MakeSource() {
    base::Result<std::unique_ptr<ActionSource>> source = ActionSource::Create();
    EXPECT_TRUE(source.ok());
    return source.ok() ? std::move(*source) : nullptr;
  }
};

TEST_F(ActionSourceTest, CountsTicksOfItsTimerAndClosesItWhenDestroyed) {
  const size_t before = firmware.events().open_count();
  std::unique_ptr<ActionSource> source = MakeSource();
  ASSERT_TRUE(source->has_timer());
  EXPECT_EQ(firmware.events().open_count(), before + 1);

  firmware.clock().Advance(350ms);
  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->ticks(), nullptr);
  EXPECT_EQ(source->ticks()->count, 3u);

  // Clearing keeps the timer running; the count starts again from the last delivery.
  source->ClearAction();
  firmware.clock().Advance(100ms);
  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->ticks(), nullptr);
  EXPECT_EQ(source->ticks()->count, 1u);

  source.reset();
  EXPECT_EQ(firmware.events().open_count(), before);
}

TEST_F(ActionSourceTest, APendingActionStaysAndTicksComeBeforeKeys) {
  std::unique_ptr<ActionSource> source = MakeSource();
  firmware.keyboard().PressCharacter(u'a');
  firmware.clock().Advance(200ms);

  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->ticks(), nullptr);
  EXPECT_EQ(source->ticks()->count, 2u);

  // Still pending: neither the key nor the next tick is read.
  firmware.clock().Advance(100ms);
  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->ticks(), nullptr);
  EXPECT_EQ(source->ticks()->count, 2u);
  EXPECT_EQ(firmware.keyboard().pending(), 1u);

  source->ClearAction();
  ASSERT_TRUE(source->GetAction().ok());  // the tick of the last 100 ms first
  ASSERT_NE(source->ticks(), nullptr);
  source->ClearAction();
  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->key(), nullptr);
  EXPECT_EQ(source->key()->unicode_char, u'a');
}

TEST_F(ActionSourceTest, WaitsFiftyMillisecondsForAKey) {
  std::unique_ptr<ActionSource> source = MakeSource();
  const auto start = firmware.clock().now();
  EXPECT_EQ(source->GetAction().status(), base::kUnsupported);
  EXPECT_FALSE(source->has_pending());
  EXPECT_EQ(firmware.clock().now() - start, 50ms);

  firmware.keyboard().PressAfter(30ms, {{uefi::scan::kDown, 0}, {0, 0}});
  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->key(), nullptr);
  EXPECT_EQ(source->key()->scan_code, uefi::scan::kDown);
  EXPECT_EQ(firmware.clock().now() - start, 80ms);
}

TEST_F(ActionSourceTest, OnlyTheFirstQueuedKeyCounts) {
  std::unique_ptr<ActionSource> source = MakeSource();
  firmware.keyboard().Type(u"xyz");
  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->key(), nullptr);
  EXPECT_EQ(source->key()->unicode_char, u'x');
  EXPECT_EQ(firmware.keyboard().pending(), 0u);
}

TEST_F(ActionSourceTest, ARecordOfOnlyAKeyStateIsNoKey) {
  firmware.keyboard().Press({{0, 0}, {uefi::kShiftStateValid, uefi::kToggleStateValid | uefi::kKeyStateExposed}});
  EXPECT_EQ(WaitKeyTimed().status(), base::kNotReady);
}

TEST_F(ActionSourceTest, PollsForTheKeyAboveTheApplicationLevel) {
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplCallback);
  firmware.keyboard().PressAfter(20ms, {{0, u'q'}, {0, 0}});
  base::Result<KeyRecord> key = WaitKeyTimed();
  const auto start = firmware.clock().now();
  EXPECT_EQ(WaitKeyTimed().status(), base::kNotReady);
  const auto waited = firmware.clock().now() - start;
  uefi::Boot().RestoreTPL(old);
  ASSERT_TRUE(key.ok());
  const char16_t character = key->unicode_char;
  EXPECT_EQ(character, u'q');
  EXPECT_GE(waited, 50ms);
  EXPECT_LT(waited, 60ms);
}

TEST_F(ActionSourceTest, WithoutTheKeyCodeInputKeysComeThroughInputEx) {
  board::KeyCodeDevice::Uninstall();
  std::unique_ptr<ActionSource> source = MakeSource();
  firmware.keyboard().PressCharacter(u'a');
  ASSERT_TRUE(source->GetAction().ok());
  ASSERT_NE(source->key(), nullptr);
  EXPECT_EQ(source->key()->unicode_char, u'a');
  source->ClearAction();
  EXPECT_EQ(source->GetAction().status(), base::kUnsupported);
  firmware.clock().Advance(100ms);
  ASSERT_TRUE(source->GetAction().ok());
  EXPECT_NE(source->ticks(), nullptr);
}

TEST_F(ActionSourceTest, TheSharedSourceLivesAsLongAsItsFirstLease) {
  SharedActionSource shared;
  EXPECT_EQ(shared.get(), nullptr);
  {
    base::Result<SharedActionSource::Lease> outer = shared.Acquire();
    ASSERT_TRUE(outer.ok());
    ActionSource* source = shared.get();
    ASSERT_NE(source, nullptr);
    {
      base::Result<SharedActionSource::Lease> inner = shared.Acquire();
      ASSERT_TRUE(inner.ok());
      EXPECT_EQ(&inner->source(), source);
    }
    EXPECT_EQ(shared.get(), source);
  }
  EXPECT_EQ(shared.get(), nullptr);
}

}  // namespace
}  // namespace engine
