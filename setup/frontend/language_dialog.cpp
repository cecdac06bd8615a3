/*
 * Opens the two drop-down lists of the top bars and applies the row that is picked. A button
 * handler or the F4 handler stores the item to come back to, then the show method refills the
 * lines, rebuilds a two-row page tree and places it under the button. The list calls back with the
 * address of a row number, which the current dialog session passes to the matching chosen method.
 * That method changes engine state and goes back to the stored page. Trees and lines live side by
 * side in the class because a list keeps the bare address of its lines.
 */
#include "setup/frontend/language_dialog.h"

#include <array>
#include <cstring>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/strings/hii_strings.h"
#include "engine/variables/variable_cache.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/view.h"
#include "setup/frontend/advanced_page.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/qv_mode_visit.h"
#include "setup/frontend/session_items.h"
#include "setup/frontend/setup_interface.h"
#include "setup/frontend/setup_pages.h"
#include "setup/frontend/setup_session.h"

namespace setup {
namespace {

namespace row {
inline constexpr uint32_t kRoot = 1;  // local ids 0 and 1 of the two rows; 0 means "no parent" here
inline constexpr uint32_t kList = 2;
}  // namespace row

namespace style {
inline constexpr uint32_t kLanguageRoot = 2;
inline constexpr uint32_t kLanguageList = 3;
inline constexpr uint32_t kLedRoot = 4;
inline constexpr uint32_t kLedList = 5;
}  // namespace style

namespace text {
inline constexpr uint16_t kLedOn = 552;
inline constexpr uint16_t kLedOff = 553;
}  // namespace text

inline constexpr uint32_t kChoiceList = 0x1002A;

// The lighting state lives in byte 0 of SetupLedData and is mirrored into byte 3.
constexpr uint8_t kLedStateByte = 0;
constexpr uint8_t kLedMirrorByte = 3;
// The smallest SetupLedData accepted: byte 3 is written, so a shorter buffer has to be refused
// before anyone indexes it.
constexpr size_t kLedDataSize = 4;

// A list as wide as the button row's longest entry, as tall as its rows.
constexpr int32_t kLanguageWidth = 250;
// Nine rows of 24 and 8 more, 224 in all. The height is fixed and does not follow the number of
// languages.
constexpr int32_t kLanguageHeight = 9 * 24 + 8;
constexpr int32_t kLedWidth = 160;
constexpr int32_t kLedHeight = 2 * 24 + 8;

// Both dialogs use the same local row ids, so the style ids are what give them their different
// sizes. The table is built at compile time.
constexpr auto kStyles = [] {
  DialogStyles<96> s;
  s.Place(style::kLanguageRoot, 0, 0, kLanguageWidth, kLanguageHeight);
  s.List(style::kLanguageList, 0, 0, kLanguageWidth, kLanguageHeight);
  s.With(style::kLanguageList, gui::attr::kCloseOnOutsideClick, 1);
  s.Place(style::kLedRoot, 0, 0, kLedWidth, kLedHeight);
  s.List(style::kLedList, 0, 0, kLedWidth, kLedHeight);
  s.With(style::kLedList, gui::attr::kCloseOnOutsideClick, 1);
  return s;
}();

// One map serves both dialogs, since their rows carry the same local ids.
constexpr RowKind kKinds[] = {{row::kRoot, kind::kDialogRoot}, {row::kList, kChoiceList}};

// A plain function has no object, so it finds the dialogs through the current session. The detail
// is the address of the chosen row number, and 0 means there is none to read.
uint64_t OnLanguageList(uint64_t, uint64_t detail) {
  DialogSession* s = DialogSession::Current();
  if (s != nullptr && detail != 0) {
    s->languages.OnLanguageChosen(*reinterpret_cast<const uint32_t*>(detail));  // NOLINT(performance-no-int-to-ptr)
  }
  return 0;
}

uint64_t OnLedList(uint64_t, uint64_t detail) {
  DialogSession* s = DialogSession::Current();
  if (s != nullptr && detail != 0) {
    s->languages.OnLedChosen(*reinterpret_cast<const uint32_t*>(detail));  // NOLINT(performance-no-int-to-ptr)
  }
  return 0;
}

// The container comes first with parent 0, and the list names it as its parent. The handler
// travels in the list's row, which is how one layout serves both dialogs.
std::array<PageRow, 2> Rows(ItemHandler list_handler, uint32_t root_style, uint32_t list_style) {
  using gui::ValueType;
  return {{
      {0, 0, ValueType::kNone, WidgetType::kPageContainer, 0, row::kRoot, root_style},
      {HandlerData(list_handler), 0, ValueType::kOption, WidgetType::kListBox, row::kRoot, row::kList, list_style},
  }};
}

// Replaces the tree of an earlier opening, so pointers to its nodes must not be kept across a
// call. The list stores the address of the lines and no copy, so they have to outlive the tree.
void BuildList(PageTree& page, const std::array<PageRow, 2>& rows, ListPayload& lines, ScaleFactors scale) {
  ReleaseDialogTree(page.root);
  RebuildPageFromRows(page, rows, kind::kDialogRoot, {&KindByLocalId<kKinds>}, kStyles.table(), scale);
  if (PageItemNode* list = FindLocal(page.root, row::kList); list != nullptr && list->record->gui) {
    list->record->gui->page_data = reinterpret_cast<uint64_t>(&lines);
    list->value_format = gui::ValueFormat::kOptionList;
  }
}

// SetupLedData, the engine's buffer of it: under the GUID of the board's Setup, and only when Setup is there.
uint8_t* LedData(engine::Engine& engine) {
  // The first variable named Setup decides: whether its lookups succeed or fail, no later one is
  // tried. The pointer returned is the engine's own buffer, so a write through it changes the
  // setting in place.
  const engine::FormTables& tables = engine.tables();
  for (uint32_t i = 0; i < tables.variable_count(); ++i) {
    if (std::u16string_view(tables.variable(i).name) != u"Setup") continue;
    const uefi::Guid guid = tables.variable(i).guid;
    void* buffer = nullptr;
    uint64_t size = 0;
    // This lookup counts for its status alone; the next one overwrites the buffer and the size.
    if (FindVariableBuffer(engine, u"Setup", guid, &buffer, &size).IsError()) return nullptr;
    if (FindVariableBuffer(engine, u"SetupLedData", guid, &buffer, &size).IsError() || size < kLedDataSize) {
      return nullptr;
    }
    return static_cast<uint8_t*>(buffer);
  }
  return nullptr;
}

// The language whose code the cache holds for the platform language: its index, 0 when none matches.
uint16_t CurrentLanguage(engine::Engine& engine) {
  // The value is read as the characters of a language code, not as an index. The scan for its end
  // is bounded by the buffer, so a code that fills it without a zero byte is still read correctly.
  base::Result<base::Buffer> cached = engine.variables().GetCachedVariable(engine::var_index::kLanguage, 0);
  if (!cached.ok()) return 0;
  size_t length = 0;
  while (length < cached->size() && (*cached)[length] != 0) ++length;
  const std::string_view code(reinterpret_cast<const char*>(cached->data()), length);
  const auto entries = engine.languages().entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].code != nullptr && code == entries[i].code) return static_cast<uint16_t>(i);
  }
  return 0;
}

