// Work deferred to the end of a loop pass: views mark the handlers attached to them when they change, and the
// marked ones run once at the end of the pass, however many changes marked them.
#pragma once

#include <cstdint>

#include "gui/runtime/ref.h"

namespace gui {

class DeferredHandlerList;

class DeferredHandler : public RefCounted {
 public:
  explicit DeferredHandler(DeferredHandlerList& list);
  ~DeferredHandler() override;

  void MarkPending();
  bool pending() const { return pending_; }
  virtual void Invoke() = 0;

 private:
  friend class DeferredHandlerList;
  DeferredHandlerList& list_;
  DeferredHandler* next_ = nullptr;
  DeferredHandler* prev_ = nullptr;
  bool pending_ = false;
};

class DeferredHandlerList {
 public:
  // Handlers that keep marking each other would never let a pass end; after this many rounds the rest waits for
  // the next pass.
  static constexpr int kMaxRounds = 64;

  void RunPending();
  bool any_pending() const { return any_pending_; }

 private:
  friend class DeferredHandler;
  DeferredHandler* head_ = nullptr;
  bool any_pending_ = false;
};

}  // namespace gui
