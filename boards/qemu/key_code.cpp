#include "boards/qemu/key_code.h"

#include <cstring>

#include "protocols/key_code.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace board {
namespace {

constexpr size_t kTyped = 16;

struct Device {
  protocols::KeyCode protocol;
  char16_t typed[kTyped];
  size_t typed_start;
  size_t typed_count;
  uefi::Handle handle;
  uefi::SimpleTextInputEx* input_ex;
  uefi::SimpleTextInput* input;
};

Device device = {};

uefi::EfiStatus EFIAPI Reset(protocols::KeyCode* self, uint8_t extended_verification) {
  Device& d = *reinterpret_cast<Device*>(self);
  if (d.input_ex != nullptr) return d.input_ex->Reset(d.input_ex, extended_verification);
  return d.input->Reset(d.input, extended_verification);
}

uefi::EfiStatus EFIAPI ReadKey(protocols::KeyCode* self, protocols::KeyRecord* record) {
  if (record == nullptr) return base::kInvalidParameter.raw();
  Device& d = *reinterpret_cast<Device*>(self);
  protocols::KeyRecord read = {};
  if (d.typed_count != 0) {
    read.UnicodeChar = d.typed[d.typed_start];
    d.typed_start = (d.typed_start + 1) % kTyped;
    --d.typed_count;
  } else if (d.input_ex != nullptr) {
    uefi::KeyData key = {};
    const uefi::EfiStatus status = d.input_ex->ReadKeyStrokeEx(d.input_ex, &key);
    if (status != 0) return status;
    read.ScanCode = key.Key.ScanCode;
    read.UnicodeChar = key.Key.UnicodeChar;
    read.KeyShiftState = key.KeyState.KeyShiftState;
    read.KeyToggleState = key.KeyState.KeyToggleState;
  } else {
    uefi::InputKey key = {};
    const uefi::EfiStatus status = d.input->ReadKeyStroke(d.input, &key);
    if (status != 0) return status;
    read.ScanCode = key.ScanCode;
    read.UnicodeChar = key.UnicodeChar;
  }
  std::memcpy(record, &read, sizeof read);
  return 0;
}

}  // namespace

base::Result<void> KeyCodeDevice::Install() {
  const uefi::SystemTable& system = *uefi::Fw().system;
  if (system.ConsoleInHandle == nullptr || system.ConIn == nullptr) return base::kNotFound;
  device = {};
  device.protocol.Reset = Reset;
  device.protocol.ReadKey = ReadKey;
  if (auto ex = uefi::HandleProtocol<uefi::SimpleTextInputEx>(system.ConsoleInHandle)) {
    device.input_ex = *ex;
    device.protocol.WaitForKey = device.input_ex->WaitForKeyEx;
  } else {
    device.input = system.ConIn;
    device.protocol.WaitForKey = device.input->WaitForKey;
  }
  uefi::Handle handle = system.ConsoleInHandle;
  const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(&handle, &protocols::KeyCode::kGuid,
                                                                       uefi::InterfaceType::kNative, &device.protocol);
  if (status != 0) return uefi::ToStatus(status);
  device.handle = handle;
  return {};
}

void KeyCodeDevice::Type(char16_t c) {
  if (device.handle == nullptr || device.typed_count == kTyped) return;  // nobody reads the keys: dropped
  device.typed[(device.typed_start + device.typed_count) % kTyped] = c;
  ++device.typed_count;
}

void KeyCodeDevice::Uninstall() {
  if (device.handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(device.handle, &protocols::KeyCode::kGuid, &device.protocol);
  device.handle = nullptr;
}

}  // namespace board
