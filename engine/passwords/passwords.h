// The setup and boot passwords: a user and an administrator password kept in the engine's settings variable. The
// boot asks for the user password when one is set, setup entry for the administrator password; a login sets the
// access level. Three wrong passwords stop the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/buffer.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/core/post_state.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace engine {

class Engine;
struct SetupControl;

namespace password_guid {
inline constexpr uefi::Guid kSystemAccess = uefi::MakeGuid("E770BB69-BCB4-4D04-9E97-23FF9456FEAC");
inline constexpr uefi::Guid kCheckUserPassword = uefi::MakeGuid("EF08280A-BC68-491B-AB3B-592562DAE583");
inline constexpr uefi::Guid kPasswordState = uefi::MakeGuid("0302CB4F-AF05-4A16-99A9-31ADCF870890");
inline constexpr uefi::Guid kPromptStart = uefi::MakeGuid("073E7E01-2611-4E85-B896-A3B6767CBA00");
inline constexpr uefi::Guid kPromptEnd = uefi::MakeGuid("B9B038B0-E2B6-4AAB-9435-4165ECFED032");
inline constexpr uefi::Guid kUserLogin = uefi::MakeGuid("AB1404CA-4801-4208-98BF-30D521DAD4D3");
inline constexpr uefi::Guid kAdminLogin = uefi::MakeGuid("541D5A75-95EE-43C7-9E5D-2394DC486249");
inline constexpr uefi::Guid kPasswordFail = uefi::MakeGuid("D69240C0-DD40-4F2D-9863-4848DA6E615F");
}  // namespace password_guid

// Status codes of the prompt.
inline constexpr uint32_t kPromptStartedCode = 0x03051006;
inline constexpr uint32_t kPasswordFailedCode = 0x03051001;
inline constexpr uint32_t kProgressCodeType = 0x00000001;
inline constexpr uint32_t kMajorErrorCodeType = 0x80000002;

inline constexpr uint32_t kPasswordTries = 3;

// Bits of GetPasswordStatus.
namespace password_set {
inline constexpr uint32_t kUser = 0x1;
inline constexpr uint32_t kAdministrator = 0x2;
}  // namespace password_set

enum class PasswordMode : uint64_t { kBoot = 0, kSetup = 1 };

// The settings variable: the current-value cache's copy when the engine holds one of the right size, else as
// stored. Fails when neither exists.
base::Result<base::Buffer> ReadPasswordVariable(Engine& engine);
// 0 when the variable is missing or not 81 bytes.
uint32_t GetPasswordStatus(Engine& engine);

// A copy of size bytes of text encoded through hook 0xFFFF0014 (default: the store's encoding); an empty text
// gives nothing, so that it is stored as "no password".
base::Result<base::Buffer> EncodePassword(Engine& engine, const char16_t* text, size_t size);
// Hook handler and default: a is the buffer, b its size in bytes.
uint64_t DefaultPasswordEncoding(Engine& engine, uint64_t buffer, uint64_t size);

// The typed text against both slots: 2 for the administrator's, 1 for the user's, 0 for neither or an unset slot.
AccessLevel MatchPassword(Engine& engine, const char16_t* typed, uint32_t status);

// Asks up to *tries times; the new access level, or none after the last failure.
AccessLevel PasswordCheck(Engine& engine, PasswordMode mode, uint32_t* tries);
void SetSystemAccess(Engine& engine, AccessLevel level);

// What stops the system after the last wrong password: it waits for keys for ever. Tests put their own in.
using SystemStop = void (*)(Engine& engine);
void WaitForKeysForEver(Engine& engine);

// True when a prompt ran and succeeded, false when none was needed. Does not return when every try failed.
bool PromptBootPassword(Engine& engine, SystemStop stop = WaitForKeysForEver);
void PromptSetupPassword(Engine& engine, SystemStop stop = WaitForKeysForEver);

// Hook 0xFFFF0002: the boot prompt, unless the password-state protocol says that another driver has checked.
uint64_t PostPasswordHook(Engine& engine, uint64_t unused_a, uint64_t unused_b);
// Hook 0xFFFF0003: the setup-entry prompt.
uint64_t SetupPasswordHook(Engine& engine, uint64_t unused_a, uint64_t unused_b);

// A password control holds a password when the first character of its cached value is not 0.
bool IsPasswordControlSet(Engine& engine, const SetupControl& control);

// The prompt's three parts, which an override may take over.
struct PopupBoxPosition {
  uint64_t column = 0;
  uint64_t row = 0;
};
PopupBoxPosition DrawPopupBox(Engine& engine, uint16_t title, uint64_t width);
void ShowPopupMessage(Engine& engine, uint64_t width, uint16_t id, uint64_t column, uint64_t row, bool wait);
// Success on Enter; kAborted on Escape, with the buffer emptied. buffer holds max + 1 characters.
base::Status ReadMaskedLine(Engine& engine, char16_t* buffer, uint64_t max, uint64_t column, uint64_t row);

}  // namespace engine
