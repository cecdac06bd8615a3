// Timer events of the text-mode screens, over the boot services.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "uefi/system_table.h"
#include "uefi/types.h"

namespace engine {

// Creates a timer event, with notify when one is given, and arms it for trigger_time (100 ns units). When SetTimer
// fails the event is closed again and its status returned.
base::Result<uefi::Event> StartTimerEvent(uefi::EventNotify notify, void* context, uefi::TimerDelay type,
                                          uint64_t trigger_time, uefi::Tpl tpl);

// A notify function for a byte that a loop polls: the uint8_t that context points to becomes 1 when the event fires.
void EFIAPI SetFlagNotify(uefi::Event event, void* context);

// Closes the event, if there is one, and forgets it.
void CloseEventAndClear(uefi::Event& event);

}  // namespace engine
