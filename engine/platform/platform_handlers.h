// Hook handlers through which the board's own protocols join the engine: the settings-update counter, the reset
// that a board driver requests, the console-input signal, the board's key service, the EFI-boot notifications and
// the state of the secure-boot key variables. Each looks its protocol up when it runs and does nothing without it.
#pragma once

#include <cstdint>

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

inline constexpr char16_t kUpdateCountName[] = u"SetUpdateCountVar";
inline constexpr char16_t kSecureVarPresentName[] = u"SecureVarPresent";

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

}  // namespace engine
