// The update client's name lookup: type-A queries to one DNS server over UDP.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/network_types.h"
#include "uefi/types.h"

namespace protocols {

// What DnsInit returns. It holds the addresses taken from the shared ones at that moment, which a caller that
// does not share them may set before DnsConnect; the rest of the context is the client's.
struct DnsContext {
  uint8_t StationAddress[4];
  uint8_t ServerAddress[4];
  uint8_t SubnetMask[4];
};

struct QuorDnsProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("523E5D4F-0EEA-44E3-9513-D15B92D20F96");

  uefi::Handle AgentHandle;
  uefi::Handle ProtocolHandle;
  uefi::EfiStatus(EFIAPI* DnsDeviceHandle)(QuorDnsProtocol* self, uint64_t* count, uefi::Handle** handles);
  // Takes the server and station from the shared addresses (see net/update_client.h).
  uefi::EfiStatus(EFIAPI* DnsInit)(QuorDnsProtocol* self, DnsContext** context, const uint8_t* subnet_mask);
  uefi::EfiStatus(EFIAPI* DnsConnect)(QuorDnsProtocol* self, uefi::Handle controller,
                                      const uefi::Ip4IpConfigData* routes, DnsContext* context);
  // On success the address is in the shared remote address for the HTTP client.
  uefi::EfiStatus(EFIAPI* GetIpByName)(QuorDnsProtocol* self, DnsContext* context, const char* host);
  uefi::EfiStatus(EFIAPI* GetIdxIpByName)(QuorDnsProtocol* self, DnsContext* context);
};

}  // namespace protocols
