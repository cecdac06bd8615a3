#include "setup/frontend/boot_menu_popup.h"

#include <array>

#include "base/buffer.h"
#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_popup.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/launch.h"
#include "engine/boot/text_boot_menu.h"
#include "engine/core/engine.h"
#include "engine/hooks/hook_table.h"
#include "engine/popups/post_menu.h"
#include "engine/post/logo_drawing.h"
#include "engine/strings/engine_string.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "protocols/pointer_device.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/qv_mode_visit.h"
#include "setup/frontend/setup_pages.h"
#include "setup/frontend/setup_session.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

namespace row {
inline constexpr uint32_t kRoot = 0xA000;
inline constexpr uint32_t kDim = 0xA001;
inline constexpr uint32_t kFace = 0xA002;
inline constexpr uint32_t kTitle = 0xA004;
inline constexpr uint32_t kList = 0xA007;
inline constexpr uint32_t kCancel = 0xA008;
// The panel's edge and title bar, which the shared dialog look adds.
inline constexpr uint32_t kEdge = 0xA012;
inline constexpr uint32_t kTitleBar = 0xA013;
}  // namespace row

namespace style {
inline constexpr uint32_t kRoot = 0xA009;
inline constexpr uint32_t kDim = 0xA00A;
inline constexpr uint32_t kFace = 0xA00B;
inline constexpr uint32_t kTitle = 0xA00D;
inline constexpr uint32_t kList = 0xA010;
inline constexpr uint32_t kCancel = 0xA011;
inline constexpr uint32_t kEdge = 0xA012;
inline constexpr uint32_t kTitleBar = 0xA013;
}  // namespace style

namespace text {
inline constexpr uint16_t kTitle = 502;
inline constexpr uint16_t kCancel = 57;
inline constexpr uint16_t kNothingToBoot = 593;
}  // namespace text

// Byte 1 of the board's item control enables F8.
constexpr size_t kBootMenuKeyByte = 1;

// The title on its bar, the list under it and "Cancel" at the bottom right.
constexpr DialogBox kBox{.width = theme::dialog::kWidth, .height = 320};

constexpr auto kStyles = [] {
  DialogStyles<160> s;
  s.Panel(style::kRoot, 786, style::kDim, style::kEdge, style::kFace, style::kTitleBar, style::kTitle, kBox);
  s.List(style::kList, kBox.ContentX(), kBox.BodyY(), kBox.ContentWidth(), kBox.BodyHeight());
  s.Button(style::kCancel, kBox.ButtonX(0), kBox.ButtonY());
  return s;
}();

constexpr RowKind kKinds[] = {
    {row::kRoot, kind::kDialogRoot},
    {row::kTitle, kind::kStaticText},
    {row::kList, kind::kSelectionList},
    {row::kCancel, kind::kStaticText},
};

uint64_t OnBootMenuItem(uint64_t, uint64_t detail) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || detail == 0) return 0;
  s->boot_menu.OnChosen(*reinterpret_cast<const uint32_t*>(detail));  // NOLINT(performance-no-int-to-ptr)
  return 0;
}

// "Cancel": back to the page without a focus item.
uint64_t OnBootMenuCancel(uint64_t, uint64_t) {
  if (DialogSession* s = DialogSession::Current()) s->host.ShowPage(s->host.ReturnPage(), nullptr);
  return 0;
}

std::array<PageRow, 8> Rows() {
  using gui::ValueType;
  using W = WidgetType;
  return {{
      {0, 0, ValueType::kNone, W::kSlidePageContainer, 0, row::kRoot, style::kRoot},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kDim, style::kDim},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kEdge, style::kEdge},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kFace, style::kFace},
      {0, 0, ValueType::kNone, W::kImage, row::kRoot, row::kTitleBar, style::kTitleBar},
      {0, text::kTitle, ValueType::kNone, W::kTextLabel, row::kRoot, row::kTitle, style::kTitle},
      {HandlerData(&OnBootMenuItem), 0, ValueType::kOption, W::kListBox, row::kRoot, row::kList, style::kList},
      {HandlerData(&OnBootMenuCancel), text::kCancel, ValueType::kNone, W::kTextButton, row::kRoot, row::kCancel,
       style::kCancel},
  }};
}

// The same entry's place in the option list's own order, which BootEntryByIndex counts in.
std::optional<uint16_t> ListIndexOf(engine::Engine& engine, uint16_t boot_order_entry) {
  const std::optional<engine::BootEntry> wanted =
      engine::FindBootEntry(engine, boot_order_entry, engine::EntryOrder::kBootOrder);
  if (!wanted) return std::nullopt;
  const uint16_t count = engine::CountBootEntries(engine.boot().options);
  for (uint16_t i = 0; i < count; ++i) {
    const std::optional<engine::BootEntry> e = engine::FindBootEntry(engine, i, engine::EntryOrder::kList);
    if (e && e->record == wanted->record && e->device == wanted->device) return i;
  }
  return std::nullopt;
}

