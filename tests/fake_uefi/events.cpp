/*
 * Keeps the events, their timers and the task priority level (TPL), and runs notify functions in
 * priority order. Signaling marks a record and, for signal-type events, queues its notify
 * function; DispatchAbove() then runs whatever is queued above the current level, and the rest
 * waits until RestoreTpl() lowers it. Wait-type events are queued by Check() instead, which Wait()
 * repeats for each event while it moves the clock from deadline to deadline. Notify functions may
 * call back into this class, so records are looked up again or left alone after they run.
 */
#include "tests/fake_uefi/events.h"

#include <algorithm>

#include "base/status.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;

constexpr uint32_t kKnownTypes = uefi::kEvtTimer | kEvtRuntime | uefi::kEvtNotifyWait | uefi::kEvtNotifySignal;
// The firmware's timer tick; a periodic timer of period 0 fires on every tick.
constexpr Nanoseconds kTick = std::chrono::milliseconds(10);
constexpr uint64_t kNanosecondsPer100 = 100;

constexpr uefi::Guid kExitBootServicesGroup = uefi::MakeGuid("27ABF055-B1B8-4C26-8048-748F37BAA2DF");
constexpr uefi::Guid kVirtualAddressChangeGroup = uefi::MakeGuid("13FA7698-C831-49C7-87EA-8F43FCC25196");

bool ValidNotifyTpl(uefi::Tpl tpl) { return tpl == uefi::kTplCallback || tpl == uefi::kTplNotify; }
}  // namespace

const Events::Record* Events::Find(uefi::Event event) const {
  auto found = records_.find(event);
  return found == records_.end() ? nullptr : found->second.get();
}

Events::Record* Events::Get(uefi::Event event) {
  auto found = records_.find(event);
  return found == records_.end() ? nullptr : found->second.get();
}

size_t Events::open_count() const {
  return static_cast<size_t>(std::count_if(order_.begin(), order_.end(), [](Record* r) { return !r->firmware_owned; }));
}

uefi::Tpl Events::RaiseTpl(uefi::Tpl new_tpl) {
  const uefi::Tpl old = tpl_;
  // Raising to the current level is allowed and changes nothing. A refused call reports a fault
  // and leaves the level as it was.
  if (new_tpl < tpl_) {
    firmware_.Fault("RaiseTPL to a level below the current one");
    return old;
  }
  if (new_tpl > uefi::kTplHighLevel) {
    firmware_.Fault("RaiseTPL above TPL_HIGH_LEVEL");
    return old;
  }
  tpl_ = new_tpl;
  return old;
}

void Events::RestoreTpl(uefi::Tpl old_tpl) {
  if (old_tpl > tpl_) {
    firmware_.Fault("RestoreTPL to a level above the current one");
    return;
  }
  // Lowering the level is what releases the notify functions held back so far; those at old_tpl
  // itself remain queued.
  DispatchAbove(old_tpl);
}

void Events::DispatchAbove(uefi::Tpl level) {
  for (;;) {
    // The search starts over after each call, since a notify function may have queued something
    // higher. Within one level the order is first in, first out.
    auto highest = queued_.rbegin();
    while (highest != queued_.rend() && highest->second.empty()) ++highest;
    if (highest == queued_.rend() || highest->first <= level) break;
    const uefi::Tpl running = highest->first;
    Record* record = highest->second.front();
    highest->second.pop_front();
    // Cleared before the call so that the event can be queued again while its notify function
    // runs.
    record->queued = false;
    // For signal-type events the dispatch uses up the signal. Wait-type events keep theirs for
    // Check() to consume.
    if (record->type & uefi::kEvtNotifySignal) record->signaled = false;
    tpl_ = running;
    ++notify_count_;
    record->notify(record, record->context);
    // From here on the record must not be touched: its notify function may have closed the event
    // and freed it.
    if (tpl_ != running) {
      firmware_.Fault("a notify function returned at another TPL than it was called at");
      tpl_ = running;
    }
  }
  tpl_ = level;
}

void Events::Queue(Record& record) {
  if (record.queued || record.notify == nullptr) return;
  record.queued = true;
  queued_[record.tpl].push_back(&record);
}

