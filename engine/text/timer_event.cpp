#include "engine/text/timer_event.h"

#include "uefi/firmware.h"

namespace engine {

base::Result<uefi::Event> StartTimerEvent(uefi::EventNotify notify, void* context, uefi::TimerDelay type,
                                          uint64_t trigger_time, uefi::Tpl tpl) {
  const uint32_t event_type = uefi::kEvtTimer | (notify != nullptr ? uefi::kEvtNotifySignal : 0);
  uefi::Event event = nullptr;
  TRY(base::Check(uefi::ToStatus(uefi::Boot().CreateEvent(event_type, tpl, notify, context, &event))));
  const base::Status armed = uefi::ToStatus(uefi::Boot().SetTimer(event, type, trigger_time));
  if (armed.IsError()) {
    uefi::Boot().CloseEvent(event);
    return armed;
  }
  return event;
}

void EFIAPI SetFlagNotify(uefi::Event, void* context) { *static_cast<uint8_t*>(context) = 1; }

void CloseEventAndClear(uefi::Event& event) {
  if (event == nullptr) return;
  uefi::Boot().CloseEvent(event);
  event = nullptr;
}

}  // namespace engine
