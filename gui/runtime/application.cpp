#include "gui/runtime/application.h"

#include "gui/runtime/deferred_handler.h"
#include "gui/widgets/view.h"

namespace gui {

Application::Application(Clock& clock, KeyMap& key_map, DeferredHandlerList& deferred)
    : clock_(clock), key_map_(key_map), deferred_(deferred) {}

void Application::PaintStages() {
  if (redraw_request_) {
    redraw_request_ = false;
    RunPeriodicHooks(HookType::kRedraw);
  }
  if (flush_request_) {
    flush_request_ = false;
    RunPeriodicHooks(HookType::kFlush);
  }
  if (animation_request_) {
    animation_request_ = false;
    RunPeriodicHooks(HookType::kAnimation);
  }
}

void Application::RunMainLoop() {
  quit_ = false;
  for (bool done = false; !done;) {
    PaintStages();
    PollKeys();
    PollPointer();
    RunTimerSlots();
    if (duties_) {
      duties_->RunPendingPageSwitch();
      duties_->DrainFormUpdates();
    }
    deferred_.RunPending();
    if (pointer_) pointer_->EndOfPass();
    done = quit_;
  }
}

void Application::RunModalLoop() {
  const bool outer_quit = modal_quit_;
  modal_quit_ = false;
  ++modal_depth_;
  for (bool done = false; !done;) {
    PaintStages();
    PollKeys();
    PollPointer();
    RunTimerSlots();
    deferred_.RunPending();
    if (single_round_) modal_quit_ = true;
    done = modal_quit_;
  }
  --modal_depth_;
  modal_quit_ = outer_quit;
}

bool Application::ReadOneKey() {
  KeyRecord key;
  if (keys_->ReadKey(key) != base::kSuccess) return false;
  if ((key.toggle_state & kKeyStateOnly) != 0 && key.scan_code == 0 && key.unicode_char == 0) return false;
  current_key_ = key;
  return true;
}

void Application::PollKeys() {
  if (keys_ == nullptr || !ReadOneKey()) return;
  const KeyRecord dispatched = current_key_;
  if (keys_->drains_queue()) {
    // One key a pass: whatever else waits is dropped, so that held keys do not pile up behind a slow repaint.
    for (int guard = 0; guard < 256; ++guard) {
      KeyRecord rest;
      if (keys_->ReadKey(rest) != base::kSuccess) break;
      if ((rest.toggle_state & kKeyStateOnly) != 0 && rest.scan_code == 0 && rest.unicode_char == 0) break;
    }
  }
  current_key_ = dispatched;
  DispatchKeyAction();
}

void Application::DispatchKeyAction() {
  const KeyRecord key = current_key_;
  const uint8_t action = key_map_.ActionFor(key);
  for (int i = 0; i < kListeners; ++i) {
    if (KeyListener* l = key_listeners_[i]) l->OnKey(action);
  }
}

void Application::PollPointer() {
  if (pointer_ == nullptr) return;
  PointerState s;
  if (pointer_->ReadState(s) != base::kSuccess) return;
  const uint64_t read = ++pointer_reads_;
  pointer_state_ = s;
  if (s.up_event || s.down_event) {
    current_key_ = KeyRecord{};
    current_key_.scan_code = s.up_event ? 1 : 2;
    DispatchKeyAction();
    return;
  }
  pointer_x_ = s.x;
  pointer_y_ = s.y;
  // Each kind of call reaches every listener before the next kind; the table is read afresh for every call,
  // since a listener may leave it while it runs. A listener may run a modal loop, whose passes read the pointer
  // anew: then this read is stale, and the rest of it (its remaining calls and the cursor move) is dropped.
  auto each = [this, read](auto call) {
    for (int i = 0; i < kListeners && pointer_reads_ == read; ++i) {
      if (PointerListener* l = pointer_listeners_[i]) call(l);
    }
    return pointer_reads_ == read;
  };
  // The buttons held afterwards are set before the calls, so that a nested loop starts from them.
  const int32_t x = pointer_x_, y = pointer_y_;
  const bool was_left = left_held_, was_right = right_held_;
  left_held_ = s.left;
  right_held_ = !s.left && s.right;
  third_held_ = !s.left && !s.right && s.third;
  if (s.left) {
    if (was_left) {
      if (!each([&](PointerListener* l) { l->Move(x, y); })) return;
    } else {
      if (!each([&](PointerListener* l) { l->LeftDown(x, y); })) return;
    }
    if (was_right && !each([&](PointerListener* l) { l->RightUp(x, y); })) return;
  } else if (s.right) {
    if (was_right) {
      if (!each([&](PointerListener* l) { l->Move(x, y); })) return;
    } else {
      if (!each([&](PointerListener* l) { l->RightDown(x, y); })) return;
    }
    if (was_left && !each([&](PointerListener* l) { l->LeftUp(x, y); })) return;
  } else if (s.third) {
    if (!each([&](PointerListener* l) { l->ThirdButton(x, y); })) return;
    if (was_right && !each([&](PointerListener* l) { l->RightUp(x, y); })) return;
  } else {
    if (was_left && !each([&](PointerListener* l) { l->LeftUp(x, y); })) return;
    if (was_right && !each([&](PointerListener* l) { l->RightUp(x, y); })) return;
    if (!each([&](PointerListener* l) { l->Move(x, y); })) return;
  }
  if (display_) {
    if (View* cursor = display_->cursor_view()) {
      Ref<View> keep(cursor);
      cursor->SetX(x);
      cursor->SetY(y);
    }
  }
}

void Application::RunTimerSlots() {
  const uint32_t now = static_cast<uint32_t>(Now());
  for (int i = 0; i < kTimerSlots; ++i) {
    if (timers_[i].target == nullptr || timers_[i].period <= 0) continue;
    const int32_t elapsed = static_cast<int32_t>(now - static_cast<uint32_t>(timers_[i].last));
    if (elapsed < timers_[i].period) continue;
    const int32_t n = elapsed / timers_[i].period;
    const int32_t period = timers_[i].period;
    timers_[i].last += static_cast<uint64_t>(n) * static_cast<uint64_t>(period);
    for (int32_t k = 0; k < n && timers_[i].target != nullptr; ++k) timers_[i].target->OnTimerDue();
  }
}

int Application::AddKeyListener(KeyListener* listener) {
  for (int i = 0; i < kListeners; ++i) {
    if (key_listeners_[i] == nullptr) {
      key_listeners_[i] = listener;
      return i;
    }
  }
  return -1;
}

int Application::AddPointerListener(PointerListener* listener) {
  for (int i = 0; i < kListeners; ++i) {
    if (pointer_listeners_[i] == nullptr) {
      pointer_listeners_[i] = listener;
      return i;
    }
  }
  return -1;
}

void Application::RemovePointerListener(PointerListener* listener) {
  for (PointerListener*& l : pointer_listeners_) {
    if (l == listener) l = nullptr;
  }
}

void Application::RemoveKeyListener(KeyListener* listener) {
  for (KeyListener*& l : key_listeners_) {
    if (l == listener) l = nullptr;
  }
}

int Application::AddTimer(TimerTarget* target, int32_t period_ms) {
  for (int i = 0; i < kTimerSlots; ++i) {
    if (timers_[i].target == nullptr) {
      timers_[i] = {target, period_ms, Now()};
      return i;
    }
  }
  return -1;
}

void Application::RemoveTimer(TimerTarget* target) {
  for (TimerSlot& t : timers_) {
    if (t.target == target) t = TimerSlot{};
  }
}

int Application::AddHook(Hook* hook, HookType type, uint32_t argument) {
  for (int i = 0; i < kHookSlots; ++i) {
    if (hooks_[i].hook == nullptr) {
      hooks_[i] = {hook, type, argument};
      return i;
    }
  }
  return -1;
}

void Application::RemoveHook(Hook* hook) {
  for (HookSlot& h : hooks_) {
    if (h.hook == hook) h = HookSlot{};
  }
}

void Application::RunPeriodicHooks(HookType type) {
  for (int i = 0; i < kHookSlots; ++i) {
    if (hooks_[i].hook != nullptr && hooks_[i].type == type) hooks_[i].hook->OnHook(type, hooks_[i].argument);
  }
}

void Application::ClearHover() {
  for (PointerListener* l : pointer_listeners_) {
    if (l) l->ClearHover();
  }
}

void Application::ReleasePointerListeners() {
  int32_t saved_x = -1, saved_y = -1;
  if (press_point_) press_point_->Get(saved_x, saved_y);
  for (int i = 0; i < kListeners; ++i) {
    if (pointer_listeners_[i] == nullptr) continue;
    if (press_point_) press_point_->Set(100, 100);
    pointer_listeners_[i]->LeftUp(0, 0);
  }
  for (int i = 1; i < kListeners; ++i) pointer_listeners_[i] = nullptr;
  if (press_point_) press_point_->Set(saved_x, saved_y);
}

}  // namespace gui
