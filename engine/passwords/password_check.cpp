// The prompts at boot and at setup entry, and the login they give.
#include <cstring>
#include <iterator>

#include "engine/boot/post_hot_keys.h"
#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/passwords/passwords.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "protocols/password_store.h"
#include "resources/strings/string_ids.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

constexpr uint64_t kPromptWidth = 20;
constexpr uint32_t kBootServiceAccess = 0x2;

// The override's prompt, which replaces the engine's whole check: it returns the new access level.
using OverridePrompt = uint64_t(EFIAPI*)(uint64_t mode, uint32_t* tries, uint64_t reserved);

OverridePrompt FindOverridePrompt(Engine& engine) {
  base::Result<protocols::PostServicesOverride*> other = engine.GetPostOverride();
  if (!other.ok() || (*other)->PasswordPrompt == nullptr) return nullptr;
  return reinterpret_cast<OverridePrompt>((*other)->PasswordPrompt);
}

void ResetConsoleInput() {
  if (uefi::SimpleTextInput* in = uefi::Fw().system->ConIn) in->Reset(in, 0);
}

uint64_t PromptWidth(Engine& engine) {
  base::Result<base::Text> error = engine.strings().GetHiiString(kEngineStrings, strings::kInvalidPassword);
  const uint64_t columns = error.ok() ? engine.text().TextColumns(error->view()) : 0;
  return columns > kPromptWidth ? columns : kPromptWidth;
}

// The typed text, wiped when it goes.
struct TypedPassword {
  char16_t chars[protocols::kPasswordChars + 1] = {};
  ~TypedPassword() {
    volatile char16_t* wipe = chars;
    for (size_t i = 0; i < std::size(chars); ++i) wipe[i] = 0;
  }
};

AccessLevel RunPrompt(Engine& engine, PasswordMode mode) {
  uint32_t tries = kPasswordTries;
  if (OverridePrompt prompt = FindOverridePrompt(engine)) {
    return static_cast<AccessLevel>(prompt(static_cast<uint64_t>(mode), &tries, 0));
  }
  return PasswordCheck(engine, mode, &tries);
}

}  // namespace

void SetSystemAccess(Engine& engine, AccessLevel level) {
  engine.post().access_level = level;
  if (level == AccessLevel::kNoPassword) return;
  uint8_t user_only = level == AccessLevel::kUser ? 1 : 0;
  uefi::Runtime().SetVariable(u"SystemAccess", &password_guid::kSystemAccess, kBootServiceAccess, sizeof user_only,
                              &user_only);
}

AccessLevel PasswordCheck(Engine& engine, PasswordMode, uint32_t* tries) {
  SignalGuidEvent(password_guid::kPromptStart);
  (void)ReportStatus(kProgressCodeType, kPromptStartedCode);
  engine.hooks().Call(engine, Hook::kPostHotKeys, CheckPostHotKeys);  // a hot key already pressed is taken
  ResetConsoleInput();
  base::Result<SavedTextScreen> saved = engine.text().SaveTextScreen();

  const uint64_t width = PromptWidth(engine);
  const PopupBoxPosition at = DrawPopupBox(engine, strings::kEnterPassword, width);
  const uint32_t status = GetPasswordStatus(engine);
  DebugLine(u"Passwords: asking\n");
  AccessLevel result = AccessLevel::kNoPassword;
  while (tries != nullptr && *tries != 0) {
    TypedPassword typed;
    const base::Status read = ReadMaskedLine(engine, typed.chars, protocols::kPasswordChars, at.column, at.row);
    if (read == base::kAborted) continue;  // Escape asks again and costs no try
    if (read == base::kTimeout) {
      *tries = 0;
      break;
    }
    result = read.ok() ? MatchPassword(engine, typed.chars, status) : AccessLevel::kNoPassword;
    if (result != AccessLevel::kNoPassword) break;
    --*tries;
    ShowPopupMessage(engine, width, strings::kInvalidPassword, at.column, at.row, *tries != 0);
  }

  if (result != AccessLevel::kNoPassword) {
    engine.text().ClearTextScreen();
    engine.text().FlushScreen();
    // With only a user password, its login is the administrator's.
    if ((status & password_set::kAdministrator) == 0) result = AccessLevel::kAdministrator;
    SetSystemAccess(engine, result);
    SignalGuidEvent(result == AccessLevel::kAdministrator ? password_guid::kAdminLogin : password_guid::kUserLogin);
    DebugLine(u"Passwords: login at access level %d\n", static_cast<uint64_t>(result));
  } else {
    SignalGuidEvent(password_guid::kPasswordFail);
    DebugLine(u"Passwords: every try failed\n");
    (void)ReportStatus(kMajorErrorCodeType, kPasswordFailedCode);
    ShowPopupMessage(engine, width, strings::kInvalidPassword, at.column, at.row, false);
  }
  SignalGuidEvent(password_guid::kPromptEnd);
  if (saved.ok()) {
    (void)engine.text().RestoreTextScreen(std::move(*saved));
    engine.text().MarkAllRowsDirty();
  }
  return result;
}

void WaitForKeysForEver(Engine&) {
  uefi::SimpleTextInput* in = uefi::Fw().system->ConIn;
  for (;;) {
    if (in == nullptr) {
      uefi::Boot().Stall(100'000);
      continue;
    }
    uefi::InputKey key;
    if (in->ReadKeyStroke(in, &key) != 0) uefi::Boot().Stall(10'000);
  }
}

bool PromptBootPassword(Engine& engine, SystemStop stop) {
  if (engine.post().access_level != AccessLevel::kNoPassword) return false;
  if ((GetPasswordStatus(engine) & password_set::kUser) == 0) return false;
  if (RunPrompt(engine, PasswordMode::kBoot) != AccessLevel::kNoPassword) return true;
  stop(engine);
  return false;
}

void PromptSetupPassword(Engine& engine, SystemStop stop) {
  if (engine.post().access_level != AccessLevel::kNoPassword) return;
  if ((GetPasswordStatus(engine) & password_set::kAdministrator) == 0) {
    SetSystemAccess(engine, AccessLevel::kAdministrator);
    return;
  }
  if (RunPrompt(engine, PasswordMode::kSetup) != AccessLevel::kNoPassword) return;
  stop(engine);
}

uint64_t PostPasswordHook(Engine& engine, uint64_t, uint64_t) {
  uint8_t check_user = 0;
  if (base::Result<VariableData> stored = ReadVariableAlloc(u"CheckUserPSW", password_guid::kCheckUserPassword);
      stored.ok() && stored->size >= 1) {
    check_user = stored->bytes[0];
  }
  const uint8_t* state = nullptr;
  void* found = nullptr;
  if (uefi::Boot().LocateProtocol(&password_guid::kPasswordState, nullptr, &found) == 0) {
    state = static_cast<const uint8_t*>(found);
  }
  constexpr size_t kCheckedByOtherDriver = 0;
  constexpr size_t kAskAgain = 69;
  const bool ask = state == nullptr || state[kCheckedByOtherDriver] == 0 || state[kAskAgain] == 1 || check_user != 0;
  return ask && PromptBootPassword(engine) ? 1 : 0;
}

uint64_t SetupPasswordHook(Engine& engine, uint64_t, uint64_t) {
  PromptSetupPassword(engine);
  return 0;
}

}  // namespace engine
