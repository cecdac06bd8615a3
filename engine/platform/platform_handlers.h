// Hook handlers through which the board's own protocols join the engine: the settings-update counter, the reset
// that a board driver requests, the console-input signal, the board's key service, the EFI-boot notifications and
// the state of the secure-boot key variables. Each looks its protocol up when it runs and does nothing without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace engine {

class Engine;

namespace platform_guid {
inline constexpr uefi::Guid kUpdateCount = uefi::MakeGuid("81C76078-BFDE-4368-9790-570914C01A65");
inline constexpr uefi::Guid kConsoleInReady = uefi::MakeGuid("1BB13967-8B24-411B-9828-18D285A9CC4D");
inline constexpr uefi::Guid kSecureBootSetup = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
inline constexpr uefi::Guid kImageSecurityDatabase = uefi::MakeGuid("D719B2CB-3D3A-4596-A3BC-DAD00E67656F");
}  // namespace platform_guid

// The board's protocols known by their calls.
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

// What the handlers keep between their hooks.
struct PlatformState {
  LegacyRegionCopy rsdp_copy{};
  uint64_t saved_mtrrs[4] = {};
  uint8_t csm_decision = 1;
  bool force_csm = false;
  uefi::Event save_event = nullptr;
  void* save_registration = nullptr;
  uefi::Event console_in_event = nullptr;
  void* console_in_registration = nullptr;
  bool console_in_done = false;
};

// Setup byte 435: the CSM decision.
inline constexpr size_t kCsmDecisionByte = 435;
// A byte of the stored Setup variable; nothing when it is shorter.
std::optional<uint8_t> ReadSetupByte(size_t offset);

inline constexpr char16_t kUpdateCountName[] = u"SetUpdateCountVar";
inline constexpr char16_t kSecureVarPresentName[] = u"SecureVarPresent";

// Closes the handlers' events (the engine going away).
void StopPlatformHandlers(Engine& engine);
// Hook 0xFFFF000D: one more save of the settings.
uint64_t CountSettingsUpdate(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF0001: a reset that a board driver asked for happens now.
uint64_t HandleResetRequest(Engine& engine, uint64_t a, uint64_t b);
// Hooks 0xFFFF0001 and 0xFFFF0023: tells the console-input group that input exists, once it does.
uint64_t SignalConsoleInReady(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF0008: the board's own key check.
uint64_t CallBoardKeys(Engine& engine, uint64_t a, uint64_t b);
// Hooks 0xFFFF000B and 0xFFFF000C: the board hears of an EFI boot and of its return.
uint64_t NotifyEfiBoot(Engine& engine, uint64_t a, uint64_t b);
uint64_t NotifyEfiBootReturned(Engine& engine, uint64_t a, uint64_t b);
// Hooks 0xFFFF000E and 0xFFFF0019: SecureVarPresent from the six key variables and their defaults.
uint64_t UpdateSecureVarPresent(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF0003: hard-drive boot options named by the connector of their disk.
uint64_t NameBootOptionsByLocation(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF000B: the ACPI and SMBIOS entry points copied to the legacy region; hook 0xFFFF0009: the ACPI copy
// wiped before a legacy boot when CSM decided so.
uint64_t CopyTablesToLegacyRegion(Engine& engine, uint64_t a, uint64_t b);
uint64_t ClearLegacyAcpiCopy(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF0003: the fixed-disk loader gets ready; hook 0xFFFF000B: it boots its loader when it wants to.
uint64_t PrepareFixedDiskLoader(Engine& engine, uint64_t a, uint64_t b);
uint64_t BootFixedDiskLoader(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF0022: the secure-boot pages' parents and flags.
uint64_t AdjustSecureBootPages(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF0026: the CSM settings decided at the next save.
uint64_t PrepareCsmSettings(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF000E: the TPM's state into the Setup values that the pages show.
uint64_t SyncTpmSettings(Engine& engine, uint64_t a, uint64_t b);
// Hook 0xFFFF001E: software settings preservation off on the drives whose security is enabled and open.
uint64_t DisableDriveSsp(Engine& engine, uint64_t a, uint64_t b);

}  // namespace engine
