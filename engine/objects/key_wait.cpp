#include "engine/objects/key_wait.h"

#include <cstring>

#include "engine/text/timer_event.h"
#include "protocols/key_code.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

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

// The key-code input when the console input has it, else Simple Text Input Ex, which offers the same two services.
class KeySource {
 public:
  static base::Result<KeySource> Find(uefi::Handle console_in) {
    if (base::Result<protocols::KeyCode*> codes = uefi::HandleProtocol<protocols::KeyCode>(console_in); codes.ok()) {
      return KeySource(*codes, nullptr);
    }
    base::Result<uefi::SimpleTextInputEx*> ex = uefi::HandleProtocol<uefi::SimpleTextInputEx>(console_in);
    if (!ex.ok()) return ex.status();
    return KeySource(nullptr, *ex);
  }

  uefi::Event event() const { return codes_ != nullptr ? codes_->WaitForKey : ex_->WaitForKeyEx; }

  bool Read(protocols::KeyRecord& record) const {
    record = {};
    if (codes_ != nullptr) return codes_->ReadKey(codes_, &record) == 0;
    uefi::KeyData data{};
    if (ex_->ReadKeyStrokeEx(ex_, &data) != 0) return false;
    record.ScanCode = data.Key.ScanCode;
    record.UnicodeChar = data.Key.UnicodeChar;
    record.KeyShiftState = data.KeyState.KeyShiftState;
    record.KeyToggleState = data.KeyState.KeyToggleState;
    return true;
  }

 private:
  KeySource(protocols::KeyCode* codes, uefi::SimpleTextInputEx* ex) : codes_(codes), ex_(ex) {}
  protocols::KeyCode* codes_;
  uefi::SimpleTextInputEx* ex_;
};

}  // namespace

base::Result<KeyRecord> WaitKeyTimed() {
  const uefi::SystemTable& system = *uefi::Fw().system;
  const KeySource input = TRY(KeySource::Find(system.ConsoleInHandle));

  uefi::Event timer =
      TRY(StartTimerEvent(nullptr, nullptr, uefi::TimerDelay::kRelative, kKeyWaitLimit100ns, uefi::kTplCallback));
  const bool key_came = WaitForKeyOrTimer(input.event(), timer);
  CloseEventAndClear(timer);
  if (!key_came) return base::kNotReady;

  protocols::KeyRecord first = {};
  if (!input.Read(first)) return base::kNotReady;
  if (IsStateOnly(first)) return base::kNotReady;

  protocols::KeyRecord dropped = {};
  while (input.Read(dropped) && !IsStateOnly(dropped)) {
  }

  KeyRecord key;
  static_assert(sizeof key == sizeof first);
  std::memcpy(&key, &first, sizeof key);
  return key;
}

}  // namespace engine
