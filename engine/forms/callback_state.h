// What the engine knows while it calls into another driver's Config Access: whose formset and variable the call
// concerns (a driver may call back through Form Browser 2 and name no variable), whether a call is running, which
// browser action it carries, and whether the driver asked for the page's edits to be thrown away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/hii.h"

namespace engine {

struct CallbackContext {
  uefi::HiiHandle formset = nullptr;
  uint32_t variable_index = 0;
};

class CallbackContextStack {
 public:
  static constexpr size_t kDepth = 10;

  // A push beyond the depth is refused (false); the caller then must not pop for it.
  bool Push(CallbackContext context) {
    if (depth_ == kDepth) return false;
    entries_[depth_++] = context;
    return true;
  }
  void Pop() {
    if (depth_ > 0) --depth_;
  }
  CallbackContext current() const { return depth_ == 0 ? CallbackContext{} : entries_[depth_ - 1]; }
  size_t depth() const { return depth_; }

 private:
  CallbackContext entries_[kDepth];
  size_t depth_ = 0;
};

// Pushes a context for one driver call and pops it when the call is over.
class ScopedCallbackContext {
 public:
  ScopedCallbackContext(CallbackContextStack& stack, CallbackContext context)
      : stack_(stack), pushed_(stack.Push(context)) {}
  ~ScopedCallbackContext() {
    if (pushed_) stack_.Pop();
  }
  ScopedCallbackContext(const ScopedCallbackContext&) = delete;
  ScopedCallbackContext& operator=(const ScopedCallbackContext&) = delete;

 private:
  CallbackContextStack& stack_;
  bool pushed_;
};

struct CallbackState {
  CallbackContextStack contexts;
  bool in_callback = false;        // a driver's Callback, ExtractConfig or RouteConfig is running
  bool pass = false;               // set around each driver Callback and the whole of a pass over all questions
  uint64_t action = 0;             // the browser action of the Callback in progress
  bool discard_requested = false;  // the driver asked for the page's edits to be discarded
  uint32_t current_page_index = 0;
};

// Sets the in-callback flag for one call; afterwards it keeps what the call left only when it was already set.
class InCallbackScope {
 public:
  explicit InCallbackScope(CallbackState& state) : state_(state), was_set_(state.in_callback) {
    state_.in_callback = true;
  }
  ~InCallbackScope() {
    if (!was_set_) state_.in_callback = false;
  }
  InCallbackScope(const InCallbackScope&) = delete;
  InCallbackScope& operator=(const InCallbackScope&) = delete;

 private:
  CallbackState& state_;
  bool was_set_;
};

}  // namespace engine
