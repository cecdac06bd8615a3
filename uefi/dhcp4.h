// The DHCP4 protocol: a lease for a controller, obtained by the platform's own client.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/network_types.h"
#include "uefi/service_binding.h"
#include "uefi/types.h"

namespace uefi {

inline constexpr Guid kDhcp4ServiceBindingGuid = MakeGuid("9D9A39D8-BD42-4A73-A4D5-8EE94BE11380");
using Dhcp4ServiceBinding = ServiceBindingOf<kDhcp4ServiceBindingGuid>;

enum class Dhcp4State : uint32_t {
  kStopped = 0,
  kInit = 1,
  kSelecting = 2,
  kRequesting = 3,
  kBound = 4,
  kRenewing = 5,
  kRebinding = 6,
  kInitReboot = 7,
  kRebooting = 8,
};

struct Dhcp4PacketOption {
  uint8_t OpCode;
  uint8_t Length;
  uint8_t Data[1];
};

struct Dhcp4Packet;
using Dhcp4Callback = EfiStatus(EFIAPI*)(void* self, void* context, Dhcp4State state, uint32_t event,
                                         Dhcp4Packet* packet, Dhcp4Packet** new_packet);

struct Dhcp4ConfigData {
  uint32_t DiscoverTryCount;
  uint32_t* DiscoverTimeout;
  uint32_t RequestTryCount;
  uint32_t* RequestTimeout;
  Ipv4Address ClientAddress;
  Dhcp4Callback Callback;
  void* CallbackContext;
  uint32_t OptionCount;
  Dhcp4PacketOption** OptionList;
};
static_assert(offsetof(Dhcp4ConfigData, ClientAddress) == 32);
static_assert(offsetof(Dhcp4ConfigData, OptionList) == 64);
static_assert(sizeof(Dhcp4ConfigData) == 72);

struct Dhcp4ModeData {
  Dhcp4State State;
  Dhcp4ConfigData ConfigData;
  Ipv4Address ClientAddress;
  MacAddress ClientMacAddress;
  Ipv4Address ServerAddress;
  Ipv4Address RouterAddress;
  Ipv4Address SubnetMask;
  uint32_t LeaseTime;
  Dhcp4Packet* ReplyPacket;
};
static_assert(offsetof(Dhcp4ModeData, ClientAddress) == 80);
static_assert(offsetof(Dhcp4ModeData, RouterAddress) == 120);
static_assert(offsetof(Dhcp4ModeData, SubnetMask) == 124);
static_assert(offsetof(Dhcp4ModeData, ReplyPacket) == 136);

struct Dhcp4 {
  static constexpr Guid kGuid = MakeGuid("8A219718-4EF5-4761-91C8-C0F04BDA9E56");

  EfiStatus(EFIAPI* GetModeData)(Dhcp4* self, Dhcp4ModeData* mode);
  EfiStatus(EFIAPI* Configure)(Dhcp4* self, const Dhcp4ConfigData* config);
  EfiStatus(EFIAPI* Start)(Dhcp4* self, Event completion);
  EfiStatus(EFIAPI* RenewRebind)(Dhcp4* self, uint8_t rebind, Event completion);
  EfiStatus(EFIAPI* Release)(Dhcp4* self);
  EfiStatus(EFIAPI* Stop)(Dhcp4* self);
  void* Build;
  void* TransmitReceive;
  void* Parse;
};

}  // namespace uefi
