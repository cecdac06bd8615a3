// Legacy BIOS: the compatibility module's services. The driver asks it for the BIOS boot devices (the BBS table of
// the BIOS Boot Specification, and the ATA drives it found) and boots one of them; the members it never calls are
// declared only to keep the table's layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

// BBS device types.
namespace bbs_type {
inline constexpr uint16_t kFloppy = 0x01;
inline constexpr uint16_t kHardDisk = 0x02;
inline constexpr uint16_t kCdRom = 0x03;
inline constexpr uint16_t kPcmcia = 0x04;
inline constexpr uint16_t kUsb = 0x05;
inline constexpr uint16_t kEmbeddedNetwork = 0x06;
inline constexpr uint16_t kBev = 0x80;
inline constexpr uint16_t kUnknown = 0xFF;
}  // namespace bbs_type

// Boot priorities of a BBS entry beside the plain 0, 1, 2 ... (0 boots first).
namespace bbs_priority {
inline constexpr uint16_t kDoNotBoot = 0xFFFC;
inline constexpr uint16_t kLowest = 0xFFFD;
inline constexpr uint16_t kUnprioritized = 0xFFFE;
inline constexpr uint16_t kIgnore = 0xFFFF;
}  // namespace bbs_priority

#pragma pack(push, 1)
// One device of the BBS table, 69 bytes.
struct BbsTableEntry {
  uint16_t BootPriority;
  uint32_t Bus;
  uint32_t Device;
  uint32_t Function;
  uint8_t Class;
  uint8_t SubClass;
  uint16_t MfgStringOffset;
  uint16_t MfgStringSegment;
  uint16_t DeviceType;
  uint16_t StatusFlags;
  uint16_t BootHandlerOffset;
  uint16_t BootHandlerSegment;
  uint16_t DescStringOffset;  // a real-mode pointer to the device's ASCII description, 0:0 for none
  uint16_t DescStringSegment;
  uint32_t InitPerReserved;
  uint32_t AdditionalIrq13Handler;
  uint32_t AdditionalIrq18Handler;
  uint32_t AdditionalIrq19Handler;
  uint32_t AdditionalIrq40Handler;
  uint8_t AssignedDriveNumber;
  uint32_t AdditionalIrq41Handler;
  uint32_t AdditionalIrq46Handler;
  uint32_t IBV1;  // with IBV2, the device's UEFI handle
  uint32_t IBV2;
};
static_assert(sizeof(BbsTableEntry) == 69);
static_assert(offsetof(BbsTableEntry, DeviceType) == 20);
static_assert(offsetof(BbsTableEntry, DescStringOffset) == 28);
static_assert(offsetof(BbsTableEntry, AssignedDriveNumber) == 52);
static_assert(offsetof(BbsTableEntry, IBV1) == 61);

// One ATA channel the BIOS found: its two drives' IDENTIFY data (256 words each), master first.
struct HddInfo {
  uint16_t Status;
  uint32_t Bus;
  uint32_t Device;
  uint32_t Function;
  uint16_t CommandBaseAddress;
  uint16_t ControlBaseAddress;
  uint16_t BusMasterAddress;
  uint8_t HddIrq;
  uint16_t IdentifyDrive[2][256];
};
static_assert(offsetof(HddInfo, IdentifyDrive) == 21);
static_assert(sizeof(HddInfo) == 21 + 1024);

// The BBS device-path node (type 5, subtype 1) that a legacy boot option starts with.
struct BbsDevicePath {
  uint8_t Type;
  uint8_t SubType;
  uint16_t Length;
  uint16_t DeviceType;
  uint16_t StatusFlag;
  char String[1];  // ASCII, NUL-terminated, to the node's length
};
static_assert(offsetof(BbsDevicePath, DeviceType) == 4);
#pragma pack(pop)

// The device's UEFI handle, kept in the two IBV fields of its entry.
inline Handle BbsEntryHandle(const BbsTableEntry& entry) {
  return reinterpret_cast<Handle>(static_cast<uintptr_t>(entry.IBV1) | (static_cast<uintptr_t>(entry.IBV2) << 32));
}

struct LegacyBios {
  static constexpr Guid kGuid = MakeGuid("DB9A1E3D-45CB-4ABB-853B-E5387FDB2E2D");

  using Unused = EfiStatus(EFIAPI*)(LegacyBios* self);

  Unused Int86;
  Unused FarCall86;
  Unused CheckPciRom;
  Unused InstallPciRom;
  // Boots the device that the BBS node names (the table's priorities decide among devices of its type); returns
  // only when it could not.
  EfiStatus(EFIAPI* LegacyBoot)(LegacyBios* self, BbsDevicePath* device, uint32_t options_size, void* options);
  Unused UpdateKeyboardLedStatus;
  // The ATA channels and the BBS table. Both stay the BIOS's own; the entries' priorities may be changed in place.
  EfiStatus(EFIAPI* GetBbsInfo)(LegacyBios* self, uint16_t* hdd_count, HddInfo** hdd_info, uint16_t* bbs_count,
                                BbsTableEntry** bbs_table);
  Unused ShadowAllLegacyOproms;
  Unused PrepareToBootEfi;
  Unused GetLegacyRegion;
  Unused CopyLegacyRegion;
  Unused BootUnconventionalDevice;
};
static_assert(offsetof(LegacyBios, LegacyBoot) == 32);
static_assert(offsetof(LegacyBios, GetBbsInfo) == 48);

}  // namespace uefi
