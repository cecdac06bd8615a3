#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/runtime/application.h"
#include "gui/runtime/clock.h"
#include "gui/runtime/deferred_handler.h"
#include "gui/runtime/focus.h"
#include "gui/runtime/timers.h"
#include "gui/widgets/view.h"

namespace gui {
namespace {

class FakeClock : public Clock {
 public:
  uint64_t Milliseconds() override { return now; }
  uint64_t now = 1000;
};

class Keys : public KeySource, public KeyMap {
 public:
  base::Status ReadKey(KeyRecord& key) override {
    if (queue.empty()) return base::kNotReady;
    key = queue.front();
    queue.pop_front();
    return base::kSuccess;
  }
  uint8_t ActionFor(const KeyRecord& key) override { return static_cast<uint8_t>(key.scan_code + 100); }
  void Push(uint16_t scan, uint8_t toggle = 0) {
    KeyRecord k;
    k.scan_code = scan;
    k.toggle_state = toggle;
    queue.push_back(k);
  }
  std::deque<KeyRecord> queue;
};

class Pointer : public PointerSource {
 public:
  base::Status ReadState(PointerState& s) override {
    if (states.empty()) return base::kNotReady;
    s = states.front();
    states.pop_front();
    return base::kSuccess;
  }
  void At(int32_t x, int32_t y, bool left = false) { states.push_back({x, y, left}); }
  std::deque<PointerState> states;
};

class Recorder : public KeyListener {
 public:
  void OnKey(uint8_t action) override {
    actions.push_back(action);
    if (on_key) on_key(action);
  }
  std::vector<uint8_t> actions;
  std::function<void(uint8_t)> on_key;
};

class Passes : public LoopDuties {
 public:
  explicit Passes(Application& app) : app(app) {}
  void DrainFormUpdates() override {
    if (++count >= limit) app.Quit();
  }
  Application& app;
  int count = 0, limit = 1;
};

class Loop : public ::testing::Test {
 protected:
  Loop() {
    app.set_key_source(&keys);
    app.set_pointer_source(&pointer);
    app.set_duties(&passes);
  }
  FakeClock clock;
  Keys keys;
  Pointer pointer;
  DeferredHandlerList deferred;
  Application app{clock, keys, deferred};
  Passes passes{app};
};

TEST_F(Loop, OneKeyAPassAndTheRestOfTheQueueIsDropped) {
  Recorder r;
  app.AddKeyListener(&r);
  keys.Push(1);
  keys.Push(2);
  keys.Push(3);
  app.RunMainLoop();
  EXPECT_EQ(r.actions, std::vector<uint8_t>{101});
  EXPECT_TRUE(keys.queue.empty());
}

TEST_F(Loop, AKeyStateRecordIsNotAKey) {
  Recorder r;
  app.AddKeyListener(&r);
  keys.Push(0, kKeyStateOnly);
  app.RunMainLoop();
  EXPECT_TRUE(r.actions.empty());
}

TEST_F(Loop, WheelEventsBecomeUpAndDownKeys) {
  Recorder r;
  app.AddKeyListener(&r);
  PointerState wheel;
  wheel.down_event = true;
  pointer.states.push_back(wheel);
  app.PollPointer();
  EXPECT_EQ(r.actions, std::vector<uint8_t>{102});
}

// Records the pointer calls it gets as text; on_up runs inside the first LeftUp.
class PointerLog : public PointerListener {
 public:
  void Move(int32_t x, int32_t y) override { Add("move", x, y); }
  void LeftDown(int32_t x, int32_t y) override { Add("down", x, y); }
  void LeftUp(int32_t x, int32_t y) override {
    Add("up", x, y);
    if (auto run = std::exchange(on_up, nullptr)) run();
  }
  void Add(const char* what, int32_t x, int32_t y) {
    calls.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  std::vector<std::string> calls;
  std::function<void()> on_up;
};

TEST_F(Loop, AModalLoopInsideAReleaseReplacesTheRestOfThatRead) {
  PointerLog log;
  app.AddPointerListener(&log);
  pointer.At(10, 10, true);
  pointer.At(10, 10);
  // A dialog opened by the click: while it runs, the pointer is pressed elsewhere.
  log.on_up = [&] {
    pointer.At(300, 200, true);
    app.set_single_round(true);
    app.RunModalLoop();
    app.set_single_round(false);
  };
  app.PollPointer();
  app.PollPointer();
  // The release's own Move at (10, 10) would come after what the dialog saw, and its clearing of the held button
  // would undo the press there.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"down 10,10", "up 10,10", "down 300,200"}));
  EXPECT_TRUE(app.left_held());
  EXPECT_EQ(app.pointer_x(), 300);
  pointer.At(300, 200);
  app.PollPointer();
  EXPECT_EQ(log.calls.back(), "move 300,200");
  EXPECT_FALSE(app.left_held());
}

class Counter : public TimerTarget {
 public:
  void OnTimerDue() override { ++calls; }
  int calls = 0;
};

TEST_F(Loop, LateTimersCatchUpAndKeepTheirPhase) {
  Counter c;
  app.AddTimer(&c, 100);
  clock.now += 350;
  app.RunTimerSlots();
  EXPECT_EQ(c.calls, 3);
  clock.now += 50;  // 400 since the start: the fourth period is due
  app.RunTimerSlots();
  EXPECT_EQ(c.calls, 4);
}

TEST_F(Loop, ModalLoopsNestAndTimersRunInside) {
  Recorder r;
  app.AddKeyListener(&r);
  Counter ticks;
  app.AddTimer(&ticks, 100);
  int inner_runs = 0;
  r.on_key = [&](uint8_t action) {
    if (action == 101) {  // the outer dialog opens an inner one from its key handler
      keys.Push(2);
      app.RunModalLoop();
      ++inner_runs;
      keys.Push(3);
    } else if (action == 102) {
      clock.now += 100;
      app.QuitModal();  // ends the inner dialog only
    } else if (action == 103) {
      app.QuitModal();
    }
  };
  keys.Push(1);
  app.RunModalLoop();
  EXPECT_EQ(inner_runs, 1);
  EXPECT_EQ(r.actions, (std::vector<uint8_t>{101, 102, 103}));
  EXPECT_EQ(ticks.calls, 1);
  EXPECT_EQ(app.modal_depth(), 0);
}

TEST_F(Loop, ASingleRoundRunsOnePass) {
  app.set_single_round(true);
  app.RunModalLoop();  // returns although nobody quits it
  SUCCEED();
}

class Clicks : public Element {
 public:
  void OnLeftDown(const PointerEvent&) override { ++downs; }
  void OnLeftUp(const PointerEvent&) override {
    ++ups;
    if (close_on_release) view()->parent()->RemoveChild(view());
    if (auto run = std::exchange(on_release, nullptr)) run();
  }
  void OnClick(const PointerEvent&) override {
    ++clicks;
    if (close_on_click) view()->parent()->RemoveChild(view());
  }
  int downs = 0, ups = 0, clicks = 0;
  bool close_on_click = false;
  bool close_on_release = false;
  std::function<void()> on_release;
};

class Routing : public Loop {
 protected:
  void SetUp() override {
    root = View::CreateRoot();
    root->SetBounds(0, 0, 300, 300);
    button = View::Create(root.get());
    button->SetBounds(90, 90, 40, 40);
    button->SetAcceptsPointer(true);
    button->SetOwner(clicks.get());
    router.SetRoot(root.get());
  }
  Ref<View> root;
  View* button = nullptr;
  Ref<Clicks> clicks = MakeRef<Clicks>();
  FocusList focus{app, nullptr};
  PointerRouter router{app, focus};
};

TEST_F(Routing, AReleaseNearThePressIsAClickUnlessThePointerMoved) {
  pointer.At(100, 100, true);
  pointer.At(115, 118);
  app.PollPointer();
  app.PollPointer();
  EXPECT_EQ(clicks->clicks, 1);

  pointer.At(100, 100, true);
  pointer.At(101, 100, true);  // a move while held
  pointer.At(101, 100);
  for (int i = 0; i < 3; ++i) app.PollPointer();
  EXPECT_EQ(clicks->clicks, 1);
  EXPECT_EQ(clicks->downs, 2);
  EXPECT_EQ(clicks->ups, 2);
}

TEST_F(Routing, AViewFreedByItsClickIsForgotten) {
  clicks->close_on_click = true;
  focus.AddItem(button, true);
  WeakPtr<View> watch(button);
  pointer.At(100, 100);  // hover
  pointer.At(100, 100, true);
  pointer.At(100, 100);
  for (int i = 0; i < 3; ++i) app.PollPointer();
  EXPECT_EQ(clicks->clicks, 1);
  EXPECT_FALSE(watch);
  EXPECT_EQ(router.hover(), root.get());  // the move after the release found only the root
  EXPECT_EQ(router.captured(), nullptr);
  EXPECT_EQ(focus.Navigate(FocusList::Move::kFirstEnabledFromTail), nullptr);
  pointer.At(105, 105);
  app.PollPointer();  // moves over where it was: nothing to reach
  Recorder r;
  app.AddKeyListener(&r);
  keys.Push(4);
  app.PollKeys();
  EXPECT_EQ(r.actions.size(), 1u);
}

TEST_F(Routing, AViewFreedByItsReleaseGetsNoClick) {
  clicks->close_on_release = true;
  WeakPtr<View> watch(button);
  pointer.At(100, 100, true);
  pointer.At(100, 100);
  app.PollPointer();
  app.PollPointer();
  EXPECT_EQ(clicks->ups, 1);
  EXPECT_EQ(clicks->clicks, 0);
  EXPECT_FALSE(watch);
}

// A release handler that runs a dialog: the release is judged by its own press, and the presses inside the
// dialog keep theirs.
TEST_F(Routing, ADialogRunByAReleaseKeepsItsOwnPress) {
  View* dialog_button = View::Create(root.get());
  dialog_button->SetBounds(10, 10, 40, 40);
  dialog_button->SetAcceptsPointer(true);
  Ref<Clicks> dialog_clicks = MakeRef<Clicks>();
  dialog_button->SetOwner(dialog_clicks.get());
  clicks->on_release = [&] {
    pointer.At(30, 30, true);
    app.set_single_round(true);
    app.RunModalLoop();
    app.set_single_round(false);
  };
  pointer.At(100, 100, true);
  pointer.At(100, 100);
  app.PollPointer();
  app.PollPointer();
  EXPECT_EQ(clicks->clicks, 1);
  EXPECT_EQ(dialog_clicks->downs, 1);
  pointer.At(30, 30);
  app.PollPointer();
  EXPECT_EQ(dialog_clicks->ups, 1);
  EXPECT_EQ(dialog_clicks->clicks, 1);
}

TEST_F(Routing, FocusMovesAlongTheListAndSkipsDisabledItems) {
  View* a = View::Create(root.get());
  View* b = View::Create(root.get());
  View* c = View::Create(root.get());
  focus.AddItem(a, true);
  focus.AddItem(b, false);
  focus.AddItem(c, true);
  focus.FocusFirst();
  EXPECT_EQ(focus.focused(), a);
  EXPECT_EQ(focus.Navigate(FocusList::Move::kNextEnabled), nullptr);  // a is the tail: nothing further
  EXPECT_EQ(focus.Navigate(FocusList::Move::kPreviousEnabled), c);
  View* d = View::Create(root.get());
  View* const inserted[] = {d};
  ASSERT_TRUE(focus.InsertItems(c, inserted));
  EXPECT_EQ(focus.Navigate(FocusList::Move::kFirst), d);
  std::vector<View*> too_many(FocusList::kMaxBatch + 1, d);
  EXPECT_FALSE(focus.InsertItems(c, too_many));
  root->RemoveChild(a);  // the focused view goes
  EXPECT_EQ(focus.focused(), nullptr);
  focus.EnsureFocus();
  EXPECT_EQ(focus.focused(), c);
}

class Step : public Animation {
 public:
  using Animation::Animation;
  void OnStep(double p) override { steps.push_back(p); }
  void OnEnd() override { ++ends; }
  std::vector<double> steps;
  int ends = 0;
};

TEST_F(Loop, AnimationsReportProgressAndStopAtTheEnd) {
  AnimationManager manager(app);
  Step a(manager);
  a.duration = 300;
  a.Start();
  clock.now += 150;
  app.RunPeriodicHooks(HookType::kAnimation);
  clock.now += 150;
  app.RunPeriodicHooks(HookType::kAnimation);
  EXPECT_EQ(a.steps, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(a.ends, 1);
  EXPECT_FALSE(a.running());
  EXPECT_FALSE(manager.busy());
}

TEST_F(Loop, PingPongRunsBackAndAPauseDoesNotCount) {
  AnimationManager manager(app);
  Step a(manager);
  a.duration = 100;
  a.ping_pong = true;
  a.Start();
  clock.now += 100;
  app.RunPeriodicHooks(HookType::kAnimation);  // end of the first run: 1.0, then reversed
  a.Stop();
  app.RunPeriodicHooks(HookType::kAnimation);  // paused from here
  clock.now += 2000;
  a.Start();
  clock.now += 25;
  app.RunPeriodicHooks(HookType::kAnimation);
  ASSERT_EQ(a.steps.size(), 2u);
  EXPECT_DOUBLE_EQ(a.steps[0], 1.0);
  EXPECT_DOUBLE_EQ(a.steps[1], 0.75);
}

class Once : public DeferredHandler {
 public:
  using DeferredHandler::DeferredHandler;
  void Invoke() override { ++runs; }
  int runs = 0;
};

TEST_F(Loop, AHandlerMarkedTwiceRunsOnce) {
  Ref<Once> h = MakeRef<Once>(deferred);
  Ref<View> v = View::CreateRoot();
  v->AddHandler(h.get(), view_event::kX);
  v->SetX(5);
  v->Notify(view_event::kBroughtToFront);  // 17 shares bit 1
  deferred.RunPending();
  EXPECT_EQ(h->runs, 1);
}

TEST(TscClock, ConvertsTicksWithoutOverflow) {
  EXPECT_EQ(TicksToMilliseconds(3'000'000'000ull, 1'000'000'000ull), 3000u);
  EXPECT_EQ(TicksToMilliseconds(1'500'000'000ull, 1'000'000'000ull), 1500u);
  const uint64_t f = 3'700'000'000ull;
  EXPECT_EQ(TicksToMilliseconds(f * 100000 + f / 2, f), 100000500u);
}

}  // namespace
}  // namespace gui
