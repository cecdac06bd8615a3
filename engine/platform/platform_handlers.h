// Hook handlers through which the board's own protocols join the engine: the settings-update counter, the reset
// that a board driver requests, the console-input signal, the board's key service, the EFI-boot notifications and
// the state of the secure-boot key variables. Each looks its protocol up when it runs and does nothing without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocols/board_platform.h"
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

using protocols::AtaDeviceLink;
using protocols::AtaDeviceListProtocol;
using protocols::AtaDeviceRecord;
using protocols::BoardKeyProtocol;
using protocols::EfiBootNotifyProtocol;
using protocols::FixedDiskLoaderProtocol;
using protocols::FixedDiskLoaderRecord;
using protocols::kAtaCommandBlockSize;
using protocols::kMostAtaDevices;
using protocols::LegacyRegionCopy;
using protocols::LegacyRegionCopyProtocol;
using protocols::ResetRequestProtocol;
using protocols::TpmInfoProtocol;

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

// Hook 0xFFFF0005 (its default too): the POST message region at the top left of an 80 x 25 screen, and the
// operating system's request to start in setup (ApplyOsIndications).
uint64_t SetPostRegionDefaults(Engine& engine, uint64_t a, uint64_t b);
// The secure-boot state that the pages show: SecureVarPresent and the five mode variables copied into the engine's
// current values of the setup variables of the same name and GUID. A variable that the setup data lacks, or that
// cannot be read, is passed over.
void PublishSecureBootState(Engine& engine);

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
// Hooks 0xFFFF000E and 0xFFFF0019: SecureVarPresent from the six key variables and their defaults, then
// PublishSecureBootState.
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
