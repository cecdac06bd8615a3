// The application: input, time and the loops. Every pass polls the keyboard, the pointer and the clock and returns
// at once when nothing is due; painting runs only when something asked for it. Modal loops nest inside key, click
// and timer handlers; each keeps its own quit flag, so ending an inner dialog leaves the outer one running.
#pragma once

#include <cstdint>

#include "gui/runtime/display_manager.h"
#include "gui/runtime/input.h"

namespace gui {

class DeferredHandlerList;

class KeyListener {
 public:
  virtual ~KeyListener() = default;
  virtual void OnKey(uint8_t action) = 0;
};

class PointerListener {
 public:
  virtual ~PointerListener() = default;
  virtual void Move(int32_t x, int32_t y) {}
  virtual void LeftDown(int32_t x, int32_t y) {}
  virtual void LeftUp(int32_t x, int32_t y) {}
  virtual void RightDown(int32_t x, int32_t y) {}
  virtual void RightUp(int32_t x, int32_t y) {}
  virtual void ThirdButton(int32_t x, int32_t y) {}
  virtual void ClearHover() {}
};

// A periodic millisecond timer's target.
class TimerTarget {
 public:
  virtual ~TimerTarget() = default;
  virtual void OnTimerDue() = 0;
};

enum class HookType : uint32_t { kRedraw = 1, kFlush = 2, kAnimation = 3 };

class Hook {
 public:
  virtual ~Hook() = default;
  virtual void OnHook(HookType type, uint32_t argument) = 0;
};

class Application : public PaintRequests {
 public:
  static constexpr int kListeners = 5;
  static constexpr int kTimerSlots = 20;
  static constexpr int kHookSlots = 10;

  Application(Clock& clock, KeyMap& key_map, DeferredHandlerList& deferred);

  void set_key_source(KeySource* keys) { keys_ = keys; }
  void set_pointer_source(PointerSource* pointer) { pointer_ = pointer; }
  void set_duties(LoopDuties* duties) { duties_ = duties; }
  void set_display(DisplayManager* display) { display_ = display; }

  void RunMainLoop();
  void RunModalLoop();
  void Quit() { quit_ = true; }
  bool quitting() const { return quit_; }
  void QuitModal() { modal_quit_ = true; }
  // One pass of the modal loop and return, for progress screens that paint between steps of their own work.
  void set_single_round(bool on) { single_round_ = on; }
  int modal_depth() const { return modal_depth_; }

  // Steps of a pass, also used alone.
  void PollKeys();
  void PollPointer();
  void RunTimerSlots();
  void DispatchKeyAction();

  int AddKeyListener(KeyListener* listener);
  int AddPointerListener(PointerListener* listener);
  void RemovePointerListener(PointerListener* listener);
  void RemoveKeyListener(KeyListener* listener);
  int AddTimer(TimerTarget* target, int32_t period_ms);
  void RemoveTimer(TimerTarget* target);
  int AddHook(Hook* hook, HookType type, uint32_t argument);
  void RemoveHook(Hook* hook);
  void RunPeriodicHooks(HookType type);

  // Every pointer listener forgets the view under the pointer.
  void ClearHover();
  // Ends every drag: each listener gets a release far from any press, then all but the first are removed.
  void ReleasePointerListeners();

  // PaintRequests
  void RequestRedraw() override { redraw_request_ = true; }
  void RequestFlush() override { flush_request_ = true; }
  void RequestAnimation() { animation_request_ = true; }

  int32_t pointer_x() const { return pointer_x_; }
  int32_t pointer_y() const { return pointer_y_; }
  bool left_held() const { return left_held_; }
  void clear_left_held() { left_held_ = false; }
  const KeyRecord& current_key() const { return current_key_; }
  Clock& clock() { return clock_; }
  uint64_t Now() { return clock_.Milliseconds(); }

  // Set by the pointer router so that releases of ReleasePointerListeners never count as clicks.
  class PressPoint {
   public:
    virtual ~PressPoint() = default;
    virtual void Get(int32_t& x, int32_t& y) = 0;
    virtual void Set(int32_t x, int32_t y) = 0;
  };
  void set_press_point(PressPoint* p) { press_point_ = p; }

 private:
  struct TimerSlot {
    TimerTarget* target = nullptr;
    int32_t period = 0;
    uint64_t last = 0;
  };
  struct HookSlot {
    Hook* hook = nullptr;
    HookType type = HookType::kRedraw;
    uint32_t argument = 0;
  };

  void PaintStages();
  bool ReadOneKey();

  Clock& clock_;
  KeyMap& key_map_;
  DeferredHandlerList& deferred_;
  KeySource* keys_ = nullptr;
  PointerSource* pointer_ = nullptr;
  LoopDuties* duties_ = nullptr;
  DisplayManager* display_ = nullptr;
  PressPoint* press_point_ = nullptr;

  bool quit_ = false;
  bool modal_quit_ = false;
  bool single_round_ = false;
  int modal_depth_ = 0;
  bool redraw_request_ = false;
  bool flush_request_ = false;
  bool animation_request_ = false;
  KeyRecord current_key_;
  int32_t pointer_x_ = 0;
  int32_t pointer_y_ = 0;
  bool left_held_ = false;
  bool right_held_ = false;
  bool third_held_ = false;
  KeyListener* key_listeners_[kListeners] = {};
  PointerListener* pointer_listeners_[kListeners] = {};
  TimerSlot timers_[kTimerSlots];
  HookSlot hooks_[kHookSlots];
  PointerState pointer_state_;
  // Counts the pointer reads, so that a poll whose listener ran a nested loop knows its state has been replaced.
  uint64_t pointer_reads_ = 0;
};

}  // namespace gui
