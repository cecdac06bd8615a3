// The board's platform services that the driver's hook handlers call: each is known by its GUID and the calls
// below; what they do beyond them is the board's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct BoardKeyProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("C7D5F90C-142D-4378-9CEA-50999C883913");
  uint64_t(EFIAPI* Reserved)(BoardKeyProtocol* self, uint64_t argument);
  uint64_t(EFIAPI* CheckKeys)(BoardKeyProtocol* self, uint64_t argument);
};
struct EfiBootNotifyProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("A33319B5-8EE1-45E0-8C9F-809F5B0902CC");
  uint64_t(EFIAPI* BeforeBoot)();
  uint64_t(EFIAPI* AfterBoot)();
};
// A data record: a request flag and the reset type (0 cold).
struct ResetRequestProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("6CECD5BB-28B5-479A-9532-699B9A0912DE");
  uint8_t requested;
  uint8_t reset_type;
};

// Where the legacy-region copy of a table went.
struct LegacyRegionCopy {
  uint64_t address;
  uint64_t length;
};
struct LegacyRegionCopyProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("01FA319E-C36C-4F19-9D9D-D0290DBEE928");
  uefi::EfiStatus(EFIAPI* Reserved)();
  uefi::EfiStatus(EFIAPI* Copy)(const void* data, uint64_t alignment, uint64_t length, LegacyRegionCopy* copy);
};

// What the fixed-disk loader asks to boot: an enable byte, then the directory of its loader under \EFI.
struct FixedDiskLoaderRecord {
  uint8_t enabled;
  char16_t directory[64];
};
struct FixedDiskLoaderProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("473A2909-ED0E-4A61-8792-DC3383C8C01A");
  uefi::EfiStatus(EFIAPI* Reserved)();
  uefi::EfiStatus(EFIAPI* Prepare)();
  uint8_t(EFIAPI* Wanted)();
  uefi::EfiStatus(EFIAPI* GetRecord)(FixedDiskLoaderRecord* record);
};

// A data record of the TPM's state, as the board's TPM driver keeps it; the flag word lies at byte 24.
struct TpmInfoProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("BB6CBEFF-E072-40D2-A6EB-BAB75BDE87E7");
  uint8_t bytes[28];
};

// The ATA driver's list of its devices: each record holds its IDENTIFY DEVICE data from byte 35 and its list link
// at byte 0x398; the list's head lies at byte 0x58 of the interface and its command member at byte 0xB0.
struct AtaDeviceLink {
  AtaDeviceLink* next;
  AtaDeviceLink* previous;
};
struct AtaDeviceRecord {
  static constexpr size_t kIdentifyOffset = 35;
  static constexpr size_t kLinkOffset = 0x398;
  uint8_t bytes[kLinkOffset];
  AtaDeviceLink link;
  static AtaDeviceRecord& FromLink(AtaDeviceLink& link) {
    return *reinterpret_cast<AtaDeviceRecord*>(reinterpret_cast<uint8_t*>(&link) - kLinkOffset);
  }
  uint16_t IdentifyWord(size_t word) const {
    const size_t at = kIdentifyOffset + 2 * word;
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
};
inline constexpr size_t kAtaCommandBlockSize = 49;
inline constexpr size_t kMostAtaDevices = 64;
struct AtaDeviceListProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("B2FA4764-3B6E-43D3-91DF-87D15A3E5668");
  uint8_t reserved[0x58];
  AtaDeviceLink devices;
  uint8_t reserved2[0xB0 - 0x68];
  uefi::EfiStatus(EFIAPI* SendCommand)(AtaDeviceRecord* device, uint8_t* command);
};
static_assert(offsetof(AtaDeviceRecord, link) == 0x398);
static_assert(offsetof(AtaDeviceListProtocol, SendCommand) == 0xB0);

}  // namespace protocols
