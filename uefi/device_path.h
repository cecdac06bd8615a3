// Device paths: a packed run of nodes, each with a type, a subtype and a 16-bit length, ended by an end node.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct DevicePathNode {
  static constexpr Guid kGuid = MakeGuid("09576E91-6D3F-11D2-8E39-00A0C969723B");

  uint8_t Type;
  uint8_t SubType;
  uint8_t Length[2];
};
static_assert(sizeof(DevicePathNode) == 4);

namespace device_path {
inline constexpr uint8_t kHardware = 0x01;
inline constexpr uint8_t kAcpi = 0x02;
inline constexpr uint8_t kMessaging = 0x03;
inline constexpr uint8_t kMedia = 0x04;
inline constexpr uint8_t kBbs = 0x05;
inline constexpr uint8_t kEnd = 0x7F;

inline constexpr uint8_t kEndEntire = 0xFF;
inline constexpr uint8_t kEndInstance = 0x01;

inline constexpr uint8_t kHardwareVendor = 0x04;

inline constexpr uint8_t kMediaHardDrive = 0x01;
inline constexpr uint8_t kMediaCdrom = 0x02;
inline constexpr uint8_t kMediaVendor = 0x03;
inline constexpr uint8_t kMediaFilePath = 0x04;
inline constexpr uint8_t kMediaProtocol = 0x05;
inline constexpr uint8_t kMediaFirmwareFile = 0x06;
inline constexpr uint8_t kMediaFirmwareVolume = 0x07;
}  // namespace device_path

inline uint16_t NodeLength(const DevicePathNode& node) {
  return static_cast<uint16_t>(node.Length[0] | (node.Length[1] << 8));
}

inline bool IsEndNode(const DevicePathNode& node) {
  return node.Type == device_path::kEnd && node.SubType == device_path::kEndEntire;
}

}  // namespace uefi
