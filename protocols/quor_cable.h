// The update client's wired link: a DHCP lease on a network controller.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/network_types.h"
#include "uefi/types.h"

namespace protocols {

struct QuorCableProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("AD5308BB-8507-4A42-A917-45370EDBCFFB");

  uefi::Handle AgentHandle;  // the driver's image handle, the agent of every open
  // The controllers with a DHCP4 service; the array is pool memory that the caller frees.
  uefi::EfiStatus(EFIAPI* DeviceHandle)(QuorCableProtocol* self, uint64_t* count, uefi::Handle** handles);
  // Obtains a lease and fills the record with the address, the mask and one default route (pool memory that the
  // caller keeps).
  uefi::EfiStatus(EFIAPI* Start)(QuorCableProtocol* self, uefi::Handle controller, uefi::Ip4IpConfigData* config);
  uefi::EfiStatus(EFIAPI* Stop)(QuorCableProtocol* self);
};

}  // namespace protocols
