// The hook table of this firmware build: for each hook point, the handlers that run there, in order. A hook point
// absent from the table runs its caller's default; one listed with no handlers runs nothing.
#include "driver/hook_table.h"

#include "engine/boot/boot_popup.h"
#include "engine/boot/legacy_boot.h"
#include "engine/boot/post_hot_keys.h"
#include "engine/boot/post_key_query.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/hooks/key_action.h"
#include "engine/passwords/passwords.h"
#include "engine/platform/platform_handlers.h"
#include "engine/post/post_screen.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/setup_interface.h"

namespace driver {
namespace {

using engine::EmptyHookRoutine;
using engine::Hook;
using engine::HookGroup;
using engine::HookHandler;

constexpr HookHandler kEmpty[] = {EmptyHookRoutine};
constexpr HookHandler kKeyAction[] = {engine::KeyToActionHandler};
constexpr HookHandler kMouseAction[] = {engine::DefaultMouseActionHandler};
constexpr HookHandler kBootLogo[] = {engine::HandleResetRequest, engine::SignalConsoleInReady, engine::DrawBootLogo,
                                     engine::HideSetupHint,      engine::ShowUhdHint,          engine::HideUhdHint};
constexpr HookHandler kBeforeLegacyBoot[] = {EmptyHookRoutine, engine::SelectEdidModeHandler,
                                             engine::ClearLegacyAcpiCopy};
constexpr HookHandler kBeforeEfiBoot[] = {EmptyHookRoutine, engine::SelectEdidModeHandler,
                                          engine::CopyTablesToLegacyRegion, engine::NotifyEfiBoot,
                                          engine::BootFixedDiskLoader};
constexpr HookHandler kEfiBootReturned[] = {engine::NotifyEfiBootReturned};
constexpr HookHandler kVariablesSaved[] = {engine::CountSettingsUpdate};
constexpr HookHandler kDefaultsLoaded[] = {engine::UpdateSecureVarPresent, engine::SyncTpmSettings};
constexpr HookHandler kSecureVariables[] = {engine::UpdateSecureVarPresent};
constexpr HookHandler kSetupPagesStart[] = {engine::AdjustSecureBootPages};
constexpr HookHandler kBeforeSetupReset[] = {setup::ClearCmosBitHandler, engine::DisableDriveSsp};
constexpr HookHandler kPostScreenRedrawn[] = {engine::SignalConsoleInReady};
constexpr HookHandler kPostPassword[] = {engine::RegisterHddUnlock, engine::PostPasswordHook};
constexpr HookHandler kSetupPassword[] = {engine::SetupPasswordHook, engine::NameBootOptionsByLocation,
                                          engine::PrepareFixedDiskLoader};
constexpr HookHandler kBootPopupChosen[] = {engine::BbsPopupHook};
constexpr HookHandler kLegacyBootReturned[] = {EmptyHookRoutine, engine::RetryLegacyGroup};
constexpr HookHandler kSetupPagesReady[] = {setup::InstallSetupInterface, engine::PrepareCsmSettings};
constexpr HookHandler kEngineEntry[] = {engine::SetPostRegionDefaults, engine::InstallPostKeyQuery};
constexpr HookHandler kPostHotKeys[] = {engine::CheckPostHotKeys, engine::CallBoardKeys};

constexpr HookGroup kGroups[] = {
    {Hook::kBootLogo, kBootLogo},
    {Hook::kPostPassword, kPostPassword},
    {Hook::kSetupPassword, kSetupPassword},
    {Hook::kBeforeBoot, kEmpty},
    {Hook::kEngineEntry, kEngineEntry},
    {Hook::kMainStartBegins, kEmpty},
    {Hook::kKeyAction, kKeyAction},
    {Hook::kPostHotKeys, kPostHotKeys},
    {Hook::kBeforeLegacyBoot, kBeforeLegacyBoot},
    {Hook::kLegacyBootReturned, kLegacyBootReturned},
    {Hook::kBeforeEfiBoot, kBeforeEfiBoot},
    {Hook::kEfiBootReturned, kEfiBootReturned},
    {Hook::kVariablesSaved, kVariablesSaved},
    {Hook::kDefaultsLoaded, kDefaultsLoaded},
    {Hook::kPostWaitRound, kEmpty},
    {Hook::kResult10, kEmpty},
    {Hook::kResult11, kEmpty},
    {Hook::kResult12, kEmpty},
    {Hook::kResult13, kEmpty},
    {Hook::kEditFieldKey, kEmpty},
    {Hook::kUserDefaultsApplied, kEmpty},
    {Hook::kDefaultsCachesBuilt, kEmpty},
    {Hook::kSavedValuesReloaded, kSecureVariables},
    {Hook::kCachedValueWritten, kEmpty},
    {Hook::kBootPopupChosen, kBootPopupChosen},
    {Hook::kMouseAction, kMouseAction},
    {Hook::kBeforeBootMenuBoot, kEmpty},
    {Hook::kPostScreenComplete, kEmpty},
    {Hook::kPostScreenRedrawn, kPostScreenRedrawn},
    {Hook::kTwoArguments, kEmpty},
    {Hook::kLogoLeftForText, kEmpty},
    {Hook::kSetupPagesStart, kSetupPagesStart},
    {Hook::kSetupPagesReady, kSetupPagesReady},
    {Hook::kBeforeSetupReset, kBeforeSetupReset},
    {Hook::kUnused, {}},
};

constexpr engine::HookTable kHookTable(kGroups);

}  // namespace

const engine::HookTable& BuildHookTable() { return kHookTable; }

}  // namespace driver
