// A deferred handler that calls one member function of an element at the end of the loop pass. It remembers the
// element through a handle that clears itself, so a handler that outlives its element does nothing.
#pragma once

#include <cstdint>

#include "gui/runtime/deferred_handler.h"
#include "gui/widgets/view.h"
#include "gui/widgets/widget_env.h"

namespace gui {

template <typename T>
class DeferredCall : public DeferredHandler {
 public:
  using Member = void (T::*)();
  DeferredCall(T* target, Member member) : DeferredHandler(*Env().deferred), target_(target), member_(member) {}

  void Invoke() override {
    if (T* t = target_.get()) {
      Ref<T> keep(t);
      (t->*member_)();
    }
  }

  // Attaches a new handler to the view for the events of the mask; the view holds it.
  static void Attach(View* on, T* target, Member member, uint64_t mask) {
    if (on == nullptr || Env().deferred == nullptr) return;
    Ref<DeferredCall> h = Ref<DeferredCall>::Adopt(new DeferredCall(target, member));
    on->AddHandler(h.get(), mask);
  }

 private:
  WeakPtr<T> target_;
  Member member_;
};

// The events that make a container follow a child's height: its y changed, or it was marked dirty, brought to
// the front or laid out again.
inline constexpr uint64_t kFollowHeightMask = 0x12;
// A change of width or height.
inline constexpr uint64_t kSizeMask = 12;

}  // namespace gui