// The screen as it is, to put back after a boot that returns; empty without a screen or memory.
struct SavedScreen {
  base::Buffer pixels;
  engine::Extent size;
};

SavedScreen SaveScreen(engine::Engine& engine) {
  SavedScreen saved;
  saved.size = engine::GetGopResolution(engine);
  uefi::GraphicsOutput* gop = engine.screen();
  if (gop == nullptr || saved.size.width == 0 || saved.size.height == 0) return saved;
  const uint64_t stride = uint64_t{saved.size.width} * sizeof(uefi::BltPixel);
  base::Result<base::Buffer> pixels = base::Buffer::Allocate(stride * saved.size.height);
  if (!pixels) return saved;
  if (gop->Blt(gop, reinterpret_cast<uefi::BltPixel*>(pixels->data()), uefi::BltOperation::kVideoToBltBuffer, 0, 0, 0,
               0, saved.size.width, saved.size.height, stride) == 0) {
    saved.pixels = pixels.ReleaseValue();
  }
  return saved;
}

void RestoreScreen(engine::Engine& engine, const SavedScreen& saved) {
  if (saved.pixels.empty()) return;
  (void)engine::SetNearestGopMode(engine, saved.size);
  uefi::GraphicsOutput* gop = engine.screen();
  if (gop == nullptr) return;
  const uint64_t stride = uint64_t{saved.size.width} * sizeof(uefi::BltPixel);
  gop->Blt(gop, reinterpret_cast<uefi::BltPixel*>(const_cast<uint8_t*>(saved.pixels.data())),
           uefi::BltOperation::kBufferToVideo, 0, 0, 0, 0, saved.size.width, saved.size.height, stride);
}

// The pointer is handed to the booted program and taken back when it returns.
class PointerLentForBoot {
 public:
  PointerLentForBoot() {
    if (base::Result<protocols::PointerDevice*> found = uefi::LocateProtocol<protocols::PointerDevice>()) {
      pointer_ = *found;
      pointer_->SuspendForBoot(pointer_);
      pointer_->Release(pointer_);
    }
  }
  ~PointerLentForBoot() {
    if (pointer_ == nullptr) return;
    pointer_->SetMode(pointer_, protocols::kPointerSetupMode);
    pointer_->ResumeAfterBoot(pointer_);
  }
  PointerLentForBoot(const PointerLentForBoot&) = delete;
  PointerLentForBoot& operator=(const PointerLentForBoot&) = delete;

 private:
  protocols::PointerDevice* pointer_ = nullptr;
};

uint64_t BootChosenThenOthersHook(engine::Engine& engine, uint64_t, uint64_t) {
  engine::BootChosenThenOthers(engine);
  return 0;
}

// The pop-up's entries, in BootOrder order as the boot priority shows them, and the choice. A disabled entry, or
// one without a name, is listed greyed after the others; the last entry is "Enter Setup". Escape, or a pop-up closed
// without a choice, boots as the defaults say: the first active option of BootOrder.
base::Status SelectBootDevice(engine::Engine& engine, DialogSession& dialogs, size_t count) {
  std::vector<engine::ListBoxItem> items(count + 1);
  for (size_t i = 0; i < count; ++i) {
    const char16_t* name = engine::GetBootEntryName(engine, i, /*from_boot_order=*/true);
    if (name == nullptr || engine::IsBootEntryDisabled(engine, i, /*from_boot_order=*/true, /*by_order=*/false)) {
      items[i].string_id = engine::kHotKeyOnlyString;
      continue;
    }
    items[i].string_id =
        engine::AddEngineString(engine.strings(), engine.languages().entries(), engine.hii_handle(), name);
    if (items[i].string_id == engine::kNoStringId) return base::kOutOfResources;
  }
  items[count].string_id = strings::kEnterSetup;
  engine.boot().boot_menu_choice = 0;
  uint16_t answer = 0;
  const base::Status status = uefi::ToStatus(dialogs.popups.GuiPopupMenu(
      0, strings::kBootMenuTitle, strings::kBootMenuHelp, items.data(), static_cast<uint16_t>(items.size()), &answer));
  if (status == base::kAborted || status == base::kUnsupported) {
    engine.boot().boot_menu_choice = engine::DefaultBootChoice(engine);
    engine.hooks().Call(engine, engine::Hook::kBeforeBoot, nullptr);
    return status;
  }
  if (status.IsError()) return status;
  if (answer == count) {
    engine.post().setup_requested = 1;
  } else if (answer < count) {
    // The names are in BootOrder order; the boot counts entries in the option list's order.
    engine.boot().boot_menu_choice = ListIndexOf(engine, answer).value_or(0);
  }
  return base::kSuccess;
}

}  // namespace

