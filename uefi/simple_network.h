// The Simple Network protocol: a network controller's frames, sent and received one at a time. The network stack
// above it (Managed Network and up) reaches the wire only through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/network_types.h"
#include "uefi/types.h"

namespace uefi {

struct SimpleNetwork {
  static constexpr Guid kGuid = MakeGuid("A19832B9-AC25-11D3-9A2D-0090273FC14D");

  uint64_t Revision;
  EfiStatus(EFIAPI* Start)(SimpleNetwork* self);
  EfiStatus(EFIAPI* Stop)(SimpleNetwork* self);
  EfiStatus(EFIAPI* Initialize)(SimpleNetwork* self, uint64_t extra_rx_buffer, uint64_t extra_tx_buffer);
  EfiStatus(EFIAPI* Reset)(SimpleNetwork* self, uint8_t extended_verification);
  EfiStatus(EFIAPI* Shutdown)(SimpleNetwork* self);
  EfiStatus(EFIAPI* ReceiveFilters)(SimpleNetwork* self, uint32_t enable, uint32_t disable, uint8_t reset_filter,
                                    uint64_t filter_count, MacAddress* filters);
  EfiStatus(EFIAPI* StationAddress)(SimpleNetwork* self, uint8_t reset, MacAddress* address);
  EfiStatus(EFIAPI* Statistics)(SimpleNetwork* self, uint8_t reset, uint64_t* size, void* table);
  EfiStatus(EFIAPI* MCastIpToMac)(SimpleNetwork* self, uint8_t ipv6, IpAddress* ip, MacAddress* mac);
  EfiStatus(EFIAPI* NvData)(SimpleNetwork* self, uint8_t read, uint64_t offset, uint64_t size, void* buffer);
  // Reports the interrupt bits and hands back one transmit buffer that the controller is done with.
  EfiStatus(EFIAPI* GetStatus)(SimpleNetwork* self, uint32_t* interrupt_status, void** tx_buffer);
  // With header_size 0 the buffer holds the whole frame; otherwise the controller writes the media header from
  // the addresses and the protocol.
  EfiStatus(EFIAPI* Transmit)(SimpleNetwork* self, uint64_t header_size, uint64_t buffer_size, void* buffer,
                              MacAddress* source, MacAddress* destination, uint16_t* protocol);
  EfiStatus(EFIAPI* Receive)(SimpleNetwork* self, uint64_t* header_size, uint64_t* buffer_size, void* buffer,
                             MacAddress* source, MacAddress* destination, uint16_t* protocol);
  Event WaitForPacket;
  SimpleNetworkMode* Mode;
};
static_assert(offsetof(SimpleNetwork, GetStatus) == 88);
static_assert(offsetof(SimpleNetwork, Mode) == 120);

inline constexpr uint32_t kSimpleNetworkReceiveInterrupt = 0x01;
inline constexpr uint32_t kSimpleNetworkTransmitInterrupt = 0x02;

}  // namespace uefi
