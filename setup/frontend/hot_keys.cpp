#include "setup/frontend/hot_keys.h"

#include "engine/hooks/key_action.h"
#include "setup/frontend/boot_menu_popup.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/fan_page_view.h"
#include "setup/frontend/favourites.h"
#include "setup/frontend/language_dialog.h"
#include "setup/frontend/qv_mode_visit.h"
#include "setup/frontend/setup_search.h"

namespace setup {
namespace {

// UEFI scan codes.
constexpr uint16_t kF1 = 0x0B;
constexpr uint16_t kF2 = 0x0C;
constexpr uint16_t kF3 = 0x0D;
constexpr uint16_t kF4 = 0x0E;
constexpr uint16_t kF5 = 0x0F;
constexpr uint16_t kF6 = 0x10;
constexpr uint16_t kF7 = 0x11;
constexpr uint16_t kF8 = 0x12;
constexpr uint16_t kF9 = 0x13;
constexpr uint16_t kF10 = 0x14;
constexpr uint16_t kF11 = 0x15;
constexpr uint16_t kEscape = 0x17;
constexpr uint16_t kF12 = 0x16;

void SaveAndExit(ItemContext& context) {
  if (context.pages != nullptr) context.pages->OnSaveAndExitKey();
}
void PreviousValues(ItemContext& context) {
  if (context.pages != nullptr) context.pages->OnPreviousValuesKey();
}
void Defaults(ItemContext& context) {
  if (context.pages != nullptr) context.pages->OnDefaultsKey();
}
void Help(ItemContext& context) {
  if (context.pages != nullptr) context.pages->OnHelpKey();
}
void Escape(ItemContext& context) {
  if (context.pages != nullptr) context.pages->OnEscapeKey();
}
void ToggleQvMode(ItemContext& context) {
  if (QvVisit* visit = QvVisit::Current()) visit->ToggleFaces(context);
}
void FanControl(ItemContext&) { OnFanKey(); }
void DoNothing(ItemContext&) {}
void Screenshot(ItemContext&) {
  if (DialogSession* dialogs = DialogSession::Current()) dialogs->capture.OnKey();
}

// The keys of the tools (favourites, LED, mode toggle, boot menu, search, fan control) join the table
// with the tools that they open.
constexpr GuiHotKeyEntry kTable[] = {
    {kF10, 0, 0, SaveAndExit, 0}, {kF2, 0, 0, PreviousValues, 1}, {kF5, 0, 0, Defaults, 1},
    {kF1, 0, 0, Help, 1},         {kEscape, 0, 0, Escape, 0},     {kF11, 0, 0, DoNothing, 0},
    {kF12, 0, 0, Screenshot, 0},  {kF7, 0, 0, ToggleQvMode, 0},   {kF8, 0, 0, OnBootMenuKey, 0},
    {kF4, 0, 0, OnLedKey, 0},     {kF6, 0, 0, FanControl, 0},     {kF3, 0, 0, OnFavoritesKey, 0},
    {kF9, 0, 0, OnSearchKey, 0},
};

}  // namespace

std::span<const GuiHotKeyEntry> GuiHotKeyTable() { return kTable; }

bool RunGuiHotKey(ItemContext& context, const gui::KeyRecord& key) {
  // The profile page, while it is open, has the keys to itself.
  if (ProfilePage* profiles = ProfilePage::Current(); profiles != nullptr && profiles->TakeKey(key)) return false;
  for (const GuiHotKeyEntry& row : kTable) {
    if (row.scan_code != key.scan_code || row.unicode_char != key.unicode_char) continue;
    if (!engine::MatchShiftState(key.shift_state, row.shift_mask)) continue;
    if (row.handler != nullptr) row.handler(context);
  }
  return false;
}

}  // namespace setup