void Events::SignalOne(Record& record) {
  // Signals do not add up: two of them before the notify function is dispatched lead to one call.
  if (record.signaled) return;
  record.signaled = true;
  if (record.type & uefi::kEvtNotifySignal) Queue(record);
}

void Events::SignalGroup(const uefi::Guid& group) {
  // SignalOne() only queues, so each member of the group is signaled before the first notify
  // function runs.
  for (Record* record : std::vector<Record*>(order_)) {
    if (record->group && *record->group == group) SignalOne(*record);
  }
  DispatchAbove(tpl_);
}

uefi::EfiStatus Events::Create(uint32_t type, uefi::Tpl notify_tpl, uefi::EventNotify notify, const void* context,
                               const uefi::Guid* group, uefi::Event* event) {
  if (event == nullptr) return kInvalidParameter.raw();
  // These two are compared as whole values, because they are fixed combinations and not flags to
  // be tested one by one.
  const bool special = type == kEvtSignalExitBootServices || type == kEvtSignalVirtualAddressChange;
  if (!special && (type & ~kKnownTypes) != 0) return kInvalidParameter.raw();
  if ((type & uefi::kEvtNotifyWait) && (type & uefi::kEvtNotifySignal)) return kInvalidParameter.raw();
  // The special types stand for groups of their own and cannot be combined with another.
  if (special && group != nullptr) return kInvalidParameter.raw();
  if (type & (uefi::kEvtNotifyWait | uefi::kEvtNotifySignal)) {
    if (notify == nullptr || !ValidNotifyTpl(notify_tpl)) return kInvalidParameter.raw();
  }
  auto record = std::make_unique<Record>();
  record->type = type;
  record->tpl = notify_tpl;
  // Without a notify flag the pointer is dropped, and Queue() ignores a record that has none.
  record->notify = (type & (uefi::kEvtNotifyWait | uefi::kEvtNotifySignal)) ? notify : nullptr;
  record->context = const_cast<void*>(context);
  if (group != nullptr) record->group = *group;
  if (type == kEvtSignalExitBootServices) record->group = kExitBootServicesGroup;
  if (type == kEvtSignalVirtualAddressChange) record->group = kVirtualAddressChangeGroup;
  record->serial = ++serial_;
  Record* raw = record.get();
  // The record's address is the event handle. The map owns the record, while order_ keeps plain
  // pointers in order of creation.
  records_[raw] = std::move(record);
  order_.push_back(raw);
  *event = raw;
  return 0;
}

uefi::Event Events::CreateOwned(uint32_t type, uefi::Tpl notify_tpl, uefi::EventNotify notify, void* context) {
  uefi::Event event = nullptr;
  if (Create(type, notify_tpl, notify, context, nullptr, &event) != 0) return nullptr;
  Get(event)->firmware_owned = true;
  return event;
}

uefi::EfiStatus Events::SetTimer(uefi::Event event, uefi::TimerDelay type, uint64_t trigger_time) {
  Record* record = Get(event);
  if (record == nullptr || !(record->type & uefi::kEvtTimer)) return kInvalidParameter.raw();
  // The service counts in units of 100 ns, so a trigger time of 100000 is 10 ms.
  const Nanoseconds trigger{trigger_time * kNanosecondsPer100};
  switch (type) {
    case uefi::TimerDelay::kCancel:
      record->timer_armed = false;
      return 0;
    case uefi::TimerDelay::kRelative:
      record->timer_armed = true;
      record->period = Nanoseconds{0};
      // A relative time of 0 becomes 1 ns, which puts the deadline after the present moment: the
      // timer fires when time next moves, not inside this call.
      record->deadline = firmware_.clock().now() + std::max(trigger, Nanoseconds{1});
      return 0;
    case uefi::TimerDelay::kPeriodic:
      record->timer_armed = true;
      record->period = trigger.count() == 0 ? kTick : trigger;
      record->deadline = firmware_.clock().now() + record->period;
      return 0;
  }
  return kInvalidParameter.raw();
}

Nanoseconds Events::NextTimerDeadline(bool* found) const {
  *found = false;
  Nanoseconds next{0};
  for (Record* record : order_) {
    if (!record->timer_armed) continue;
    if (!*found || record->deadline < next) next = record->deadline;
    *found = true;
  }
  return next;
}

