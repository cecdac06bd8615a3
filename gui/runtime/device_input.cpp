#include "gui/runtime/device_input.h"

#include <cstring>

#include "uefi/firmware.h"

namespace gui {

ConsoleKeys::ConsoleKeys() {
  const uefi::Handle console = uefi::Fw().system ? uefi::Fw().system->ConsoleInHandle : nullptr;
  if (console == nullptr) return;
  if (auto key_code = uefi::HandleProtocol<protocols::KeyCode>(console)) {
    key_code_ = key_code.value();
  } else if (auto input_ex = uefi::HandleProtocol<uefi::SimpleTextInputEx>(console)) {
    input_ex_ = input_ex.value();
  }
}

base::Status ConsoleKeys::ReadKey(KeyRecord& key) {
  if (key_code_ != nullptr) {
    protocols::KeyRecord record{};
    const uefi::EfiStatus status = key_code_->ReadKey(key_code_, &record);
    if (status != 0) return uefi::ToStatus(status);
    static_assert(sizeof record == sizeof key);
    std::memcpy(&key, &record, sizeof key);
    return base::kSuccess;
  }
  if (input_ex_ != nullptr) {
    uefi::KeyData data{};
    const uefi::EfiStatus status = input_ex_->ReadKeyStrokeEx(input_ex_, &data);
    if (status != 0) return uefi::ToStatus(status);
    key = KeyRecord{};
    key.scan_code = data.Key.ScanCode;
    key.unicode_char = data.Key.UnicodeChar;
    key.shift_state = data.KeyState.KeyShiftState;
    key.toggle_state = data.KeyState.KeyToggleState;
    return base::kSuccess;
  }
  return base::kNotReady;
}

DevicePointer::DevicePointer(protocols::PointerDevice* device) : device_(device) {
  if (device_ && device_->Sync) device_->Sync(device_);
}

base::Status DevicePointer::ReadState(PointerState& state) {
  if (device_ == nullptr) return base::kNotReady;
  if (device_->Sync) device_->Sync(device_);
  int32_t x = 0, y = 0, z = 0;
  uint32_t code = 0;
  if (device_->GetPosition(device_, &x, &y, &z) != 0) return base::kDeviceError;
  if (device_->GetButton(device_, &code) != 0) code = 0;
  if (x == last_x_ && y == last_y_ && code == last_code_) return base::kNotReady;
  last_x_ = x, last_y_ = y, last_code_ = code;
  state = PointerState{};
  state.x = x;
  state.y = y;
  if (filter_ && filter_->Owns(x, y)) return base::kSuccess;  // the position only
  state.left = code == protocols::pointer_code::kLeft;
  state.right = code == protocols::pointer_code::kRight;
  state.third = code == protocols::pointer_code::kThird;
  state.up_event = code == protocols::pointer_code::kWheelUp;
  state.down_event = code == protocols::pointer_code::kWheelDown;
  return base::kSuccess;
}

void DevicePointer::EndOfPass() {
  if (device_ && device_->EndOfPass) device_->EndOfPass(device_, this);
}

}  // namespace gui
