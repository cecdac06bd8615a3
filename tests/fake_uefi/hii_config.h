// HII Config Routing over configuration strings ("GUID=...&NAME=...&PATH=...&OFFSET=...&WIDTH=...&VALUE=...").
// Requests go to the HII Config Access protocol on the handle whose device path the PATH element names; block
// conversions follow the real rules (a VALUE is a number: its last two digits are the block's first byte).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/hii.h"
#include "uefi/hii_config_access.h"

namespace fake {

class Firmware;

class HiiConfigRoutingService {
 public:
  explicit HiiConfigRoutingService(Firmware& firmware);
  HiiConfigRoutingService(const HiiConfigRoutingService&) = delete;
  HiiConfigRoutingService& operator=(const HiiConfigRoutingService&) = delete;

  uefi::HiiConfigRouting* protocol() { return &port_.protocol; }

  // The services.
  uefi::EfiStatus ExtractConfig(const char16_t* request, char16_t** progress, char16_t** results);
  uefi::EfiStatus ExportConfig(char16_t** results);
  uefi::EfiStatus RouteConfig(const char16_t* configuration, char16_t** progress);
  uefi::EfiStatus BlockToConfig(const char16_t* request, const uint8_t* block, uint64_t block_size, char16_t** config,
                                char16_t** progress);
  uefi::EfiStatus ConfigToBlock(const char16_t* response, uint8_t* block, uint64_t* block_size, char16_t** progress);

  struct Port {
    uefi::HiiConfigRouting protocol;
    HiiConfigRoutingService* owner;
  };

 private:
  const uefi::HiiConfigAccess* Target(std::u16string_view config);
  char16_t* PoolCopy(std::u16string_view text);

  Firmware& firmware_;
  Port port_;
};

// The header of a configuration string for a GUID, a name and a device path, as firmware writes it.
std::u16string ConfigHeader(const uefi::Guid& guid, std::u16string_view name, const uefi::DevicePathNode* path);

}  // namespace fake
