#include "engine/boot/text_boot_menu.h"

#include "base/text.h"
#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/core/engine.h"
#include "engine/objects/key_wait.h"
#include "engine/popups/list_box_control.h"
#include "engine/popups/post_menu.h"
#include "engine/strings/engine_string.h"
#include "engine/variables/variable_cache.h"
#include "protocols/post_services.h"
#include "resources/strings/string_ids.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kBright = 0x0F;
constexpr uint32_t kTitleColumn = 30;
constexpr uint32_t kTitleRow = 8;
constexpr uint32_t kListColumn = 20;
constexpr uint32_t kListRow = 10;
constexpr uint32_t kListWidth = 35;
constexpr uint32_t kShownEntries = 8;
constexpr uint32_t kMarkColumn = 50;
constexpr char16_t kMoreAbove[] = u"\u25B2";
constexpr char16_t kMoreBelow[] = u"\u25BC";
// Names longer than this show their first kKeptCharacters and "...".
constexpr size_t kLongestName = 28;
constexpr size_t kKeptCharacters = 25;

// What the menu shows of a name, in a copy of its own.
base::Result<base::Text> ShownName(base::Ucs2View name) {
  if (name.size() <= kLongestName) return base::Text::Copy(name);
  base::Text shown = TRY(base::Text::WithLength(kKeptCharacters + 3));
  for (size_t i = 0; i < kKeptCharacters; ++i) shown.data()[i] = name[i];
  for (size_t i = 0; i < 3; ++i) shown.data()[kKeptCharacters + i] = u'.';
  return shown;
}

void Draw(TextScreen& text, std::span<const base::Text> names, uint32_t first, uint32_t current) {
  const uint32_t shown = names.size() < kShownEntries ? static_cast<uint32_t>(names.size()) : kShownEntries;
  text.DrawBox(kTitleColumn - 2, kTitleRow - 1, 12, 3, kPlain, BoxFrame::kSingleLine, BoxShadow::kNone);
  text.PutString(kTitleColumn, kTitleRow, u"BBS MENU", kBright);
  text.DrawBox(kListColumn - 2, kListRow - 1, kListWidth, shown + 2, kPlain, BoxFrame::kSingleLine, BoxShadow::kNone);
  for (uint32_t row = 0; row < shown; ++row) {
    const uint32_t entry = first + row;
    text.FillBox(kListColumn, kListRow + row, kLongestName + 1, 1, kPlain);
    text.PutString(kListColumn, kListRow + row, names[entry].view(), entry == current ? kBright : kPlain);
  }
  if (names.size() > kShownEntries) {
    text.PutString(kMarkColumn, kListRow, first > 0 ? kMoreAbove : u" ", kPlain);
    text.PutString(kMarkColumn, kListRow + shown - 1, first + shown < names.size() ? kMoreBelow : u" ", kPlain);
  }
  text.FlushScreen();
}

}  // namespace

uint16_t DefaultBootChoice(Engine& engine) {
  const OptionList& options = engine.boot().options.boot();
  VariableCache* cache = engine.variables().current();
  if (cache == nullptr || var_index::kBootOrder >= cache->size()) return 0;
  const base::Buffer& order = (*cache)[var_index::kBootOrder].data;
  for (size_t at = 0; at + 2 <= order.size(); at += 2) {
    const uint16_t number = static_cast<uint16_t>(order[at] | order[at + 1] << 8);
    for (size_t i = 0; i < options.size(); ++i) {
      if (options[i].number == number && options[i].active()) return static_cast<uint16_t>(i);
    }
  }
  return 0;
}

base::Status ShowTextBootMenu(Engine& engine, BootNowList& list) {
  if (uefi::Fw().system->ConOut == nullptr || list.count() == 0) return base::kUnsupported;
  base::List<base::Text> names;
  TRY(names.Reserve(list.count()));
  for (const BootNowEntry& entry : list.entries()) TRY(names.Append(TRY(ShownName(entry.name.view()))));
  const std::span<const base::Text> shown(names.begin(), names.size());

  TextScreen& text = engine.text();
  (void)text.SetTextModeForScreen();
  text.ClearTextScreen();
  uint32_t first = 0;
  uint32_t current = 0;
  for (;;) {
    Draw(text, shown, first, current);
    base::Result<KeyRecord> key = WaitKeyTimed();
    if (!key.ok()) {
      if (key.status() == base::kNotReady) continue;
      return key.status();
    }
    if (key->scan_code == uefi::scan::kUp && current > 0) {
      --current;
      if (current < first) first = current;
    } else if (key->scan_code == uefi::scan::kDown && current + 1 < shown.size()) {
      ++current;
      if (current >= first + kShownEntries) first = current - kShownEntries + 1;
    } else if (key->unicode_char == u'\r') {
      list.choice = static_cast<uint16_t>(list.entries()[current].index);
      return base::kSuccess;
    } else if (key->scan_code == uefi::scan::kEscape) {
      // "Boot using defaults": as BootOrder says, not the list's first entry, which may be inactive.
      list.choice = DefaultBootChoice(engine);
      engine.hooks().Call(engine, Hook::kBeforeBoot, nullptr);
      return base::kSuccess;
    }
  }
}

namespace {

base::Status RunBootPopup(Engine& engine, BootNowList& list) {
  protocols::PostServicesProtocol* post = TRY(uefi::LocateProtocol<protocols::PostServicesProtocol>());
  engine.text().ClearTextScreen();
  base::List<ListBoxItem> items;
  TRY(items.Reserve(list.count() + 1));
  for (const BootNowEntry& entry : list.entries()) {
    ListBoxItem item{};
    if (IsBootEntryDisabled(engine, entry.index, /*from_boot_order=*/false, /*by_order=*/false)) {
      item.string_id = kHotKeyOnlyString;
    } else {
      item.string_id =
          AddEngineString(engine.strings(), engine.languages().entries(), engine.hii_handle(), entry.name.c_str());
      if (item.string_id == kNoStringId) return base::kOutOfResources;
    }
    TRY(items.Append(item));
  }
  ListBoxItem enter_setup{};
  enter_setup.string_id = strings::kEnterSetup;
  TRY(items.Append(enter_setup));

  uint16_t selection = 0;
  const base::Status status =
      uefi::ToStatus(post->PopupMenu(nullptr, strings::kBootMenuTitle, strings::kBootMenuHelp, items.begin(),
                                     static_cast<uint16_t>(items.size()), &selection));
  if (status == base::kAborted) {
    // "Boot using defaults", as the help line says: what BootOrder names first, not the list's first entry.
    list.choice = DefaultBootChoice(engine);
    engine.hooks().Call(engine, Hook::kBeforeBoot, nullptr);
    return status;
  }
  if (status.IsError()) return status;
  if (selection == list.count()) {
    engine.post().setup_requested = 1;
  } else if (selection < list.count()) {
    list.choice = static_cast<uint16_t>(list.entries()[selection].index);
  }
  return base::kSuccess;
}

}  // namespace

base::Status ShowBootPopupMenu(Engine& engine, BootNowList& list) {
  list.choice = 0;
  const base::Status status = RunBootPopup(engine, list);
  engine.post().pending_boot_flow = 0;
  WriteBootFlow(0);
  return status;
}

}  // namespace engine
