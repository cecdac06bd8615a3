// The ACPI Table protocol: installs a table into the platform's ACPI tables and takes it out again by its key.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct AcpiTable {
  static constexpr Guid kGuid = MakeGuid("FFE06BDD-6107-46A6-7BB2-5A9C7EC5275C");

  // The table is copied; the caller keeps its buffer.
  EfiStatus(EFIAPI* InstallAcpiTable)(const AcpiTable* self, const void* table, uint64_t size, uint64_t* key);
  EfiStatus(EFIAPI* UninstallAcpiTable)(const AcpiTable* self, uint64_t key);
};

}  // namespace uefi
