// Firmware Volume 2: reading files and sections of a firmware volume.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

// Section types.
namespace section {
inline constexpr uint8_t kCompression = 0x01;
inline constexpr uint8_t kGuidDefined = 0x02;
inline constexpr uint8_t kPe32 = 0x10;
inline constexpr uint8_t kRaw = 0x19;
inline constexpr uint8_t kUserInterface = 0x15;
inline constexpr uint8_t kFirmwareVolumeImage = 0x17;
inline constexpr uint8_t kFreeformSubtypeGuid = 0x18;
inline constexpr uint8_t kDxeDependency = 0x13;
}  // namespace section

// File types.
namespace fv_file {
inline constexpr uint8_t kRaw = 0x01;
inline constexpr uint8_t kFreeform = 0x02;
inline constexpr uint8_t kDriver = 0x07;
inline constexpr uint8_t kApplication = 0x09;
inline constexpr uint8_t kFirmwareVolumeImage = 0x0B;
}  // namespace fv_file

struct FirmwareVolume2 {
  static constexpr Guid kGuid = MakeGuid("220E73B6-6BDB-4413-8405-B974B108619A");

  EfiStatus(EFIAPI* GetVolumeAttributes)(const FirmwareVolume2* self, uint64_t* attributes);
  EfiStatus(EFIAPI* SetVolumeAttributes)(const FirmwareVolume2* self, uint64_t* attributes);
  EfiStatus(EFIAPI* ReadFile)(const FirmwareVolume2* self, const Guid* name, void** buffer, uint64_t* buffer_size,
                              uint8_t* found_type, uint32_t* file_attributes, uint32_t* authentication_status);
  EfiStatus(EFIAPI* ReadSection)(const FirmwareVolume2* self, const Guid* name, uint8_t section_type,
                                 uint64_t section_instance, void** buffer, uint64_t* buffer_size,
                                 uint32_t* authentication_status);
  EfiStatus(EFIAPI* WriteFile)(const FirmwareVolume2* self, uint32_t number_of_files, uint32_t write_policy,
                               void* file_data);
  EfiStatus(EFIAPI* GetNextFile)(const FirmwareVolume2* self, void* key, uint8_t* file_type, Guid* name_guid,
                                 uint32_t* attributes, uint64_t* size);
  uint32_t KeySize;
  Handle ParentHandle;
  EfiStatus(EFIAPI* GetInfo)(const FirmwareVolume2* self, const Guid* information_type, uint64_t* buffer_size,
                             void* buffer);
  EfiStatus(EFIAPI* SetInfo)(const FirmwareVolume2* self, const Guid* information_type, uint64_t buffer_size,
                             const void* buffer);
};

}  // namespace uefi
