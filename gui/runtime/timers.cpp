/*
 * Counts down two fixed arrays of timers, one for views and one for callbacks, on a 100 ms
 * application timer, and steps animations from an application hook. An animation enters the
 * manager's slots on Start and leaves them when it is destroyed, not when it stops. The hook asks
 * for another pass only while something still runs, so an idle program gets no animation passes
 * from here; Start then asks for the first one.
 */
#include "gui/runtime/timers.h"

#include "gui/widgets/view.h"

namespace gui {

TimerManager::TimerManager(Application& app) : app_(app) { app.AddTimer(this, kTickMs); }

TimerManager::~TimerManager() { app_.RemoveTimer(this); }

int TimerManager::AddViewTimer(View* view, uint32_t reload, uint32_t count, uint32_t id) {
  for (int i = 0; i < kTimers; ++i) {
    if (!views_[i].on) {
      views_[i].on = true;
      views_[i].view = view;
      views_[i].reload = reload;
      // A count of 0 means a full period first. With reload 5, count 0 fires after 5 ticks and
      // count 2 after 2, then both every 5.
      views_[i].count = count == 0 ? reload : count;
      views_[i].id = id;
      return i;
    }
  }
  return -1;
}

void TimerManager::StopViewTimer(int index) {
  if (index >= 0 && index < kTimers) views_[index] = ViewTimer{};
}

uint32_t TimerManager::AddCallbackTimer(TimerCallback* callback, uint32_t ticks) {
  for (int i = 0; i < kTimers; ++i) {
    if (!callbacks_[i].on) {
      callbacks_[i] = {true, callback, ticks, ticks};
      return kCallbackIdBit + static_cast<uint32_t>(i);
    }
  }
  return kNoTimer;
}

void TimerManager::StopCallbackTimer(uint32_t id) {
  // Slot 3 has the id 0x80000003. kNoTimer has the top bit too, but its remainder 0x7FFFFFFF is
  // beyond the array, so stopping it does nothing.
  const uint32_t index = id & ~kCallbackIdBit;
  if ((id & kCallbackIdBit) != 0 && index < static_cast<uint32_t>(kTimers)) callbacks_[index] = CallbackTimer{};
}

void TimerManager::OnTimerDue() {
  for (ViewTimer& t : views_) {
    if (!t.on) continue;
    if (!t.view) {
      t = ViewTimer{};  // the view went without stopping its timer
      continue;
    }
    // A timer with reload 0 fires once and then rests here, still holding its entry until it is
    // stopped.
    if (t.count == 0) continue;
    --t.count;
    if (t.count == 0) {
      // Reloaded before the call, so a handler that stops its own timer leaves a cleared entry
      // that nothing writes to afterwards. The reference keeps the view alive through its handler.
      t.count = t.reload;
      Ref<View> keep(t.view.get());
      keep->OnTimer(t.id);
    }
  }
  for (CallbackTimer& t : callbacks_) {
    if (!t.on || t.count == 0) continue;
    --t.count;
    if (t.count == 0) {
      t.count = t.reload;
      // The callback is a plain pointer, so its owner must stop the timer before it goes away.
      t.callback->OnTick();
    }
  }
}

Animation::~Animation() { manager_.Forget(this); }

void Animation::Start() {
  start_ = manager_.app_.Now();
  paused_at_ = 0;
  running_ = true;
  if (!manager_.Take(this)) return;
  // While busy_ is set a pass has already been asked for, and a second request is not needed.
  if (!manager_.busy_) {
    manager_.busy_ = true;
    manager_.app_.RequestAnimation();
  }
}

AnimationManager::AnimationManager(Application& app) : app_(app) { app.AddHook(this, HookType::kAnimation, 0); }

AnimationManager::~AnimationManager() {
  app_.RemoveHook(this);
  for (Animation*& a : slots_) {
    if (a) a->slot_ = -1;
    a = nullptr;
  }
}

bool AnimationManager::Take(Animation* a) {
  if (a->slot_ >= 0) return true;
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i] == nullptr) {
      slots_[i] = a;
      a->slot_ = i;
      return true;
    }
  }
  return false;
}

void AnimationManager::Forget(Animation* a) {
  if (a->slot_ >= 0 && a->slot_ < kSlots && slots_[a->slot_] == a) slots_[a->slot_] = nullptr;
  a->slot_ = -1;
}

void AnimationManager::OnHook(HookType type, uint32_t argument) {
  if (type != HookType::kAnimation) return;
  const uint64_t now = app_.Now();
  bool any_running = false;
  for (int i = 0; i < kSlots; ++i) {
    Animation* a = slots_[i];
    if (a == nullptr) continue;
    if (!a->running_) {
      if (a->paused_at_ == 0) a->paused_at_ = now;
      continue;
    }
    if (a->paused_at_ != 0) {
      a->start_ += now - a->paused_at_;  // a pause does not count
      a->paused_at_ = 0;
    }
    const uint32_t elapsed = static_cast<uint32_t>(now - a->start_);
    // The sum is made in 64 bits, so a large delay plus duration cannot wrap to a small number.
    if (elapsed >= static_cast<uint64_t>(a->delay) + a->duration) {
      a->progress_ = a->reverse ? 0.0 : 1.0;
      a->OnStep(a->progress_);
      // The destructor clears the slot through Forget, so comparing the slot tells whether the
      // animation still exists without touching it.
      if (slots_[i] != a) continue;  // it was destroyed by its own step
      a->OnEnd();
      if (slots_[i] != a) continue;
      // Ping-pong takes precedence over repeat: the direction flips and the time starts again.
      if (a->ping_pong) {
        a->reverse = !a->reverse;
        a->start_ = app_.Now();
        a->OnCycle();
      } else if (a->repeat) {
        a->start_ = app_.Now();
      } else {
        a->running_ = false;
      }
    } else {
      // During the delay t stays 0. With delay 100, duration 300 and elapsed 175, t is 75 and
      // progress 0.25, or 0.75 in reverse.
      const uint32_t t = elapsed > a->delay ? elapsed - a->delay : 0;
      const double p = a->duration == 0 ? 1.0 : static_cast<double>(t) / a->duration;
      a->progress_ = a->reverse ? 1.0 - p : p;
      a->OnStep(a->progress_);
    }
    if (slots_[i] == a && a->running_) any_running = true;
  }
  busy_ = any_running;
  if (any_running) app_.RequestAnimation();
}

}  // namespace gui
