// Outside protocols that the boot phase calls when a board installs them. Only the calls the engine makes are
// declared; what the members do beyond them is the board's business.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// The CMOS check at POST: byte 1 of the interface says that a check found a fault, byte 2 that the board asks for
// a decision; the member at offset 0x20 runs the check, the one at offset 8 asks the user (answer 1: enter setup).
struct CmosCheck {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("5B8A4F0E-2C71-4E36-9D4A-7C3E21B0F6A8");

  uint8_t reserved0;
  uint8_t fault_found;
  uint8_t decision_wanted;
  uint8_t reserved3[5];
  uefi::EfiStatus(EFIAPI* AskUser)(uint8_t* answer);
  void* reserved16[2];
  uefi::EfiStatus(EFIAPI* RunCheck)();
};
static_assert(__builtin_offsetof(CmosCheck, AskUser) == 8);
static_assert(__builtin_offsetof(CmosCheck, RunCheck) == 0x20);

// Whether the CMOS check's result needs the user: success when it does.
struct CmosDecision {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("E4D1C93A-7B62-4F05-8A19-3F6B0C2D5E71");

  uefi::EfiStatus(EFIAPI* Decide)(CmosCheck* check);
};

// A picture that a boot flow shows: member 1 gives it and its place, member 0 ends the flow.
struct BootFlowImage {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("9F3A0016-AE55-4288-829D-D22FD344C347");

  uefi::EfiStatus(EFIAPI* Finish)(BootFlowImage* self);
  uefi::EfiStatus(EFIAPI* GetImage)(BootFlowImage* self, uint64_t* x, uint64_t* y, void** image);
};

// Performs the boot itself when the pending boot flow hands booting to another driver.
struct BootHandoff {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("30CB7768-ECDE-445A-BAAC-665445095522");

  uefi::EfiStatus(EFIAPI* Boot)();
};

// Lets POST drivers ask for the hot keys seen so far, stop the engine's key polling and freeze drive security.
struct PostKeyQuery {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("42544F90-B0C2-42F2-884D-2769AE6599C5");

  uefi::EfiStatus(EFIAPI* QueryPostKeys)(uint8_t* setup_requested, uint32_t* pending_boot_flow);
  uefi::EfiStatus(EFIAPI* StopPostKeyTimer)();
  uefi::EfiStatus(EFIAPI* FreezeHddSecurity)();
};

}  // namespace protocols
