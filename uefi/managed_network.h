// The Managed Network protocol: raw frames of one EtherType (or all) sent and received on a controller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/network_types.h"
#include "uefi/service_binding.h"
#include "uefi/types.h"

namespace uefi {

inline constexpr Guid kManagedNetworkServiceBindingGuid = MakeGuid("F36FF770-A7E1-42CF-9ED2-56F0F271F44C");
using ManagedNetworkServiceBinding = ServiceBindingOf<kManagedNetworkServiceBindingGuid>;

struct ManagedNetworkConfigData {
  uint32_t ReceivedQueueTimeoutValue;
  uint32_t TransmitQueueTimeoutValue;
  uint16_t ProtocolTypeFilter;  // 0: every EtherType
  uint8_t EnableUnicastReceive;
  uint8_t EnableMulticastReceive;
  uint8_t EnableBroadcastReceive;
  uint8_t EnablePromiscuousReceive;
  uint8_t FlushQueuesOnReset;
  uint8_t EnableReceiveTimestamps;
  uint8_t DisableBackgroundPolling;
};
static_assert(sizeof(ManagedNetworkConfigData) == 20);

struct ManagedNetworkReceiveData {
  Time Timestamp;
  Event RecycleEvent;
  uint32_t PacketLength;  // media header and data
  uint32_t HeaderLength;
  uint32_t AddressLength;
  uint32_t DataLength;
  uint8_t BroadcastFlag;
  uint8_t MulticastFlag;
  uint8_t PromiscuousFlag;
  uint16_t ProtocolType;
  void* DestinationAddress;
  void* SourceAddress;
  void* MediaHeader;  // the start of the frame
  void* PacketData;
};
static_assert(offsetof(ManagedNetworkReceiveData, PacketLength) == 24);
static_assert(offsetof(ManagedNetworkReceiveData, ProtocolType) == 44);
static_assert(offsetof(ManagedNetworkReceiveData, MediaHeader) == 64);
static_assert(sizeof(ManagedNetworkReceiveData) == 80);

struct ManagedNetworkFragmentData {
  uint32_t FragmentLength;
  void* FragmentBuffer;
};
static_assert(sizeof(ManagedNetworkFragmentData) == 16);

struct ManagedNetworkTransmitData {
  MacAddress* DestinationAddress;  // null: the fragments carry the media header
  MacAddress* SourceAddress;
  uint16_t ProtocolType;
  uint32_t DataLength;  // without the media header
  uint16_t HeaderLength;
  uint16_t FragmentCount;
  ManagedNetworkFragmentData FragmentTable[1];
};
static_assert(offsetof(ManagedNetworkTransmitData, DataLength) == 20);
static_assert(offsetof(ManagedNetworkTransmitData, FragmentTable) == 32);

struct ManagedNetworkCompletionToken {
  uefi::Event Event;
  EfiStatus Status;
  union {
    ManagedNetworkReceiveData* RxData;
    ManagedNetworkTransmitData* TxData;
  } Packet;
};
static_assert(sizeof(ManagedNetworkCompletionToken) == 24);

struct ManagedNetwork {
  static constexpr Guid kGuid = MakeGuid("7AB33A91-ACE5-4326-B572-E7EE33D39F16");

  EfiStatus(EFIAPI* GetModeData)(ManagedNetwork* self, ManagedNetworkConfigData* config, SimpleNetworkMode* mode);
  EfiStatus(EFIAPI* Configure)(ManagedNetwork* self, const ManagedNetworkConfigData* config);
  EfiStatus(EFIAPI* McastIpToMac)(ManagedNetwork* self, uint8_t ipv6, IpAddress* ip, MacAddress* mac);
  EfiStatus(EFIAPI* Groups)(ManagedNetwork* self, uint8_t join, MacAddress* mac);
  EfiStatus(EFIAPI* Transmit)(ManagedNetwork* self, ManagedNetworkCompletionToken* token);
  EfiStatus(EFIAPI* Receive)(ManagedNetwork* self, ManagedNetworkCompletionToken* token);
  EfiStatus(EFIAPI* Cancel)(ManagedNetwork* self, ManagedNetworkCompletionToken* token);
  EfiStatus(EFIAPI* Poll)(ManagedNetwork* self);
};

}  // namespace uefi
