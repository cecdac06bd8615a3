#include "engine/boot/post_hot_keys.h"

#include <cstring>

#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/load_option.h"
#include "engine/core/engine.h"
#include "engine/hooks/key_action.h"
#include "engine/objects/action_source.h"
#include "engine/post/boot_logo_table.h"
#include "engine/post/post_screen.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "engine/text/timer_event.h"
#include "protocols/key_code.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"

namespace engine {

using base::Result;
using base::Status;

struct KeyPress {
  uint16_t scan_code;
  uint16_t unicode_char;
  uint32_t shift_state;
};

namespace {

constexpr size_t kListGrowth = 10;
constexpr size_t kFirstNameBytes = 80;
constexpr uint64_t kPostKeyPeriod = 5'000'000;  // 500 ms in 100 ns units
constexpr uint32_t kHotKeysSupported = 0x1;

namespace scan {
constexpr uint16_t kDelete = 0x08;
constexpr uint16_t kF2 = 0x0C;
constexpr uint16_t kF8 = 0x12;
}  // namespace scan

bool IsStateOnly(const protocols::KeyRecord& record) {
  return (record.KeyToggleState & protocols::kKeyRecordStateOnly) != 0 && record.ScanCode == 0 &&
         record.UnicodeChar == 0;
}

// No modifier held: mask 0.
bool NoModifier(uint32_t shift_state) { return MatchShiftState(shift_state, 0); }

}  // namespace

void ClearGraphicsScreen(Engine& engine) {
  uefi::GraphicsOutput* screen = engine.screen();
  if (screen == nullptr || screen->Mode == nullptr || screen->Mode->Info == nullptr) return;
  uefi::BltPixel black{};
  screen->Blt(screen, &black, uefi::BltOperation::kVideoFill, 0, 0, 0, 0, screen->Mode->Info->HorizontalResolution,
              screen->Mode->Info->VerticalResolution, 0);
}

Result<void> PostHotKeys::Append(const PostHotKeyEntry& entry) {
  if (count_ == entries_.size()) {
    base::Array<PostHotKeyEntry> grown = TRY(base::Array<PostHotKeyEntry>::Create(count_ + kListGrowth));
    for (size_t i = 0; i < count_; ++i) grown[i] = entries_[i];
    entries_ = std::move(grown);
  }
  entries_[count_++] = entry;
  return {};
}

void PostHotKeys::Trim() {
  if (count_ == entries_.size()) return;
  Result<base::Array<PostHotKeyEntry>> trimmed = base::Array<PostHotKeyEntry>::Create(count_);
  if (!trimmed.ok()) return;
  for (size_t i = 0; i < count_; ++i) (*trimmed)[i] = entries_[i];
  entries_ = std::move(*trimmed);
}

void PostHotKeys::AddKeyOption(std::u16string_view name) {
  char16_t terminated[11] = {};
  if (name.size() >= std::size(terminated)) return;
  std::memcpy(terminated, name.data(), name.size() * sizeof(char16_t));
  Result<VariableData> stored = ReadVariableAlloc(terminated, uefi::kGlobalVariableGuid);
  if (!stored.ok()) return;
  Result<KeyOption> key = ParseKeyOption(stored->bytes.span().first(stored->size));
  if (!key.ok()) {
    DebugLine(u"Boot: %s refused (%r)\n", terminated, key.status().raw());
    return;
  }
  char16_t option_name[11];
  OptionName(OptionKind::kBoot, key->boot_option, option_name);
  Result<VariableData> option = ReadVariableAlloc(option_name, uefi::kGlobalVariableGuid);
  if (!option.ok()) return;
  uint32_t crc = 0;
  if (uefi::Boot().CalculateCrc32(option->bytes.data(), option->size, &crc) != 0) return;
  // A key recorded for an option that has changed since is no hot key.
  if (crc == 0 || crc != key->boot_option_crc) return;
  PostHotKeyEntry entry;
  entry.scan_code = key->scan_code;
  entry.unicode_char = key->unicode_char;
  entry.shift_mask = HotKeyShiftMask(key->key_data);
  entry.boot_option = key->boot_option;
  entry.option_crc = crc;
  if (!Append(entry).ok()) DebugLine(u"Boot: no room for hot key %s\n", terminated);
}

void PostHotKeys::Prepare() {
  Clear();
  uint32_t support = 0;
  uint32_t attributes = var_attr::kVolatile;
  uint64_t size = sizeof support;
  if (uefi::Runtime().GetVariable(u"BootOptionSupport", &uefi::kGlobalVariableGuid, &attributes, &size, &support) !=
      0) {
    support = 0;
    attributes = var_attr::kVolatile;
  }
  support |= kHotKeysSupported;
  uefi::Runtime().SetVariable(u"BootOptionSupport", &uefi::kGlobalVariableGuid, attributes, sizeof support, &support);

  Result<base::Buffer> name = base::Buffer::Allocate(kFirstNameBytes);
  if (!name.ok()) return;
  std::memset(name->data(), 0, name->size());
  uefi::Guid vendor{};
  for (;;) {
    uint64_t name_size = name->size();
    const uefi::EfiStatus status =
        uefi::Runtime().GetNextVariableName(&name_size, reinterpret_cast<char16_t*>(name->data()), &vendor);
    if (uefi::ToStatus(status) == base::kBufferTooSmall) {
      Result<base::Buffer> larger = base::Buffer::Allocate(name_size);
      if (!larger.ok()) break;
      std::memset(larger->data(), 0, larger->size());
      std::memcpy(larger->data(), name->data(), name->size());
      *name = std::move(*larger);
      continue;
    }
    if (status != 0) break;
    if (!(vendor == uefi::kGlobalVariableGuid)) continue;
    const auto* chars = reinterpret_cast<const char16_t*>(name->data());
    const std::u16string_view found(chars, base::Ucs2Length(chars));
    if (OptionNumber(found, OptionKind::kKey)) AddKeyOption(found);
  }
  Trim();
}

Status PostHotKeys::Check(Engine& engine) {
  const uefi::SystemTable& system = *uefi::Fw().system;
  protocols::KeyCode* keys = TRY(uefi::HandleProtocol<protocols::KeyCode>(system.ConsoleInHandle));
  PostGlobals& post = engine.post();
  if (system.ConIn == nullptr || post.setup_requested != 0 || post.pending_boot_flow != 0) return base::kSuccess;
  // A box or menu of the engine, or setup, is waiting for its answer: taken here, its keys would be lost to it.
  if (ActionSource::AnyReading() || post.state == PostState::kEnteringSetup || post.state == PostState::kInSetup) {
    return base::kSuccess;
  }
  for (;;) {
    protocols::KeyRecord record{};
    if (keys->ReadKey(keys, &record) != 0 || IsStateOnly(record)) return base::kSuccess;
    // Only the first key counts; the ones queued behind it are dropped.
    for (;;) {
      protocols::KeyRecord dropped{};
      if (keys->ReadKey(keys, &dropped) != 0 || IsStateOnly(dropped)) break;
    }
    Act(engine, KeyPress{record.ScanCode, static_cast<uint16_t>(record.UnicodeChar), record.KeyShiftState});
  }
}

void PostHotKeys::Act(Engine& engine, const KeyPress& key) {
  PostGlobals& post = engine.post();
  DebugLine(u"Boot: key %x/%x shift %x\n", key.scan_code, key.unicode_char, key.shift_state);
  const bool plain = NoModifier(key.shift_state);
  if (plain && ((key.unicode_char == 0 && (key.scan_code == scan::kDelete || key.scan_code == scan::kF2)) ||
                (key.unicode_char == u'.' && key.scan_code == 0))) {
    post.setup_requested = 1;
    DebugLine(u"Boot: setup requested by key %x/%x\n", key.scan_code, key.unicode_char);
    return;
  }
  if (plain && key.unicode_char == 0 && key.scan_code == scan::kF8) {
    if (!boot_menu_message_shown_) {
      Result<base::Text> text = engine.strings().GetHiiString(kEngineStrings, strings::kEnteringBootMenu);
      if (text.ok() && post.flags.post_messages_enabled != 0 && uefi::Fw().system->ConOut != nullptr) {
        engine.text().PrintPostLines(text->view(), PostPrint::kScrolling, post.post_text_attribute);
      }
      boot_menu_message_shown_ = true;
    }
    post.pending_boot_flow = boot_flow::kBootMenu;
    DebugLine(u"Boot: boot menu requested\n");
    return;
  }
  for (const PostHotKeyEntry& entry : entries()) {
    if (entry.scan_code == key.scan_code && entry.unicode_char == key.unicode_char &&
        MatchShiftState(key.shift_state, entry.shift_mask)) {
      post.pending_boot_flow = boot_flow::kHotKey;
      hot_key_boot_option_ = entry.boot_option;
      DebugLine(u"Boot: hot key for Boot%04X\n", entry.boot_option);
      return;
    }
  }
  if (key.unicode_char == u'\t' && key.scan_code == 0 && post.logo_active != 0) {
    post.logo_active = 0;
    ClearGraphicsScreen(engine);
    ClearLogoStatus(engine);
    engine.hooks().Call(engine, Hook::kLogoLeftForText, nullptr);
    RedrawPostScreen(engine);
    DebugLine(u"Boot: logo left for the text screen\n");
  }
}

void EFIAPI PostHotKeys::OnTimer(uefi::Event event, void* context) {
  Engine* engine = Engine::Installed();
  if (engine == nullptr) return;
  engine->hooks().CallWithArgs(*engine, Hook::kPostHotKeys, &CheckPostHotKeys, reinterpret_cast<uint64_t>(event),
                               reinterpret_cast<uint64_t>(context));
}

void PostHotKeys::StartTimer(Engine& engine) {
  (void)engine;
  if (timer_ != nullptr) return;
  Result<uefi::Event> timer =
      StartTimerEvent(&OnTimer, this, uefi::TimerDelay::kPeriodic, kPostKeyPeriod, uefi::kTplCallback);
  if (!timer.ok()) return;
  timer_ = *timer;
  uefi::Boot().SignalEvent(timer_);
}

void PostHotKeys::StopTimer() { CloseEventAndClear(timer_); }

uint64_t CheckPostHotKeys(Engine& engine, uint64_t, uint64_t) { return engine.boot().hot_keys.Check(engine).raw(); }

}  // namespace engine
