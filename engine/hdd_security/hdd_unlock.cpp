// The POST round of drive security: whenever drives become ready, the table is built, every locked drive that has
// not been asked about is asked for its password once, the drives are connected and marked as dealt with.
#include <algorithm>
#include <array>

#include "engine/boot/post_hot_keys.h"
#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/hdd_security/hdd_security.h"
#include "engine/passwords/passwords.h"
#include "engine/post/logo_drawing.h"
#include "engine/support/status_report.h"
#include "resources/strings/string_ids.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

using protocols::HddPasswordType;

constexpr uint32_t kBootServiceAccess = 0x2;
constexpr uint64_t kMinimumPromptWidth = 32;
constexpr uint8_t kPlainAttribute = 0x07;
constexpr uint8_t kBrightAttribute = 0x0F;
constexpr size_t kMaxReadyHandles = 64;

// The typed text, wiped whichever way the prompt ends.
struct TypedDrivePassword {
  char16_t chars[protocols::kHddPasswordBytes] = {};
  ~TypedDrivePassword() { Wipe(); }
  void Wipe() {
    volatile char16_t* wipe = chars;
    for (size_t i = 0; i < std::size(chars); ++i) wipe[i] = 0;
  }
};

uint64_t Columns(Engine& engine, uint16_t id) {
  base::Result<base::Text> text = engine.strings().GetHiiString(kEngineStrings, id);
  return text.ok() ? engine.text().TextColumns(text->view()) : 0;
}

void WriteEmptyRecord(uint16_t count) {
  std::array<uint8_t, protocols::kHddSecurityRecordSize> record{};
  record[0] = static_cast<uint8_t>(count);
  record[1] = static_cast<uint8_t>(count >> 8);
  uefi::Runtime().SetVariable(protocols::kHddSecurityRecordName, &protocols::kHddSecurityRecordGuid, kBootServiceAccess,
                              record.size(), record.data());
}

void EnsureRecordExists() {
  uint64_t size = 0;
  const uefi::EfiStatus status = uefi::Runtime().GetVariable(
      protocols::kHddSecurityRecordName, &protocols::kHddSecurityRecordGuid, nullptr, &size, nullptr);
  if (uefi::ToStatus(status) != base::kBufferTooSmall) WriteEmptyRecord(0);
}

bool CountExpired(const HddDriveEntry& drive) {
  uint16_t status = 0;
  return drive.security->GetSecurityStatus(drive.security, &status) == 0 &&
         (status & protocols::hdd_status::kCountExpired) != 0;
}

void ClearScreen(Engine& engine, uint8_t attribute) {
  TextScreen& screen = engine.text();
  screen.FillBox(0, 0, screen.size().columns, screen.size().rows, attribute);
  screen.MarkAllRowsDirty();
  screen.FlushScreen();
}

// A box of its own that tells the user to power-cycle, until Enter.
void ShowCountExpired(Engine& engine, uefi::StringId label) {
  const uint64_t width = Columns(engine, strings::kHddPowerCycle);
  const PopupBoxPosition at = DrawPopupBox(engine, label, width);
  ShowPopupMessage(engine, width, strings::kHddPowerCycle, at.column, at.row, true);
}

enum class Outcome { kUnlocked, kFailed, kEscape, kExpired };

// One try: the prompt line, the masked input, the unlock.
Outcome TryOnce(Engine& engine, HddDriveEntry& drive, HddPasswordType type, const PopupBoxPosition& at, uint64_t width,
                TypedDrivePassword& typed) {
  const uefi::StringId label = drive.label;
  if (CountExpired(drive)) {
    ShowCountExpired(engine, label);
    return Outcome::kExpired;
  }
  const bool user = type == HddPasswordType::kUser;
  ShowPopupMessage(engine, width, user ? strings::kHddEnterUserPassword : strings::kHddEnterMasterPassword, at.column,
                   at.row - 1, false);
  if (user) ShowPopupMessage(engine, width, strings::kHddEscForMaster, at.column, at.row + 1, false);
  if (ReadMaskedLine(engine, typed.chars, protocols::kHddPasswordChars, at.column, at.row) == base::kAborted) {
    return Outcome::kEscape;
  }
  const base::Status unlocked = UnlockHddDrive(typed.chars, drive, type);
  typed.Wipe();
  return unlocked.ok() ? Outcome::kUnlocked : Outcome::kFailed;
}

