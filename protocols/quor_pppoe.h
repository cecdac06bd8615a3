// The update client's DSL link: a PPPoE session with PPP inside, whose addresses the DNS and HTTP clients then use.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// Filled by the caller, zeroed, with the account; the link completes the rest. The texts are ASCII and
// NUL-terminated, at most 40 characters. The link copies what it needs and wipes both texts here once it has.
struct PppoeConfigData {
  uint8_t* ServiceName;
  uint32_t ServiceNameLength;
  uint8_t* AcName;
  uint32_t AcNameLength;
  uint8_t* AcCookie;
  uint32_t AcCookieLength;
  uint32_t RetryCount;
  uint16_t CurrentPppProtocol;
  uint16_t LcpRequestLength;
  uint16_t Mru;
  uint8_t AccmOption;
  uint8_t MruOption;
  uint8_t LoginNameLength;
  uint8_t LoginPasswordLength;
  char LoginName[41];
  char LoginPassword[41];
  uint8_t IpcpPeerAddress[4];
  uint8_t PrimaryDnsAddress[4];
  uint8_t SecondaryDnsAddress[4];
};

// The link's context; its first two fields are the MNP service binding and the MNP child's protocol, which the
// caller may use to reset the child after a failed discovery.
struct PppoeService;

struct QuorPppoeProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("22F737C9-F55B-4DAF-AC4E-D75EB60FE65A");

  uefi::Handle AgentHandle;
  uefi::Handle ProtocolHandle;
  uefi::EfiStatus(EFIAPI* DeviceHandle)(QuorPppoeProtocol* self, uint64_t* count, uefi::Handle** handles);
  uefi::EfiStatus(EFIAPI* PppoeInit)(QuorPppoeProtocol* self, uefi::Handle controller, PppoeService** service,
                                     PppoeConfigData* config);
  uefi::EfiStatus(EFIAPI* Discovery)(QuorPppoeProtocol* self, PppoeService* service);
  uefi::EfiStatus(EFIAPI* Session)(QuorPppoeProtocol* self, PppoeService* service, uint8_t* own_address,
                                   uint8_t* dns_address);
  uefi::EfiStatus(EFIAPI* Stop)(QuorPppoeProtocol* self, PppoeService* service);
};

}  // namespace protocols