// The button of a main page that opened a list: its view, when the record is one of a page's nodes.
const gui::View* ButtonView(uint64_t record) {
  // The record arrives as a number from the widget event. It is looked up among the nodes of the
  // page shown, and a null result leaves the list where its style puts it.
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr || record == 0 || record == ~uint64_t{0}) return nullptr;
  PageItemNode* page = visit->display().current_page();
  if (page == nullptr) return nullptr;
  PageItemNode* node = FindItemByRecord(reinterpret_cast<ItemRecord*>(record), *page);  // NOLINT
  return node != nullptr ? node->view() : nullptr;
}

}  // namespace

// Runs before the members are destroyed, so the lines are still there while the trees that point
// at them are released.
LanguageDialogs::~LanguageDialogs() {
  ReleaseDialogTree(language_.root);
  ReleaseDialogTree(led_.root);
}

// Shows the page first and moves it afterwards, because the position needs the width of the
// dialog's view and of its parent. With a button at 700, a list 250 wide and a screen of 800, 950
// is past the edge and the list starts at 550.
void LanguageDialogs::ShowUnder(PageTree& page, const gui::View* under) {
  if (page.root == nullptr) return;
  PageItemNode* list = FindLocal(page.root, row::kList);
  session_.host.ShowPage(page.root, list != nullptr ? list->record : nullptr);
  gui::View* v = page.root->view();
  if (v == nullptr || under == nullptr) return;
  const gui::IRect button = under->ScreenBounds();
  // Kept on the screen: a list that would run past the right edge ends at it.
  const int32_t screen_width = v->parent() != nullptr ? v->parent()->width() : button.right;
  const int32_t x = button.left + v->width() > screen_width ? screen_width - v->width() : button.left;
  v->SetX(x);
  v->SetY(button.bottom + 3);
}

void LanguageDialogs::ShowLanguages(const gui::View* under) {
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr) return;
  engine::Engine& engine = visit->engine();
  language_lines_.texts.clear();
  for (const protocols::LanguageEntry& e : engine.languages().entries()) {
    // A language without a name still gets an empty line, so that a row number stays the
    // language's index in the engine's list.
    language_lines_.texts.emplace_back(e.name != nullptr ? e.name : u"");
  }
  language_lines_.current = CurrentLanguage(engine);
  BuildList(language_, Rows(&OnLanguageList, style::kLanguageRoot, style::kLanguageList), language_lines_,
            session_.host.Scale());
  ShowUnder(language_, under);
}

