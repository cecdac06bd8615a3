// PointerDeviceProtocol: the board's pointer device (the emulator's tablet on the reference board). The graphical
// setup cannot run without it. A table of 8-byte members after a revision word; the members that no caller uses
// are kept as reserved slots so that the offsets stay those the board publishes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// Button codes that GetButton reports; any other code means none of them.
namespace pointer_code {
inline constexpr uint32_t kRight = 1;
inline constexpr uint32_t kThird = 4;
inline constexpr uint32_t kLeft = 6;
inline constexpr uint32_t kWheelUp = 7;
inline constexpr uint32_t kWheelDown = 10;
}  // namespace pointer_code

struct PointerDevice {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("C7A7030C-C3D8-45EE-BED9-5D9E76762953");
  using Reserved = void (*)();

  uint64_t Revision;
  // Brings the next position and button reads up to date; called before every poll.
  uefi::EfiStatus(EFIAPI* Sync)(PointerDevice* self);
  // Confines the pointer to the rectangle (the whole screen at launch).
  uefi::EfiStatus(EFIAPI* SetBounds)(PointerDevice* self, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  // After a boot from setup has returned, and before one starts.
  uefi::EfiStatus(EFIAPI* ResumeAfterBoot)(PointerDevice* self);
  uefi::EfiStatus(EFIAPI* SuspendForBoot)(PointerDevice* self);
  Reserved Reserved5;
  uefi::EfiStatus(EFIAPI* GetPosition)(PointerDevice* self, int32_t* x, int32_t* y, int32_t* z);
  Reserved Reserved7;
  uefi::EfiStatus(EFIAPI* SetMode)(PointerDevice* self, uint32_t mode);
  uefi::EfiStatus(EFIAPI* GetButton)(PointerDevice* self, uint32_t* code);
  Reserved Reserved10;
  Reserved Reserved11;
  // When the GUI is released, and before a boot from setup.
  uefi::EfiStatus(EFIAPI* Release)(PointerDevice* self);
  Reserved Reserved13;
  Reserved Reserved14;
  Reserved Reserved15;
  // 2 while the GUI polls, 0 while a progress box runs its own timer.
  uefi::EfiStatus(EFIAPI* SetPolling)(PointerDevice* self, uint32_t value);
  Reserved Reserved17;
  Reserved Reserved18;
  // Non-zero while the device is busy; board-information refreshes wait then.
  uint8_t(EFIAPI* IsBusy)(PointerDevice* self);
  // Once at the end of every main-loop pass, with the GUI's pointer input as its context.
  void(EFIAPI* EndOfPass)(PointerDevice* self, void* context);
};
static_assert(offsetof(PointerDevice, GetPosition) == 48);
static_assert(offsetof(PointerDevice, GetButton) == 72);
static_assert(offsetof(PointerDevice, EndOfPass) == 160);
static_assert(sizeof(PointerDevice) == 168);

// Setup's mode of the device, at launch and after a boot from setup returned.
inline constexpr uint32_t kPointerSetupMode = 3;

}  // namespace protocols