base::Status ShowGuiBootPopup(SetupSession& visit) {
  engine::Engine& engine = visit.engine();
  const SavedScreen saved = SaveScreen(engine);
  const base::Status built = engine.boot().boot_now.Build(engine);
  // The list's preparation sizes the text screen for the text menu, which may change the graphics mode under the
  // pages: the pop-up is drawn at the resolution that the screen had.
  if (saved.size.width != 0) (void)engine::SetNearestGopMode(engine, saved.size);
  if (built.IsError()) return built;
  visit.pages().BuildBackdrop();
  visit.display().ShowPage(visit.pages().backdrop(), nullptr);
  const base::Status chosen = SelectBootDevice(engine, visit.dialogs(), engine.boot().boot_now.count());
  engine::DebugLine(u"Setup: boot pop-up %r, entry %d%s\n", chosen.raw(), engine.boot().boot_menu_choice,
                    engine.post().setup_requested != 0 ? u", setup" : u"");
  {
    const PointerLentForBoot lent;
    engine.hooks().Call(engine, engine::Hook::kBootPopupChosen, &BootChosenThenOthersHook);
  }
  RestoreScreen(engine, saved);
  return chosen;
}

std::vector<uint16_t> ListedBootEntries(engine::Engine& engine) {
  std::vector<uint16_t> listed;
  const uint16_t count = engine::CountBootEntries(engine.boot().options);
  for (uint16_t entry = 0; entry < count && listed.size() < kMostBootMenuEntries; ++entry) {
    if (engine::GetBootEntryName(engine, entry, true) == nullptr) break;  // the order names no more options
    if (!engine::IsBootEntryDisabled(engine, entry, true, false)) listed.push_back(entry);
  }
  return listed;
}

BootMenuPopup::~BootMenuPopup() { ReleaseDialogTree(page_.root); }

void BootMenuPopup::Build() {
  const std::array<PageRow, 8> rows = Rows();
  ReleaseDialogTree(page_.root);
  RebuildPageFromRows(page_, rows, kind::kDialogRoot, {&KindByLocalId<kKinds>}, kStyles.table(), session_.host.Scale());
  if (PageItemNode* list = FindLocal(page_.root, row::kList); list != nullptr && list->record->gui) {
    list->record->gui->page_data = reinterpret_cast<uint64_t>(&lines_);
    list->value_format = gui::ValueFormat::kOptionList;
  }
}

void BootMenuPopup::Show() {
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr) return;
  engine::Engine& engine = visit->engine();
  if (engine::CountBootEntries(engine.boot().options) == 0) {
    uint8_t answer = 0;
    (void)session_.popups.ShowMessageBoxIds(text::kTitle, text::kNothingToBoot, message_box::kOneButton, &answer);
    return;
  }
  entries_ = ListedBootEntries(engine);
  lines_.texts.clear();
  lines_.current = 0;
  for (uint16_t entry : entries_) {
    const char16_t* name = engine::GetBootEntryName(engine, entry, true);
    lines_.texts.emplace_back(name != nullptr ? name : u"");
  }
  Build();
  // The list takes the focus, so that the keys choose at once.
  PageItemNode* list = FindLocal(page_.root, row::kList);
  if (page_.root != nullptr) session_.host.ShowPage(page_.root, list != nullptr ? list->record : nullptr);
}

void BootMenuPopup::OnChosen(uint32_t row) {
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr || row >= entries_.size()) return;
  engine::Engine& engine = visit->engine();
  // The names are listed in BootOrder order; the boot counts entries in the option list's order.
  const std::optional<uint16_t> entry = ListIndexOf(engine, entries_[row]);
  if (!entry) return;
  const SavedScreen saved = SaveScreen(engine);
  {
    const PointerLentForBoot lent;
    const base::Status booted = engine::BootEntryByIndex(engine, *entry);
    engine::DebugLine(u"Setup: boot menu entry %d returned %r\n", *entry, booted.raw());
  }
  RestoreScreen(engine, saved);
  session_.host.ShowPage(session_.host.ReturnPage(), session_.host.ReturnItem());
}

uint64_t OnBootMenuButton(uint64_t record, uint64_t) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || record == ~uint64_t{0}) return 0;
  s->boot_menu.Show();
  return 0;
}

void OnBootMenuKey(ItemContext&) {
  QvVisit* qv = QvVisit::Current();
  DialogSession* s = DialogSession::Current();
  if (qv == nullptr || s == nullptr || !qv->on_qv_page()) return;
  base::Result<engine::VariableData> control = engine::ReadVariableAlloc(u"SIBoardItemControl", kBoardItemControlGuid);
  if (!control.ok() || control->size != kBoardItemControlSize || control->bytes.data()[kBootMenuKeyByte] == 0) return;
  s->boot_menu.Show();
}

}  // namespace setup
