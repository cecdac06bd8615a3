// Timers in 100 ms ticks for views and callbacks, and the animations that advance once a pass while any runs.
#pragma once

#include <cstdint>

#include "gui/runtime/application.h"
#include "gui/runtime/ref.h"

namespace gui {

class View;

class TimerCallback {
 public:
  virtual ~TimerCallback() = default;
  virtual void OnTick() = 0;
};

class TimerManager : public TimerTarget {
 public:
  static constexpr int kTimers = 64;
  static constexpr uint32_t kCallbackIdBit = 0x80000000;
  static constexpr uint32_t kNoTimer = 0xFFFFFFFF;
  static constexpr int32_t kTickMs = 100;

  explicit TimerManager(Application& app);
  ~TimerManager() override;

  // A view's timer fires OnTimer(id) on the view every reload ticks, the first time after count ticks. The entry
  // forgets a destroyed view. Returns the entry's index, or -1 when all are taken.
  int AddViewTimer(View* view, uint32_t reload, uint32_t count, uint32_t id);
  void StopViewTimer(int index);
  // Returns kCallbackIdBit + index, or kNoTimer when all are taken.
  uint32_t AddCallbackTimer(TimerCallback* callback, uint32_t ticks);
  void StopCallbackTimer(uint32_t id);

  void OnTimerDue() override;

 private:
  struct ViewTimer {
    bool on = false;
    WeakPtr<View> view;
    uint32_t reload = 0, count = 0, id = 0;
  };
  struct CallbackTimer {
    bool on = false;
    TimerCallback* callback = nullptr;
    uint32_t reload = 0, count = 0;
  };
  Application& app_;
  ViewTimer views_[kTimers];
  CallbackTimer callbacks_[kTimers];
};

class AnimationManager;

// An animation: progress from 0 to 1 over its duration after a delay, reported to OnStep once a pass.
class Animation {
 public:
  explicit Animation(AnimationManager& manager) : manager_(manager) {}
  virtual ~Animation();

  void Start();
  void Stop() { running_ = false; }
  bool running() const { return running_; }
  double progress() const { return progress_; }

  uint32_t duration = 300;
  uint32_t delay = 0;
  bool repeat = false;
  bool reverse = false;
  bool ping_pong = false;

 protected:
  virtual void OnStep(double progress) = 0;
  virtual void OnEnd() {}
  virtual void OnCycle() {}

 private:
  friend class AnimationManager;
  AnimationManager& manager_;
  uint64_t start_ = 0;
  uint64_t paused_at_ = 0;
  bool running_ = false;
  double progress_ = 0;
  int slot_ = -1;
};

class AnimationManager : public Hook {
 public:
  static constexpr int kSlots = 400;

  explicit AnimationManager(Application& app);
  ~AnimationManager() override;

  void OnHook(HookType type, uint32_t argument) override;
  bool busy() const { return busy_; }

 private:
  friend class Animation;
  bool Take(Animation* a);
  void Forget(Animation* a);

  Application& app_;
  Animation* slots_[kSlots] = {};
  bool busy_ = false;
};

}  // namespace gui
