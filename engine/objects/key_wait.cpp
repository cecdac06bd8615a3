#include "engine/objects/key_wait.h"

#include <cstring>

#include "engine/text/timer_event.h"
#include "protocols/key_code.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

constexpr uint64_t kPollStallMicroseconds = 1000;

uefi::Tpl CurrentTpl() {
  const uefi::Tpl current = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
  uefi::Boot().RestoreTPL(current);
  return current;
}

bool IsStateOnly(const protocols::KeyRecord& record) {
  return (record.KeyToggleState & protocols::kKeyRecordStateOnly) != 0 && record.ScanCode == 0 &&
         record.UnicodeChar == 0;
}

// True when the key event was signalled first, false when the timer was.
bool WaitForKeyOrTimer(uefi::Event key, uefi::Event timer) {
  if (CurrentTpl() == uefi::kTplApplication) {
    uefi::Event events[] = {key, timer};
    uint64_t index = 1;
    if (uefi::Boot().WaitForEvent(2, events, &index) != 0) return false;
    return index == 0;
  }
  for (;;) {
    if (uefi::Boot().CheckEvent(key) == 0) return true;
    if (uefi::Boot().CheckEvent(timer) == 0) return false;
    uefi::Boot().Stall(kPollStallMicroseconds);
  }
}

}  // namespace

base::Result<KeyRecord> WaitKeyTimed() {
  const uefi::SystemTable& system = *uefi::Fw().system;
  protocols::KeyCode* input = TRY(uefi::HandleProtocol<protocols::KeyCode>(system.ConsoleInHandle));

  uefi::Event timer =
      TRY(StartTimerEvent(nullptr, nullptr, uefi::TimerDelay::kRelative, kKeyWaitLimit100ns, uefi::kTplCallback));
  const bool key_came = WaitForKeyOrTimer(input->WaitForKey, timer);
  CloseEventAndClear(timer);
  if (!key_came) return base::kNotReady;

  protocols::KeyRecord first = {};
  const base::Status read = uefi::ToStatus(input->ReadKey(input, &first));
  if (read.IsError()) return read;
  if (IsStateOnly(first)) return base::kNotReady;

  protocols::KeyRecord dropped = {};
  while (input->ReadKey(input, &dropped) == 0 && !IsStateOnly(dropped)) {
  }

  KeyRecord key;
  static_assert(sizeof key == sizeof first);
  std::memcpy(&key, &first, sizeof key);
  return key;
}

}  // namespace engine
