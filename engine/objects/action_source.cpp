#include "engine/objects/action_source.h"

#include <new>

#include "engine/objects/key_wait.h"
#include "engine/text/timer_event.h"
#include "uefi/firmware.h"

namespace engine {

uint32_t ActionSource::live_count_ = 0;

base::Result<std::unique_ptr<ActionSource>> ActionSource::Create() {
  std::unique_ptr<ActionSource> source(new (std::nothrow) ActionSource());
  if (source == nullptr) return base::kOutOfResources;
  ++live_count_;
  base::Result<uefi::Event> timer =
      StartTimerEvent(OnTick, source.get(), uefi::TimerDelay::kPeriodic, kActionTickPeriod100ns, uefi::kTplCallback);
  if (timer.ok()) source->timer_ = *timer;
  return source;
}

ActionSource::~ActionSource() {
  CloseEventAndClear(timer_);
  --live_count_;
}

void EFIAPI ActionSource::OnTick(uefi::Event, void* context) {
  ActionSource& source = *static_cast<ActionSource*>(context);
  source.ticks_ = source.ticks_ + 1;
}

// The notification may run between reading the count and resetting it; with it held off, no tick is lost. The
// level is raised to the highest so that this also holds when a loop runs inside a notification.
uint32_t ActionSource::TakeTicks() {
  const uefi::Tpl old = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
  const uint32_t count = ticks_;
  ticks_ = 0;
  uefi::Boot().RestoreTPL(old);
  return count;
}

base::Result<void> ActionSource::GetAction() {
  if (has_pending()) return {};
  if (const uint32_t count = TakeTicks(); count != 0) {
    pending_ = TimerTicks{count};
    return {};
  }
  base::Result<KeyRecord> key = WaitKeyTimed();
  if (!key.ok()) return base::kUnsupported;
  pending_ = *key;
  return {};
}

}  // namespace engine
