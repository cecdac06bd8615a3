#include "gui/runtime/deferred_handler.h"

namespace gui {

DeferredHandler::DeferredHandler(DeferredHandlerList& list) : list_(list) {
  next_ = list.head_;
  if (next_) next_->prev_ = this;
  list.head_ = this;
}

DeferredHandler::~DeferredHandler() {
  if (prev_) {
    prev_->next_ = next_;
  } else {
    list_.head_ = next_;
  }
  if (next_) next_->prev_ = prev_;
}

void DeferredHandler::MarkPending() {
  pending_ = true;
  list_.any_pending_ = true;
}

void DeferredHandlerList::RunPending() {
  for (int round = 0; any_pending_ && round < kMaxRounds; ++round) {
    any_pending_ = false;
    for (DeferredHandler* h = head_; h != nullptr;) {
      if (!h->pending_) {
        h = h->next_;
        continue;
      }
      // The handler may release itself or others while it runs: keep it until its successor is known.
      Ref<DeferredHandler> keep(h);
      h->pending_ = false;
      h->Invoke();
      h = h->next_;
    }
  }
}

}  // namespace gui
