// The IP4 Config protocol: on a network controller, it says that the controller takes fixed IPv4 settings.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/network_types.h"
#include "uefi/types.h"

namespace uefi {

struct Ip4Config {
  static constexpr Guid kGuid = MakeGuid("3B95AA31-3793-434B-8667-C8070892E05E");

  EfiStatus(EFIAPI* Start)(Ip4Config* self, Event done, Event reconfigure);
  EfiStatus(EFIAPI* Stop)(Ip4Config* self);
  EfiStatus(EFIAPI* GetData)(Ip4Config* self, uint64_t* size, Ip4IpConfigData* data);
};

}  // namespace uefi
