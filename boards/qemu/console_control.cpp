/*
 * Keeps one static device that records which mode owns the screen, and passes password locking on
 * to InputLock. Callers reach it through the published protocol, and the mode functions get from
 * the protocol pointer back to the device around it. The recorded mode changes only once a switch
 * has gone through, and Install starts it again at text.
 */
#include "boards/qemu/console_control.h"

#include "boards/qemu/debug_log.h"
#include "boards/qemu/input_lock.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/text_console.h"

namespace board {
namespace {

using protocols::ScreenMode;

struct Device {
  // Must stay the first member: GetMode and SetMode cast the protocol pointer straight to Device.
  protocols::ConsoleControl protocol;
  uefi::Handle handle;
  ScreenMode mode;
};

uefi::EfiStatus EFIAPI GetMode(protocols::ConsoleControl* self, ScreenMode* mode, uint8_t* graphics_present,
                               uint8_t* input_locked) {
  Device& device = *reinterpret_cast<Device*>(self);
  if (mode != nullptr) *mode = device.mode;
  if (graphics_present != nullptr) *graphics_present = uefi::LocateProtocol<uefi::GraphicsOutput>().ok() ? 1 : 0;
  if (input_locked != nullptr) *input_locked = InputLock::locked() ? 1 : 0;
  return 0;
}

uefi::EfiStatus EFIAPI SetMode(protocols::ConsoleControl* self, ScreenMode mode) {
  Device& device = *reinterpret_cast<Device*>(self);
  if (mode != ScreenMode::kText && mode != ScreenMode::kGraphics) return base::kInvalidParameter.raw();
  // Without this, asking for text while in text would clear the screen again.
  if (mode == device.mode) return 0;
  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  if (mode == ScreenMode::kGraphics) {
    // Tested before anything is touched, so a refused switch leaves both cursor and mode as they
    // were.
    if (uefi::LocateProtocol<uefi::GraphicsOutput>().status() != base::kSuccess) return base::kUnsupported.raw();
    if (out != nullptr) out->EnableCursor(out, 0);
  } else if (out != nullptr) {
    out->ClearScreen(out);
  }
  device.mode = mode;
  LogLine("board").Text(mode == ScreenMode::kText ? "console control: text" : "console control: graphics");
  return 0;
}

uefi::EfiStatus EFIAPI LockStdIn(protocols::ConsoleControl* self, const char16_t* password) {
  const base::Result<void> locked = InputLock::Lock(password);
  if (locked) LogLine("board").Text("console control: input locked");
  return locked.status().raw();
}

Device device = {{GetMode, SetMode, LockStdIn}, nullptr, ScreenMode::kText};

}  // namespace

base::Result<void> ConsoleControlDevice::Install() {
  device.mode = ScreenMode::kText;
  const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(
      &device.handle, &protocols::ConsoleControl::kGuid, uefi::InterfaceType::kNative, &device.protocol);
  return status == 0 ? base::Result<void>() : base::Result<void>(uefi::ToStatus(status));
}

void ConsoleControlDevice::Uninstall() {
  // Comes before the handle test, so the lock is let go even when the protocol was never
  // installed.
  InputLock::Release();
  if (device.handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(device.handle, &protocols::ConsoleControl::kGuid, &device.protocol);
  device.handle = nullptr;
}

}  // namespace board
