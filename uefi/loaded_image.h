// Loaded Image.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/system_table.h"
#include "uefi/types.h"

namespace uefi {

struct LoadedImage {
  static constexpr Guid kGuid = MakeGuid("5B1B31A1-9562-11D2-8E3F-00A0C969723B");

  uint32_t Revision;
  Handle ParentHandle;
  SystemTable* SystemTable;
  Handle DeviceHandle;
  DevicePathNode* FilePath;
  void* Reserved;
  uint32_t LoadOptionsSize;
  void* LoadOptions;
  void* ImageBase;
  uint64_t ImageSize;
  MemoryType ImageCodeType;
  MemoryType ImageDataType;
  EfiStatus(EFIAPI* Unload)(Handle image);
};

}  // namespace uefi
