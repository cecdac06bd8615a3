// Addresses and the Simple Network mode record, shared by every UEFI network protocol.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct Ipv4Address {
  uint8_t Addr[4];
};
static_assert(sizeof(Ipv4Address) == 4);

struct MacAddress {
  uint8_t Addr[32];
};
static_assert(sizeof(MacAddress) == 32);

union IpAddress {
  uint32_t Addr[4];
  Ipv4Address v4;
  uint8_t v6[16];
};
static_assert(sizeof(IpAddress) == 16);

// Statuses that only the network protocols return.
inline constexpr base::Status kNetworkUnreachable = base::Status::Error(100);
inline constexpr base::Status kHostUnreachable = base::Status::Error(101);
inline constexpr base::Status kProtocolUnreachable = base::Status::Error(102);
inline constexpr base::Status kPortUnreachable = base::Status::Error(103);
inline constexpr base::Status kConnectionFin = base::Status::Error(104);
inline constexpr base::Status kConnectionReset = base::Status::Error(105);
inline constexpr base::Status kConnectionRefused = base::Status::Error(106);

struct SimpleNetworkMode {
  uint32_t State;
  uint32_t HwAddressSize;
  uint32_t MediaHeaderSize;
  uint32_t MaxPacketSize;
  uint32_t NvRamSize;
  uint32_t NvRamAccessSize;
  uint32_t ReceiveFilterMask;
  uint32_t ReceiveFilterSetting;
  uint32_t MaxMCastFilterCount;
  uint32_t MCastFilterCount;
  MacAddress MCastFilter[16];
  MacAddress CurrentAddress;
  MacAddress BroadcastAddress;
  MacAddress PermanentAddress;
  uint8_t IfType;
  uint8_t MacAddressChangeable;
  uint8_t MultipleTxSupported;
  uint8_t MediaPresentSupported;
  uint8_t MediaPresent;
};
static_assert(offsetof(SimpleNetworkMode, CurrentAddress) == 552);
static_assert(offsetof(SimpleNetworkMode, IfType) == 648);
static_assert(sizeof(SimpleNetworkMode) == 656);

// The route table entry of the IP4 configuration record.
struct Ip4RouteTable {
  Ipv4Address SubnetAddress;
  Ipv4Address SubnetMask;
  Ipv4Address GatewayAddress;
};
static_assert(sizeof(Ip4RouteTable) == 12);

// EFI_IP4_IPCONFIG_DATA: an interface's address, mask and routes.
struct Ip4IpConfigData {
  Ipv4Address StationAddress;
  Ipv4Address SubnetMask;
  uint32_t RouteTableSize;
  Ip4RouteTable* RouteTable;
};
static_assert(offsetof(Ip4IpConfigData, RouteTable) == 16);
static_assert(sizeof(Ip4IpConfigData) == 24);

}  // namespace uefi
