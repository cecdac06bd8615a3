// Waiting at TPL_APPLICATION for a network protocol: poll it, look at what its completion set, pause briefly, and
// give up at a deadline that a timer event measures. Every wait of the update client has one.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "net/clock.h"
#include "uefi/firmware.h"
#include "uefi/system_table.h"

namespace net {

// Between polls that found nothing: short enough not to slow a download, long enough not to spin.
inline constexpr uint64_t kPollPauseMicroseconds = 50;

class PollDeadline {
 public:
  static base::Result<PollDeadline> Start(Millis timeout);
  PollDeadline(PollDeadline&& other) noexcept : event_(other.event_) { other.event_ = nullptr; }
  PollDeadline& operator=(PollDeadline&&) = delete;
  PollDeadline(const PollDeadline&) = delete;
  ~PollDeadline();
  bool Expired() const;

 private:
  PollDeadline() = default;
  uefi::Event event_ = nullptr;
};

// Calls poll until done() holds; kTimeout when the deadline comes first.
template <typename Poll, typename Done>
base::Result<void> PollUntil(Millis timeout, Poll poll, Done done) {
  PollDeadline deadline = TRY(PollDeadline::Start(timeout));
  while (!done()) {
    poll();
    if (done()) break;
    if (deadline.Expired()) return base::kTimeout;
    (void)uefi::Boot().Stall(kPollPauseMicroseconds);
  }
  return {};
}

// An event for a completion token: signalled by the protocol, it raises a flag that the waiting member reads.
class CompletionEvent {
 public:
  static base::Result<CompletionEvent*> Create();  // pool memory, so that its address stays put
  static void Destroy(CompletionEvent* event);
  uefi::Event event() const { return event_; }
  bool done() const { return done_; }
  void Clear() { done_ = false; }

 private:
  static void EFIAPI Notify(uefi::Event event, void* context);
  uefi::Event event_ = nullptr;
  volatile bool done_ = false;
};

}  // namespace net
