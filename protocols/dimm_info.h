// DimmInfoProtocol: what sits in a memory slot. The member takes no interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct DimmModuleRecord {
  static constexpr size_t kNameLength = 52;
  char16_t name[kNameLength];  // the module's name, terminated unless it fills the field
  uint64_t size_mb;
  uint64_t speed_mhz;
};
static_assert(offsetof(DimmModuleRecord, size_mb) == 104);
static_assert(sizeof(DimmModuleRecord) == 120);

struct DimmInfoProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("2B1A35EE-E799-40B4-A7BB-B3EA3535D1C7");

  // EFI_NOT_FOUND for an empty slot, EFI_INVALID_PARAMETER for a slot the board does not have.
  uefi::EfiStatus(EFIAPI* GetModule)(uint64_t slot, DimmModuleRecord* record);
};
static_assert(sizeof(DimmInfoProtocol) == 8);

}  // namespace protocols
