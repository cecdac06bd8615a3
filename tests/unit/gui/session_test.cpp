#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "gui/runtime/gui_session.h"
#include "tests/support/firmware_test.h"

namespace gui {
namespace {

class StepClock : public Clock {
 public:
  uint64_t Milliseconds() override { return now += 10; }  // every look at the clock is 10 ms later
  uint64_t now = 0;
};

class NoKeys : public KeyMap {
 public:
  uint8_t ActionFor(const KeyRecord&) override { return 0; }
};

class Script : public PointerSource, public LoopDuties {
 public:
  base::Status ReadState(PointerState& s) override {
    if (states.empty()) return base::kNotReady;
    s = states.front();
    states.pop_front();
    return base::kSuccess;
  }
  void DrainFormUpdates() override {
    if (--passes <= 0 && quit) quit();
  }
  std::deque<PointerState> states;
  int passes = 0;
  std::function<void()> quit;
};

class Button : public Element {
 public:
  void OnClick(const PointerEvent&) override {
    ++clicks;
    view()->SetBackgroundColor(0xFF00A000);
  }
  void OnTimer(uint32_t id) override {
    ++ticks;
    if (on_tick) on_tick();
  }
  int clicks = 0, ticks = 0;
  std::function<void()> on_tick;
};

class Session : public test::FirmwareTest {
 protected:
  void SetUp() override {
    GuiSessionConfig config;
    config.gop = firmware.graphics().protocol();
    config.clock = &clock;
    config.key_map = &keys;
    config.pointer = &script;
    config.duties = &script;
    auto started = GuiSession::Start(config);
    ASSERT_TRUE(started);
    session = std::move(started.value());
    script.quit = [this] { session->app().Quit(); };
    View* main = session->main_view();
    main->SetBackgroundColor(0xFF202830);
    button_view = View::Create(main);
    button_view->SetBounds(100, 100, 80, 30);
    button_view->SetBackgroundColor(0xFF3A7BD5);
    button_view->SetAcceptsPointer(true);
    button_view->SetOwner(button.get());
  }
  void TearDown() override {
    session.reset();
    test::FirmwareTest::TearDown();
  }
  void Run(int passes) {
    script.passes = passes;
    session->app().RunMainLoop();
  }
  static PointerState At(int32_t x, int32_t y, bool left = false) {
    PointerState s;
    s.x = x, s.y = y, s.left = left;
    return s;
  }

  StepClock clock;
  NoKeys keys;
  Script script;
  std::unique_ptr<GuiSession> session;
  Ref<Button> button = MakeRef<Button>();
  View* button_view = nullptr;
};

TEST_F(Session, AnIdleLoopMakesNoBlt) {
  Run(3);
  ASSERT_FALSE(firmware.graphics().blts().empty());
  // What reached the frame buffer is the screen bitmap.
  const Bitmap& screen = session->display().screen_bitmap();
  EXPECT_EQ(firmware.graphics().Pixel(120, 110) & 0xFFFFFF, screen.at(120, 110) & 0xFFFFFF);
  EXPECT_EQ(screen.at(120, 110), 0xFF3A7BD5u);
  firmware.graphics().ClearLog();
  Run(5);
  EXPECT_TRUE(firmware.graphics().blts().empty());
}

TEST_F(Session, AClickActivatesAndPressMoveReleaseDoesNot) {
  Run(2);
  script.states = {At(110, 110, true), At(112, 111)};
  Run(3);
  EXPECT_EQ(button->clicks, 1);
  EXPECT_EQ(session->display().screen_bitmap().at(120, 110), 0xFF00A000u);
  script.states = {At(110, 110, true), At(130, 115, true), At(130, 115)};
  Run(4);
  EXPECT_EQ(button->clicks, 1);
  // The cursor follows the pointer and leaves no trail where it was.
  EXPECT_EQ(session->cursor()->x(), 130);
  Bitmap full = Bitmap::Create(1024, 768).ReleaseValue();
  session->display().RenderFull(full);
  EXPECT_TRUE(full.SamePixels(session->display().screen_bitmap()));
}

TEST_F(Session, TimersRunInsideAModalLoop) {
  const int timer = session->timers().AddViewTimer(button_view, 1, 1, 7);
  ASSERT_GE(timer, 0);
  int modal_ticks = 0;
  button->on_tick = [&] {
    if (session->app().modal_depth() > 0) {
      if (++modal_ticks == 3) session->app().QuitModal();
    } else if (button->ticks == 1) {
      session->app().RunModalLoop();  // a dialog opened from a timer handler
    }
  };
  Run(60);
  EXPECT_EQ(modal_ticks, 3);
  EXPECT_GT(button->ticks, 4);
}

}  // namespace
}  // namespace gui
