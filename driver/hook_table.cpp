// The hook table of this firmware build: for each hook point, the handlers that run there, in order. A hook point
// absent from the table runs its caller's default; one listed with no handlers runs nothing.
#include "driver/hook_table.h"

#include "engine/boot/boot_popup.h"
#include "engine/boot/legacy_boot.h"
#include "engine/boot/os_indications.h"
#include "engine/boot/post_key_query.h"
#include "engine/hooks/key_action.h"
#include "engine/passwords/passwords.h"
#include "engine/post/post_screen.h"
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
constexpr HookHandler kBootLogo[] = {engine::DrawBootLogo, engine::HideSetupHint, engine::ShowUhdHint,
                                     engine::HideUhdHint};
constexpr HookHandler kBeforeBootModes[] = {EmptyHookRoutine, engine::SelectEdidModeHandler};
constexpr HookHandler kPostPassword[] = {engine::PostPasswordHook};
constexpr HookHandler kSetupPassword[] = {engine::SetupPasswordHook};
constexpr HookHandler kBootPopupChosen[] = {engine::BbsPopupHook};
constexpr HookHandler kLegacyBootReturned[] = {EmptyHookRoutine, engine::RetryLegacyGroup};
constexpr HookHandler kSetupPagesReady[] = {setup::InstallSetupInterface};
constexpr HookHandler kEngineEntry[] = {engine::ApplyOsIndications, engine::InstallPostKeyQuery};

constexpr HookGroup kGroups[] = {
    {Hook::kBootLogo, kBootLogo},
    {Hook::kPostPassword, kPostPassword},
    {Hook::kSetupPassword, kSetupPassword},
    {Hook::kBeforeBoot, kEmpty},
    {Hook::kEngineEntry, kEngineEntry},
    {Hook::kMainStartBegins, kEmpty},
    {Hook::kKeyAction, kKeyAction},
    {Hook::kBeforeLegacyBoot, kBeforeBootModes},
    {Hook::kLegacyBootReturned, kLegacyBootReturned},
    {Hook::kBeforeEfiBoot, kBeforeBootModes},
    {Hook::kEfiBootReturned, kEmpty},
    {Hook::kVariablesSaved, kEmpty},
    {Hook::kDefaultsLoaded, kEmpty},
    {Hook::kPostWaitRound, kEmpty},
    {Hook::kResult10, kEmpty},
    {Hook::kResult11, kEmpty},
    {Hook::kResult12, kEmpty},
    {Hook::kResult13, kEmpty},
    {Hook::kEditFieldKey, kEmpty},
    {Hook::kUserDefaultsApplied, kEmpty},
    {Hook::kDefaultsCachesBuilt, kEmpty},
    {Hook::kSavedValuesReloaded, kEmpty},
    {Hook::kCachedValueWritten, kEmpty},
    {Hook::kBootPopupChosen, kBootPopupChosen},
    {Hook::kMouseAction, kMouseAction},
    {Hook::kBeforeBootMenuBoot, kEmpty},
    {Hook::kPostScreenComplete, kEmpty},
    {Hook::kPostScreenRedrawn, kEmpty},
    {Hook::kTwoArguments, kEmpty},
    {Hook::kLogoLeftForText, kEmpty},
    {Hook::kSetupPagesReady, kSetupPagesReady},
    {Hook::kUnused, {}},
};

constexpr engine::HookTable kHookTable(kGroups);

}  // namespace

const engine::HookTable& BuildHookTable() { return kHookTable; }

}  // namespace driver