void UnlockHddAtPost(Engine& engine, uefi::StringId label, HddDriveEntry& drive) {
  engine.hooks().Call(engine, Hook::kPostHotKeys, CheckPostHotKeys);
  if (uefi::SimpleTextInput* in = uefi::Fw().system->ConIn) in->Reset(in, 0);
  const uint64_t user_width = std::max(kMinimumPromptWidth, Columns(engine, strings::kHddEnterUserPassword));
  const uint64_t master_width = std::max(kMinimumPromptWidth, Columns(engine, strings::kHddEnterMasterPassword));
  const uint64_t escape_width = std::max(user_width, Columns(engine, strings::kHddEscForMaster));

  SignalGuidEvent(protocols::hdd_signal::kPromptStart);
  TypedDrivePassword typed;
  uint32_t tries = 0;
  Outcome last = Outcome::kFailed;
  PopupBoxPosition at = DrawPopupBox(engine, label, escape_width);
  while (tries < kHddUserTries) {
    last = TryOnce(engine, drive, HddPasswordType::kUser, at, escape_width, typed);
    if (last != Outcome::kFailed) break;
    ++tries;
    if (tries < kHddUserTries)
      ShowPopupMessage(engine, kMinimumPromptWidth, strings::kInvalidPassword, at.column, at.row, true);
  }
  if (last == Outcome::kFailed) {
    ShowPopupMessage(engine, kMinimumPromptWidth, strings::kInvalidPassword, at.column, at.row, true);
  }
  if (last == Outcome::kFailed || last == Outcome::kEscape) {
    uint32_t flags = 0;
    const bool master_usable = drive.security->GetPasswordFlags != nullptr &&
                               drive.security->GetPasswordFlags(drive.security, &flags) == 0 &&
                               (flags & protocols::hdd_flags::kMasterUsable) != 0;
    if (master_usable && tries < kHddAllTries) {
      ClearScreen(engine, kPlainAttribute);
      at = DrawPopupBox(engine, label, master_width);
      while (tries < kHddAllTries) {
        last = TryOnce(engine, drive, HddPasswordType::kMaster, at, master_width, typed);
        if (last != Outcome::kFailed) break;
        ++tries;
        if (tries < kHddAllTries)
          ShowPopupMessage(engine, kMinimumPromptWidth, strings::kInvalidPassword, at.column, at.row, true);
      }
    }
  }
  typed.Wipe();
  // A drive still locked is said so once, and booting goes on without it.
  if (last != Outcome::kExpired && drive.locked) {
    ShowPopupMessage(engine, kMinimumPromptWidth, strings::kHddStillLocked, at.column, at.row, true);
    (void)ReportStatus(kMajorErrorCodeType, kHddLockedCode);
  }
  SignalGuidEvent(protocols::hdd_signal::kPromptEnd);
  if (uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut) out->EnableCursor(out, 0);
  ClearScreen(engine, kBrightAttribute);
}

void RunHddPostUnlock(Engine& engine) {
  base::Result<SavedScreen> saved = CaptureGopScreen(engine);
  HddSecurityState& state = engine.hdd();
  const size_t count = BuildHddDriveList(engine);
  if (count != 0 && !state.frozen) {
    for (size_t i = 0; i < state.count; ++i) {
      HddDriveEntry& drive = state.drives[i];
      if (!drive.locked || drive.prompted) continue;
      drive.prompted = true;
      UnlockHddAtPost(engine, drive.label, drive);
    }
    WriteEmptyRecord(state.count);
  }
  if (saved.ok()) RestoreGopScreen(engine, std::move(*saved));
}

