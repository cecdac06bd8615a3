#include "engine/objects/modal_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/objects/action_source.h"
#include "engine/objects/engine_object.h"
#include "tests/unit/engine/objects/object_fixture.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using test_objects::ObjectTest;

// A pop-up that answers by script: Enter reports the answer 0 (or a value), Escape a cancel (or the answer 1),
// 'r' reports the answer 2 and then refuses the action, 'n' reports nothing at all. Ticks are refused. It gives up
// with the answer 254 after many passes, so that a loop that never ends fails instead of hanging.
class ScriptedPopup : public EngineObject {
 public:
  explicit ScriptedPopup(Engine& engine) : EngineObject(engine) {}

  base::Result<void> Draw() override {
    ++draws;
    if (draws > 500) Answer(254);
    return {};
  }

  base::Result<void> HandleAction(ActionSource& source) override {
    if (source.ticks() != nullptr) {
      ++ticks_seen;
      return base::kUnsupported;
    }
    const KeyRecord* key = source.key();
    if (key == nullptr) return base::kUnsupported;
    seen += key->unicode_char;
    switch (key->unicode_char) {
      case u'\r':
        if (edit) {
          *cookie() = ValueEntered{1, 2, 3, nullptr};
          Report(cookie());
        } else {
          Answer(0);
        }
        return {};
      case u'\x1b':
        if (edit) {
          Report(nullptr);
        } else {
          Answer(1);
        }
        return {};
      case u'r':
        Answer(2);
        return base::kUnsupported;
      case u'n':
        Report(nullptr);
        return {};
      default:
        return base::kUnsupported;
    }
  }

  bool edit = false;
  int draws = 0;
  int ticks_seen = 0;
  std::u16string seen;

 private:
  void Answer(uint64_t answer) {
    if (cookie() == nullptr) return;
    *cookie() = ButtonAnswer{answer};
    Report(cookie());
  }
};

class ModalLoopTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    base::Result<std::unique_ptr<ActionSource>> made = ActionSource::Create();
    ASSERT_TRUE(made.ok());
    source = std::move(*made);
  }
  void TearDown() override {
    source.reset();
    ObjectTest::TearDown();
  }

  // Each key arrives 30 ms after the one before it, so that none is dropped as queued behind another.
  void KeysOneByOne(std::u16string_view keys) {
    auto delay = 30ms;
    for (char16_t c : keys) {
      firmware.keyboard().PressAfter(delay, {{0, c}, {0, 0}});
      delay += 30ms;
    }
  }

  std::unique_ptr<ActionSource> source;
};

TEST_F(ModalLoopTest, AMessageBoxRunsUntilItsAnswer) {
  ScriptedPopup popup(*engine);
  KeysOneByOne(u"xn\r");
  MessageBoxLoop loop;
  EXPECT_EQ(loop.Run(popup, *source, engine->text()), 0);
  EXPECT_EQ(popup.seen, u"xn\r");
  // The pop-up is drawn before every read of the input.
  EXPECT_GE(popup.draws, 3);
  EXPECT_EQ(popup.listener(), nullptr);
}

TEST_F(ModalLoopTest, AnAnswerGivenWithARefusedActionIsDiscarded) {
  ScriptedPopup popup(*engine);
  KeysOneByOne(u"r\x1b");
  MessageBoxLoop loop;
  EXPECT_EQ(loop.Run(popup, *source, engine->text()), 1);
  EXPECT_EQ(popup.seen, u"r\x1b");
}

TEST_F(ModalLoopTest, TicksReachThePopupBetweenKeys) {
  ScriptedPopup popup(*engine);
  firmware.keyboard().PressAfter(450ms, {{0, u'\r'}, {0, 0}});
  MessageBoxLoop loop;
  EXPECT_EQ(loop.Run(popup, *source, engine->text()), 0);
  EXPECT_EQ(popup.ticks_seen, 4);
}

TEST_F(ModalLoopTest, AnActionLeftPendingBeforeTheLoopIsDropped) {
  ScriptedPopup popup(*engine);
  source->SetAction(KeyRecord{0, u'\r', 0, 0, {}});
  KeysOneByOne(u"\x1b");
  MessageBoxLoop loop;
  EXPECT_EQ(loop.Run(popup, *source, engine->text()), 1);
  EXPECT_EQ(popup.seen, u"\x1b");
}

TEST_F(ModalLoopTest, AnEditBoxConfirmsWithAValueAndCancelsWithout) {
  const struct {
    std::u16string_view keys;
    uint8_t result;
  } cases[] = {{u"x\r", EditBoxLoop::kConfirmed}, {u"x\x1b", EditBoxLoop::kCancelled}};
  for (const auto& c : cases) {
    ScriptedPopup popup(*engine);
    popup.edit = true;
    KeysOneByOne(c.keys);
    EditBoxLoop loop;
    EXPECT_EQ(loop.Run(popup, *source, engine->text()), c.result);
    EXPECT_EQ(popup.seen, c.keys);
  }
}

}  // namespace
}  // namespace engine
