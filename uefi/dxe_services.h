// The DXE services table of the platform initialisation interfaces, found in the configuration table. Only the
// dispatcher's services are declared with their arguments; the memory and I/O space services keep their slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct DxeServices {
  static constexpr Guid kGuid = MakeGuid("05AD34BA-6F02-4214-952E-4DA0398E2BB9");

  TableHeader Hdr;
  void* AddMemorySpace;
  void* AllocateMemorySpace;
  void* FreeMemorySpace;
  void* RemoveMemorySpace;
  void* GetMemorySpaceDescriptor;
  void* SetMemorySpaceAttributes;
  void* GetMemorySpaceMap;
  void* AddIoSpace;
  void* AllocateIoSpace;
  void* FreeIoSpace;
  void* RemoveIoSpace;
  void* GetIoSpaceDescriptor;
  void* GetIoSpaceMap;
  // Loads and starts every driver whose dependencies are met; EFI_NOT_FOUND when none was.
  EfiStatus(EFIAPI* Dispatch)();
  EfiStatus(EFIAPI* Schedule)(Handle firmware_volume, const Guid* file_name);
  EfiStatus(EFIAPI* Trust)(Handle firmware_volume, const Guid* file_name);
  // Makes a volume in memory known to the dispatcher; the memory must stay as it is from then on.
  EfiStatus(EFIAPI* ProcessFirmwareVolume)(const void* header, uint64_t size, Handle* volume_handle);
  void* SetMemorySpaceCapabilities;
};
static_assert(offsetof(DxeServices, Dispatch) == 128);
static_assert(offsetof(DxeServices, ProcessFirmwareVolume) == 152);
static_assert(sizeof(DxeServices) == 168);

}  // namespace uefi