// The handles with drives ready: all of them on the first round, later those registered since the last.
size_t ReadyHandles(HddSecurityState& state, std::array<uefi::Handle, kMaxReadyHandles>& out) {
  size_t count = 0;
  if (state.first_run) {
    state.first_run = false;
    base::Result<uefi::HandleBuffer> all = uefi::LocateHandles<protocols::HddReady>();
    if (!all.ok()) return 0;
    for (uefi::Handle handle : all->handles()) {
      if (count < out.size()) out[count++] = handle;
    }
    return count;
  }
  while (count < out.size()) {
    uefi::Handle handle = nullptr;
    uint64_t size = sizeof handle;
    if (uefi::Boot().LocateHandle(uefi::LocateSearch::kByRegisterNotify, nullptr, state.ready_registration, &size,
                                  &handle) != 0) {
      break;
    }
    out[count++] = handle;
  }
  return count;
}

void MarkRoundDone(std::span<const uefi::Handle> ready) {
  for (uefi::Handle handle : ready) {
    uefi::Handle marked = handle;
    uefi::Boot().InstallProtocolInterface(&marked, &protocols::HddProcessedMarker::kGuid, uefi::InterfaceType::kNative,
                                          nullptr);
  }
  base::Result<uefi::HandleBuffer> done = uefi::LocateHandles<protocols::HddUnlockDone>();
  if (done.ok() && !done->handles().empty()) {
    uefi::Boot().ReinstallProtocolInterface(done->handles()[0], &protocols::HddUnlockDone::kGuid, nullptr, nullptr);
    return;
  }
  uefi::Handle handle = nullptr;
  uefi::Boot().InstallProtocolInterface(&handle, &protocols::HddUnlockDone::kGuid, uefi::InterfaceType::kNative,
                                        nullptr);
}

void EFIAPI OnReadyNotify(uefi::Event, void* context) { OnHddSecurityReady(*static_cast<Engine*>(context)); }

}  // namespace

void OnHddSecurityReady(Engine& engine) {
  HddSecurityState& state = engine.hdd();
  EnsureRecordExists();
  std::array<uefi::Handle, kMaxReadyHandles> ready{};
  const size_t ready_count = ReadyHandles(state, ready);
  BuildHddDriveList(engine);
  const bool ask = std::any_of(state.drives.begin(), state.drives.end(),
                               [](const HddDriveEntry& drive) { return drive.locked && !drive.prompted; });
  if (ask) {
    RunHddPostUnlock(engine);
  } else {
    WriteEmptyRecord(state.count);
  }
  for (size_t i = 0; i < state.count; ++i) {
    uefi::Boot().ConnectController(state.drives[i].handle, nullptr, nullptr, 1);
  }
  MarkRoundDone(std::span<const uefi::Handle>(ready.data(), ready_count));
}

uint64_t RegisterHddUnlock(Engine& engine, uint64_t, uint64_t) {
  HddSecurityState& state = engine.hdd();
  if (state.ready_event != nullptr) return 0;
  if (uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, OnReadyNotify, &engine,
                               &state.ready_event) != 0) {
    state.ready_event = nullptr;
    return 0;
  }
  uefi::Boot().RegisterProtocolNotify(&protocols::HddReady::kGuid, state.ready_event, &state.ready_registration);
  state.first_run = true;
  uefi::Boot().SignalEvent(state.ready_event);
  return 0;
}

void StopHddUnlock(Engine& engine) {
  HddSecurityState& state = engine.hdd();
  if (state.ready_event == nullptr) return;
  uefi::Boot().CloseEvent(state.ready_event);
  state.ready_event = nullptr;
  state.ready_registration = nullptr;
}

}  // namespace engine