// Without lighting data the list opens with no lines and row 0 as its current one.
void LanguageDialogs::ShowLed(const gui::View* under) {
  led_lines_.texts.clear();
  led_lines_.current = 0;
  if (SetupSession* visit = SetupSession::Current()) {
    if (const uint8_t* led = LedData(visit->engine())) {
      // OFF comes first so that the row number is also the state stored: 0 for off, 1 for on.
      led_lines_.texts = {session_.host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), text::kLedOff),
                          session_.host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), text::kLedOn)};
      // Any state other than 0 counts as on and marks row 1.
      led_lines_.current = led[kLedStateByte] != 0 ? 1 : 0;
    }
  }
  BuildList(led_, Rows(&OnLedList, style::kLedRoot, style::kLedList), led_lines_, session_.host.Scale());
  ShowUnder(led_, under);
}

void LanguageDialogs::OnLanguageChosen(uint32_t row) {
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr) return;
  engine::Engine& engine = visit->engine();
  // A row outside the list changes no language, but the dialog still closes by going back to the
  // page.
  if (row < engine.languages().entries().size() && engine.tables().variable_count() > engine::var_index::kLanguage) {
    const uint16_t index = static_cast<uint16_t>(row);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&index);
    engine::VariableCaches& variables = engine.variables();
    (void)variables.SetCachedValue(engine::var_index::kLanguage, 0, sizeof index, bytes);
    // The engine turns the index into the language's code and writes the language to NVRAM at once.
    (void)variables.SetCachedOrderValue(engine::var_index::kLanguage, 0, sizeof index, bytes);
    // Read back because the cache now holds the code in place of the index written above. The
    // results of both writes are dropped, so this code decides which language the strings switch
    // to.
    base::Result<base::Buffer> cached = variables.GetCachedVariable(engine::var_index::kLanguage, 0);
    if (cached.ok()) {
      size_t length = 0;
      while (length < cached->size() && (*cached)[length] != 0) ++length;
      const std::string_view code(reinterpret_cast<const char*>(cached->data()), length);
      // An empty code or the language already in use leaves the strings as they are.
      if (!code.empty() && code != engine.strings().engine_language()) engine.strings().SetEngineLanguage(code);
    }
  }
  ReturnToPage();
}

// The row is stored as the state itself, so a row above 1 is refused before anything is written.
void LanguageDialogs::OnLedChosen(uint32_t row) {
  SetupSession* visit = SetupSession::Current();
  if (visit == nullptr || row > 1) return;
  uint8_t* led = LedData(visit->engine());
  if (led == nullptr) return;
  led[kLedStateByte] = static_cast<uint8_t>(row);
  led[kLedMirrorByte] = static_cast<uint8_t>(row);
  ReturnToPage();
}

// Shared end of both choices. The page is shown first, then the base pages and the dirty levels of
// its items are refreshed, so that they follow the new value.
void LanguageDialogs::ReturnToPage() {
  DialogHost& host = session_.host;
  PageItemNode* page = host.ReturnPage();
  // The advanced page has a return item of its own. The null test keeps a missing return page from
  // matching an advanced page that is missing too.
  const bool advanced = page != nullptr && page == host.Page(MainPage::kAdvanced);
  host.ShowPage(page, advanced ? host.AdvancedReturnItem() : host.ReturnItem());
  if (SetupSession* visit = SetupSession::Current()) {
    ItemContext& items = visit->items().context();
    if (items.pages != nullptr) {
      items.pages->RefreshBasePages();
      if (page != nullptr) items.pages->ApplyItemDirtyLevels(*page);
    }
  }
}

uint64_t OnLanguageButton(uint64_t record, uint64_t detail) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || detail != 0 || record == ~uint64_t{0}) return 0;  // the pointer entering or leaving
  // Keeps the return page and replaces just the item with this button, so that closing the list
  // can lead back to it.
  s->host.SetReturnPage(s->host.ReturnPage(), reinterpret_cast<ItemRecord*>(record));  // NOLINT
  s->languages.ShowLanguages(ButtonView(record));
  return 0;
}

// Works as the language button does: a detail of 0 is the activation, and any other leaves the
// list closed.
uint64_t OnLedButton(uint64_t record, uint64_t detail) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr || detail != 0 || record == ~uint64_t{0}) return 0;
  s->host.SetReturnPage(s->host.ReturnPage(), reinterpret_cast<ItemRecord*>(record));  // NOLINT
  s->languages.ShowLed(ButtonView(record));
  return 0;
}

// A key press brings no record with it, so the button is searched by its local id on the page
// shown. From there the steps are those of a click on it.
void OnLedKey(ItemContext&) {
  SetupSession* visit = SetupSession::Current();
  DialogSession* s = DialogSession::Current();
  if (visit == nullptr || s == nullptr) return;
  PageItemNode* page = visit->display().current_page();
  if (page == nullptr) return;
  // The lighting button of the main page shown; on any other page F4 does nothing.
  constexpr uint32_t kQvLedButton = 0xB010;  // the Qv Mode page's lighting button
  PageItemNode* button = nullptr;
  if (page == visit->pages().advanced_root()) button = FindLocal(page, advanced_row::kLedButton);
  if (QvVisit* qv = QvVisit::Current(); qv != nullptr && qv->on_qv_page()) button = FindLocal(page, kQvLedButton);
  if (button == nullptr) return;
  s->host.SetReturnPage(s->host.ReturnPage(), button->record);
  s->languages.ShowLed(button->view());
}

}  // namespace setup
