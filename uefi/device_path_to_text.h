// Device Path To Text: a device path or one node as display text, in pool memory that the caller frees.
#pragma once

#include "uefi/device_path.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct DevicePathToText {
  static constexpr Guid kGuid = MakeGuid("8B843E20-8132-4852-90CC-551A4E4A7F1C");

  char16_t*(EFIAPI* ConvertDeviceNodeToText)(const DevicePathNode* node, uint8_t display_only, uint8_t allow_shortcuts);
  char16_t*(EFIAPI* ConvertDevicePathToText)(const DevicePathNode* path, uint8_t display_only, uint8_t allow_shortcuts);
};

}  // namespace uefi
