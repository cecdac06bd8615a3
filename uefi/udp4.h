// The UDP4 protocol: datagrams to and from one configured peer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/managed_network.h"
#include "uefi/network_types.h"
#include "uefi/service_binding.h"
#include "uefi/types.h"

namespace uefi {

inline constexpr Guid kUdp4ServiceBindingGuid = MakeGuid("83F01464-99BD-45E5-B383-AF6305D8E9E6");
using Udp4ServiceBinding = ServiceBindingOf<kUdp4ServiceBindingGuid>;

struct Udp4ConfigData {
  uint8_t AcceptBroadcast;
  uint8_t AcceptPromiscuous;
  uint8_t AcceptAnyPort;
  uint8_t AllowDuplicatePort;
  uint8_t TypeOfService;
  uint8_t TimeToLive;
  uint8_t DoNotFragment;
  uint32_t ReceiveTimeout;
  uint32_t TransmitTimeout;
  uint8_t UseDefaultAddress;
  Ipv4Address StationAddress;
  Ipv4Address SubnetMask;
  uint16_t StationPort;
  Ipv4Address RemoteAddress;
  uint16_t RemotePort;
};
static_assert(offsetof(Udp4ConfigData, ReceiveTimeout) == 8);
static_assert(offsetof(Udp4ConfigData, StationAddress) == 17);
static_assert(offsetof(Udp4ConfigData, StationPort) == 26);
static_assert(offsetof(Udp4ConfigData, RemoteAddress) == 28);
static_assert(offsetof(Udp4ConfigData, RemotePort) == 32);
static_assert(sizeof(Udp4ConfigData) == 36);

struct Udp4SessionData {
  Ipv4Address SourceAddress;
  uint16_t SourcePort;
  Ipv4Address DestinationAddress;
  uint16_t DestinationPort;
};
static_assert(sizeof(Udp4SessionData) == 12);

struct Udp4FragmentData {
  uint32_t FragmentLength;
  void* FragmentBuffer;
};

struct Udp4ReceiveData {
  Time TimeStamp;
  uefi::Event RecycleSignal;
  Udp4SessionData UdpSession;
  uint32_t DataLength;
  uint32_t FragmentCount;
  Udp4FragmentData FragmentTable[1];
};
static_assert(offsetof(Udp4ReceiveData, UdpSession) == 24);
static_assert(offsetof(Udp4ReceiveData, DataLength) == 36);
static_assert(offsetof(Udp4ReceiveData, FragmentTable) == 48);

struct Udp4TransmitData {
  Udp4SessionData* UdpSessionData;
  Ipv4Address* GatewayAddress;
  uint32_t DataLength;
  uint32_t FragmentCount;
  Udp4FragmentData FragmentTable[1];
};
static_assert(offsetof(Udp4TransmitData, DataLength) == 16);
static_assert(offsetof(Udp4TransmitData, FragmentTable) == 24);

struct Udp4CompletionToken {
  uefi::Event Event;
  EfiStatus Status;
  union {
    Udp4ReceiveData* RxData;
    Udp4TransmitData* TxData;
  } Packet;
};

struct Udp4 {
  static constexpr Guid kGuid = MakeGuid("3AD9DF29-4501-478D-B1F8-7F7FE70E50F3");

  EfiStatus(EFIAPI* GetModeData)(Udp4* self, Udp4ConfigData* config, void* ip4_mode, ManagedNetworkConfigData* mnp,
                                 SimpleNetworkMode* snp);
  EfiStatus(EFIAPI* Configure)(Udp4* self, const Udp4ConfigData* config);
  EfiStatus(EFIAPI* Groups)(Udp4* self, uint8_t join, Ipv4Address* group);
  EfiStatus(EFIAPI* Routes)(Udp4* self, uint8_t delete_route, Ipv4Address* subnet, Ipv4Address* mask,
                            Ipv4Address* gateway);
  EfiStatus(EFIAPI* Transmit)(Udp4* self, Udp4CompletionToken* token);
  EfiStatus(EFIAPI* Receive)(Udp4* self, Udp4CompletionToken* token);
  EfiStatus(EFIAPI* Cancel)(Udp4* self, Udp4CompletionToken* token);
  EfiStatus(EFIAPI* Poll)(Udp4* self);
};

}  // namespace uefi
