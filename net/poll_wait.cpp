#include "net/poll_wait.h"

#include <new>

namespace net {

base::Result<PollDeadline> PollDeadline::Start(Millis timeout) {
  PollDeadline deadline;
  TRY(base::Check(uefi::ToStatus(uefi::Boot().CreateEvent(uefi::kEvtTimer, 0, nullptr, nullptr, &deadline.event_))));
  TRY(base::Check(
      uefi::ToStatus(uefi::Boot().SetTimer(deadline.event_, uefi::TimerDelay::kRelative, timeout * 10000))));
  return deadline;
}

PollDeadline::~PollDeadline() {
  if (event_ != nullptr) (void)uefi::Boot().CloseEvent(event_);
}

bool PollDeadline::Expired() const { return uefi::Boot().CheckEvent(event_) == 0; }

base::Result<CompletionEvent*> CompletionEvent::Create() {
  void* memory = uefi::PoolAllocateZero(sizeof(CompletionEvent));
  if (memory == nullptr) return base::kOutOfResources;
  CompletionEvent* completion = new (memory) CompletionEvent();
  const uefi::EfiStatus status =
      uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &Notify, completion, &completion->event_);
  if (status != 0) {
    uefi::PoolFree(memory);
    return uefi::ToStatus(status);
  }
  return completion;
}

void CompletionEvent::Destroy(CompletionEvent* completion) {
  if (completion == nullptr) return;
  (void)uefi::Boot().CloseEvent(completion->event_);
  completion->~CompletionEvent();
  uefi::PoolFree(completion);
}

void EFIAPI CompletionEvent::Notify(uefi::Event, void* context) {
  static_cast<CompletionEvent*>(context)->done_ = true;
}

}  // namespace net