void Events::FireTimersDue(Nanoseconds now) {
  std::vector<Record*> due;
  for (Record* record : order_) {
    if (record->timer_armed && record->deadline <= now) due.push_back(record);
  }
  // Ordered by deadline, and for equal deadlines by creation, so that runs are repeatable.
  std::sort(due.begin(), due.end(), [](Record* a, Record* b) {
    return a->deadline != b->deadline ? a->deadline < b->deadline : a->serial < b->serial;
  });
  for (Record* record : due) {
    if (record->period.count() != 0) {
      // A late periodic timer fires once and keeps its rhythm. With a period of 10, a deadline of
      // 10 and now at 35, missed is 2 and the next deadline 40.
      const auto missed = (now - record->deadline) / record->period;
      record->deadline += record->period * (missed + 1);
    } else {
      record->timer_armed = false;
    }
    // No notify function runs inside this loop, so none can close an event that due still points
    // to.
    SignalOne(*record);
  }
  // As after a timer interrupt: whatever is queued above the interrupted level runs now.
  DispatchAbove(tpl_);
}

uefi::EfiStatus Events::Signal(uefi::Event event) {
  Record* record = Get(event);
  if (record == nullptr) return kInvalidParameter.raw();
  if (record->group) {
    // The event belongs to its own group, so this signals it together with the others.
    SignalGroup(*record->group);
    return 0;
  }
  SignalOne(*record);
  DispatchAbove(tpl_);
  return 0;
}

uefi::EfiStatus Events::Check(uefi::Event event) {
  Record* record = Get(event);
  if (record == nullptr || (record->type & uefi::kEvtNotifySignal)) return kInvalidParameter.raw();
  if (!record->signaled && (record->type & uefi::kEvtNotifyWait)) {
    // The notify function may signal the event, as the console's wait events do. If its level is
    // not above the current one, it stays queued and the check reports not ready.
    Queue(*record);
    DispatchAbove(tpl_);
    // The record may have been closed by its own notify function.
    record = Get(event);
    if (record == nullptr) return base::kNotReady.raw();
  }
  if (!record->signaled) return base::kNotReady.raw();
  // A successful check consumes the signal, so the next one needs a new signal.
  record->signaled = false;
  return 0;
}

uefi::EfiStatus Events::Close(uefi::Event event) {
  auto found = records_.find(event);
  if (found == records_.end()) return kInvalidParameter.raw();
  Record* record = found->second.get();
  if (record->queued) {
    // A record left in the queue would be called by DispatchAbove() after it was freed.
    auto& queue = queued_[record->tpl];
    queue.erase(std::remove(queue.begin(), queue.end(), record), queue.end());
  }
  order_.erase(std::remove(order_.begin(), order_.end(), record), order_.end());
  firmware_.handles().ForgetEvent(event);
  records_.erase(found);
  return 0;
}

uefi::EfiStatus Events::Wait(uint64_t count, uefi::Event* events, uint64_t* index) {
  if (tpl_ != uefi::kTplApplication) return base::kUnsupported.raw();
  if (count == 0 || events == nullptr || index == nullptr) return kInvalidParameter.raw();
  const Nanoseconds started = firmware_.clock().now();
  for (;;) {
    for (uint64_t i = 0; i < count; ++i) {
      const uefi::EfiStatus status = Check(events[i]);
      // An error ends the wait as well, with index naming the event that caused it, such as one
      // with a signal-type notify.
      if (status != base::kNotReady.raw()) {
        *index = i;
        return status;
      }
    }
    // A periodic timer always offers another deadline, so without this limit a wait for something
    // else would never end.
    if (firmware_.clock().now() - started > wait_limit) {
      firmware_.Fault("WaitForEvent idled past the wait limit: nothing signals the events it waits for");
      *index = 0;
      return base::kTimeout.raw();
    }
    if (!firmware_.clock().AdvanceToNextDeadline()) {
      firmware_.Fault("WaitForEvent on events that nothing can signal: no timer and no scheduled action is left");
      *index = 0;
      return base::kTimeout.raw();
    }
  }
}

uefi::EfiStatus Events::Stall(uint64_t microseconds) {
  // Timers and actions that fall due during the stall run on the way, as far as the current level
  // lets them.
  firmware_.clock().Advance(std::chrono::microseconds(microseconds));
  return 0;
}

}  // namespace fake
