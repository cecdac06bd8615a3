// The TCP4 protocol: one active connection per child, with tokens for connecting, sending, receiving and closing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/managed_network.h"
#include "uefi/network_types.h"
#include "uefi/service_binding.h"
#include "uefi/types.h"

namespace uefi {

inline constexpr Guid kTcp4ServiceBindingGuid = MakeGuid("00720665-67EB-4A99-BAF7-D3C33A1C7CC9");
using Tcp4ServiceBinding = ServiceBindingOf<kTcp4ServiceBindingGuid>;

struct Tcp4AccessPoint {
  uint8_t UseDefaultAddress;
  Ipv4Address StationAddress;
  Ipv4Address SubnetMask;
  uint16_t StationPort;
  Ipv4Address RemoteAddress;
  uint16_t RemotePort;
  uint8_t ActiveFlag;
};
static_assert(offsetof(Tcp4AccessPoint, StationPort) == 10);
static_assert(offsetof(Tcp4AccessPoint, RemotePort) == 16);
static_assert(sizeof(Tcp4AccessPoint) == 20);

struct Tcp4Option {
  uint32_t ReceiveBufferSize;
  uint32_t SendBufferSize;
  uint32_t MaxSynBackLog;
  uint32_t ConnectionTimeout;
  uint32_t DataRetries;
  uint32_t FinTimeout;
  uint32_t TimeWaitTimeout;
  uint32_t KeepAliveProbes;
  uint32_t KeepAliveTime;
  uint32_t KeepAliveInterval;
  uint8_t EnableNagle;
  uint8_t EnableTimeStamp;
  uint8_t EnableWindowScaling;
  uint8_t EnableSelectiveAck;
  uint8_t EnablePathMtuDiscovery;
};
static_assert(sizeof(Tcp4Option) == 48);

struct Tcp4ConfigData {
  uint8_t TypeOfService;
  uint8_t TimeToLive;
  Tcp4AccessPoint AccessPoint;
  Tcp4Option* ControlOption;
};
static_assert(offsetof(Tcp4ConfigData, AccessPoint) == 2);
static_assert(offsetof(Tcp4ConfigData, ControlOption) == 24);

struct Tcp4CompletionToken {
  uefi::Event Event;
  EfiStatus Status;
};

struct Tcp4FragmentData {
  uint32_t FragmentLength;
  void* FragmentBuffer;
};

struct Tcp4ReceiveData {
  uint8_t UrgentFlag;
  uint32_t DataLength;
  uint32_t FragmentCount;
  Tcp4FragmentData FragmentTable[1];
};
static_assert(offsetof(Tcp4ReceiveData, FragmentTable) == 16);

struct Tcp4TransmitData {
  uint8_t Push;
  uint8_t Urgent;
  uint32_t DataLength;
  uint32_t FragmentCount;
  Tcp4FragmentData FragmentTable[1];
};
static_assert(offsetof(Tcp4TransmitData, FragmentTable) == 16);

struct Tcp4ConnectionToken {
  Tcp4CompletionToken CompletionToken;
};

struct Tcp4IoToken {
  Tcp4CompletionToken CompletionToken;
  union {
    Tcp4ReceiveData* RxData;
    Tcp4TransmitData* TxData;
  } Packet;
};
static_assert(sizeof(Tcp4IoToken) == 24);

struct Tcp4CloseToken {
  Tcp4CompletionToken CompletionToken;
  uint8_t AbortOnClose;
};

struct Tcp4 {
  static constexpr Guid kGuid = MakeGuid("65530BC7-A359-410F-B010-5AADC7EC2B62");

  EfiStatus(EFIAPI* GetModeData)(Tcp4* self, uint32_t* state, Tcp4ConfigData* config, void* ip4_mode,
                                 ManagedNetworkConfigData* mnp, SimpleNetworkMode* snp);
  EfiStatus(EFIAPI* Configure)(Tcp4* self, const Tcp4ConfigData* config);
  EfiStatus(EFIAPI* Routes)(Tcp4* self, uint8_t delete_route, Ipv4Address* subnet, Ipv4Address* mask,
                            Ipv4Address* gateway);
  EfiStatus(EFIAPI* Connect)(Tcp4* self, Tcp4ConnectionToken* token);
  EfiStatus(EFIAPI* Accept)(Tcp4* self, void* listen_token);
  EfiStatus(EFIAPI* Transmit)(Tcp4* self, Tcp4IoToken* token);
  EfiStatus(EFIAPI* Receive)(Tcp4* self, Tcp4IoToken* token);
  EfiStatus(EFIAPI* Close)(Tcp4* self, Tcp4CloseToken* token);
  EfiStatus(EFIAPI* Cancel)(Tcp4* self, Tcp4CompletionToken* token);
  EfiStatus(EFIAPI* Poll)(Tcp4* self);
};

}  // namespace uefi
