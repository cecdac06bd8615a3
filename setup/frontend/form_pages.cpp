#include "setup/frontend/form_pages.h"

#include <algorithm>
#include <array>

#include "engine/core/engine.h"
#include "engine/forms/form_build.h"
#include "engine/forms/form_tables.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/small_widgets.h"
#include "gui/widgets/strip_and_row.h"
#include "gui/widgets/view.h"
#include "setup/frontend/advanced_page.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/theme.h"

namespace setup {
namespace {

namespace color = theme::color;
namespace a = gui::attr;

constexpr StyleEntry E(uint32_t style, uint32_t attribute, uint64_t value) { return {style, attribute, value}; }
constexpr StyleEntry End(uint32_t style) { return {style, 0, 0}; }
constexpr StyleEntry Package(uint32_t style) { return {style, gui::attr::kPackage1, 0, theme::kPicturePackage.data()}; }

constexpr int32_t kPageWidth = 837;
constexpr int32_t kPageHeight = 470;
// The list leaves a gutter right of its rows for the scroll bar.
constexpr int32_t kListWidth = 824;
constexpr int32_t kRowWidth = theme::row::kWidth;
constexpr int32_t kRowHeight = theme::row::kPitch;
constexpr int32_t kFieldHeight = 30;
constexpr int32_t kPromptWidth = 420;
constexpr int32_t kValueWidth = theme::row::kValueWidth;
constexpr int32_t kFullWidth = 780;
constexpr uint32_t kRowType = theme::type::kRow;

// A prompt: text in its colour, centred in the row's height, quiet when greyed out.
constexpr std::array<StyleEntry, 7> PromptRun(uint32_t id, uint32_t text) {
  return {{E(id, a::kWidth, kPromptWidth), E(id, a::kHeight, kRowHeight), E(id, a::kFontSize, kRowType),
           E(id, a::kTextColor, text), E(id, a::kDisabledTextColor, color::kTextDisabled), E(id, a::kVAlign, 1),
           End(id)}};
}

// A value shown as text, or in a box of the field colour; either way centred down its box.
constexpr std::array<StyleEntry, 8> ValueRun(uint32_t id, uint32_t background) {
  return {{E(id, a::kWidth, kValueWidth), E(id, a::kHeight, background == 0 ? kRowHeight : kFieldHeight),
           E(id, a::kY, background == 0 ? 0 : 3), E(id, a::kFontSize, kRowType),
           E(id, a::kTextColor, color::kTextStrong), E(id, a::kVAlign, 1),
           background == 0 ? E(id, a::kY, 0) : E(id, a::kBackgroundColor, background), End(id)}};
}

// A value that is edited in place (combo boxes, numbers, texts, passwords): the theme's frame and fill by state,
// the text inset and centred in the field; a combo box draws its chevron in the quiet text colour.
constexpr std::array<StyleEntry, 32> FieldRun(uint32_t id) {
  std::array<StyleEntry, 32> run = {{
      E(id, a::kHMargin, 10),
      E(id, a::kVAlign, 1),
      E(id, a::kClassValue, 1),  // an edit box's and a combo box's text: centred down the field
      E(id, a::kWidth, kValueWidth),
      E(id, a::kHeight, kFieldHeight),
      E(id, a::kY, 3),
      E(id, a::kFontSize, kRowType),
      E(id, a::kTextColor, color::kTextStrong),
      E(id, a::kFocusedTextColor, color::kTextStrong),
      E(id, a::kDisabledTextColor, color::kTextDisabled),
      E(id, a::kGlowOn, 0),
      E(id, gui::attr::kComboArrowColor, theme::field::kArrow),
  }};
  for (uint32_t i = 0; i < 5; ++i) {
    run[12 + i] = E(id, a::kBorderColors + i, theme::field::kFrames[i]);
    run[17 + i] = E(id, a::kFillColors + i, theme::field::kFills[i]);
  }
  // The rows of a combo box's list: plain, and on the accent's band when focused or under the pointer.
  const uint32_t rows[8] = {color::kText,       0,
                            color::kTextStrong, color::kAccentSoft,
                            color::kTextStrong, color::kAccentFaint,
                            color::kTextStrong, color::kAccentSoft};
  for (uint32_t i = 0; i < 8; ++i) run[22 + i] = E(id, gui::attr::kListItemColors + i, rows[i]);
  run[30] = E(id, gui::attr::kListThumbColor, theme::field::kThumb);
  run[31] = End(id);
  return run;
}

// A field that is a button (a password's, which opens its dialog): the field's look, its frame and fill drawn.
// A button reads the class value as its text's horizontal alignment: it keeps its text at the left.
constexpr std::array<StyleEntry, 33> FieldButtonRun(uint32_t id) {
  const std::array<StyleEntry, 32> field = FieldRun(id);
  std::array<StyleEntry, 33> run{};
  std::copy_if(field.begin(), field.end() - 1, run.begin(),
               [](const StyleEntry& e) { return e.attribute != a::kClassValue; });
  run[30] = E(id, a::kBorderOn, 1);
  run[31] = E(id, a::kFillOn, 1);
  run[32] = End(id);
  return run;
}

template <size_t... N>
constexpr auto Join(const std::array<StyleEntry, N>&... parts) {
  std::array<StyleEntry, (N + ... + 0) + 1> all{};
  size_t n = 0;
  ((std::copy(parts.begin(), parts.end(), all.begin() + static_cast<ptrdiff_t>(n)), n += parts.size()), ...);
  return all;  // the last entry stays {0}: the table's end
}

constexpr StyleEntry kFormLayout[] = {
    // The page fills the form host; its list keeps Up and Down inside and wraps at the ends, and gives Left and
    // Right to the tab strip.
    E(form_style::kFormPage, a::kWidth, kPageWidth),
    E(form_style::kFormPage, a::kHeight, kPageHeight),
    E(form_style::kFormPage, gui::attr::kNavigationMode, gui::PageContainer::kColumnInTabs),
    E(form_style::kFormPage, gui::attr::kClipChildren, 1),
    End(form_style::kFormPage),
    E(form_style::kBackground, a::kWidth, kPageWidth),
    E(form_style::kBackground, a::kHeight, kPageHeight),
    E(form_style::kBackground, a::kBackgroundColor, color::kPanel),
    End(form_style::kBackground),
    E(form_style::kItemList, a::kX, 10),
    E(form_style::kItemList, a::kY, 8),
    E(form_style::kItemList, a::kWidth, kListWidth),
    E(form_style::kItemList, a::kHeight, kPageHeight - 16),
    E(form_style::kItemList, gui::attr::kListThumbColor, theme::row::kScrollThumb),
    E(form_style::kItemList, gui::attr::kListTrackColor, theme::row::kScrollTrack),
    End(form_style::kItemList),
    // The back row: an arrow and the page's place, in the accent colour, on a band of its own.
    E(form_style::kBackRow, a::kWidth, kRowWidth),
    E(form_style::kBackRow, a::kHeight, theme::space::kRowHeight),
    E(form_style::kBackRow, a::kLayoutFirst + 2, 8),
    E(form_style::kBackRow, a::kLayoutFirst + 4, 4),
    End(form_style::kBackRow),
    E(form_style::kBackArrow, a::kWidth, 10),
    E(form_style::kBackArrow, a::kHeight, theme::space::kRowHeight),
    Package(form_style::kBackArrow),
    E(form_style::kBackArrow, a::kImageId1, protocols::kSetupBackArrow),
    End(form_style::kBackArrow),
    E(form_style::kBackButton, a::kWidth, 780),
    E(form_style::kBackButton, a::kHeight, theme::space::kRowHeight),
    E(form_style::kBackButton, a::kFontSize, theme::type::kRow),
    E(form_style::kBackButton, a::kVAlign, 1),
    E(form_style::kBackButton, a::kContentX, 8),
    E(form_style::kBackButton, a::kTextColor, color::kAccent),
    E(form_style::kBackButton, a::kHoverTextColor, color::kTextStrong),
    E(form_style::kBackButton, a::kFocusedTextColor, color::kTextStrong),
    E(form_style::kBackButton, a::kHoverFocusedTextColor, color::kTextStrong),
    E(form_style::kBackButton, a::kHoverBackground, color::kHover),
    E(form_style::kBackButton, a::kFocusedBackground, color::kAccentSoft),
    E(form_style::kBackButton, a::kHoverFocusedBackground, color::kAccentSoft),
    End(form_style::kBackButton),
    // Setup rows: a prompt column and a value column; the row's band shows the focus and the pointer.
    E(0x10000, a::kWidth, kRowWidth),
    E(0x10000, a::kHeight, kRowHeight),
    E(0x10000, a::kLayoutFirst + 2, theme::row::kMargin),
    E(0x10000, a::kLayoutFirst + 4, theme::row::kGap),
    E(0x10000, a::kFocusedBackground, color::kAccentSoft),
    E(0x10000, a::kHoverBackground, color::kHover),
    E(0x10000, a::kHoverFocusedBackground, color::kAccentSoft),
    End(0x10000),
    // A row that leads somewhere: as any row, with a chevron at its right end.
    E(control_style::kLinkRow, a::kWidth, kRowWidth),
    E(control_style::kLinkRow, a::kHeight, kRowHeight),
    E(control_style::kLinkRow, a::kLayoutFirst + 2, theme::row::kMargin),
    E(control_style::kLinkRow, a::kLayoutFirst + 4, theme::row::kGap),
    E(control_style::kLinkRow, a::kFocusedBackground, color::kAccentSoft),
    E(control_style::kLinkRow, a::kHoverBackground, color::kHover),
    E(control_style::kLinkRow, a::kHoverFocusedBackground, color::kAccentSoft),
    E(control_style::kLinkRow, a::kDisabledTextColor, color::kTextDisabled),
    E(control_style::kLinkRow, gui::attr::kRowChevronColor, theme::row::kChevron),
    E(control_style::kLinkRow, gui::attr::kRowChevronFocusedColor, theme::row::kChevronFocused),
    End(control_style::kLinkRow),
    E(0x1000D, a::kWidth, kFullWidth),
    E(0x1000D, a::kFontSize, kRowType),
    E(0x1000D, a::kAutoHeight, 1),
    E(0x1000D, a::kTextColor, color::kTextQuiet),
    End(0x1000D),
    // A subtitle heads a group of rows in the accent colour.
    E(0x10005, a::kWidth, kFullWidth),
    E(0x10005, a::kHeight, kRowHeight),
    E(0x10005, a::kFontSize, theme::type::kHelp),
    E(0x10005, a::kTextColor, color::kAccent),
    E(0x10005, a::kDisabledTextColor, color::kTextDisabled),
    E(0x10005, a::kVAlign, 2),
    End(0x10005),
    // A link to a submenu or an action: the whole row is the button.
    E(0x10002, a::kWidth, kFullWidth),
    E(0x10002, a::kHeight, kRowHeight),
    E(0x10002, a::kFontSize, kRowType),
    E(0x10002, a::kTextColor, color::kTextStrong),
    E(0x10002, a::kHoverTextColor, color::kTextStrong),
    E(0x10002, a::kFocusedTextColor, color::kTextStrong),
    E(0x10002, a::kHoverFocusedTextColor, color::kTextStrong),
    E(0x10002, a::kDisabledTextColor, color::kTextDisabled),
    E(0x10002, a::kVAlign, 1),
    End(0x10002),
    // A two-state value: the drawn switch and the word of its state.
    E(0x10004, a::kWidth, 120),
    E(0x10004, a::kHeight, kFieldHeight),
    E(0x10004, a::kY, 3),
    E(0x10004, a::kFontSize, theme::type::kButton),
    E(0x10004, a::kTextColor, theme::toggle::kWord),
    E(0x10004, a::kFocusedTextColor, color::kTextStrong),
    E(0x10004, a::kHoverTextColor, color::kTextStrong),
    E(0x10004, a::kHoverFocusedTextColor, color::kTextStrong),
    E(0x10004, a::kDisabledTextColor, color::kTextDisabled),
    E(0x10004, gui::attr::kToggleTrackOnColor, theme::toggle::kTrackOn),
    E(0x10004, gui::attr::kToggleTrackOffColor, theme::toggle::kTrackOff),
    E(0x10004, gui::attr::kToggleKnobColor, theme::toggle::kKnob),
    End(0x10004),
};
constexpr auto kFormStyles =
    Join(std::to_array(kFormLayout), PromptRun(0x10001, color::kText), PromptRun(0x10006, color::kTextQuiet),
         PromptRun(0x10009, color::kText), PromptRun(0x1000B, color::kText), ValueRun(0x10007, 0),
         ValueRun(0x1000F, color::kField), ValueRun(0x10010, color::kField), FieldRun(0x1000A), FieldButtonRun(0x1000C),
         FieldRun(0x10012));

bool Visible(const FormPageTree& page, const engine::FormTables& tables) {
  base::Result<engine::SetupPage*> p = tables.GetPageRecord(page.page_index);
  return p.ok() && (*p)->hii_handle != 0 && (*p)->hii_handle != engine::kRemovedPageHandle;
}

std::unique_ptr<ItemRecord> PageRecord(uint32_t kind, const FormPageTree& page) {
  auto record = std::make_unique<ItemRecord>();
  record->origin = ItemOrigin::kEngine;
  record->kind = kind;
  record->page_index = static_cast<uint16_t>(page.page_index);
  record->form_id = page.form_id;
  record->gui = std::make_unique<GuiItemPayload>();
  record->gui->page_data = reinterpret_cast<uint64_t>(&page);
  return record;
}

// Checks (inconsistent-if and no-submit-if) have no prompt of their own: they judge the values of the form.
bool IsCheck(const engine::SetupControl& control) {
  return control.kind == engine::EngineKind::kInconsistentIf || control.kind == engine::EngineKind::kNoSubmitIf;
}

}  // namespace

StyleTable FormPages::Styles() { return {kFormStyles.data(), kFormStyles.size()}; }

FormPages::~FormPages() {
  std::vector<PageItemNode*>& links = owner_.state().form_page_links;
  for (auto& page : pages_) {
    RemoveChildItem(host_, page->page);
    std::erase(links, &page->page);
  }
}

void FormPages::BuildFormPages(const engine::FormTables& tables, uint32_t first, uint32_t end) {
  uint32_t root_marker = 0;
  for (uint32_t index = first; index < end && index < tables.page_count(); ++index) {
    base::Result<engine::SetupPage*> found = tables.GetPageRecord(index);
    if (!found.ok()) continue;
    const engine::SetupPage& p = **found;
    if (p.hii_handle == 0 || p.hii_handle == engine::kRemovedPageHandle) continue;
    const engine::PageIdInfo* identity = tables.PageIdentity(index);
    if (identity != nullptr && identity->formset == kBootFlowFormset && p.form_id == 1 && !options_.boot_flow_page) {
      continue;
    }
    if (p.form_id == form_id::kHidden) continue;
    if (p.form_id == form_id::kRoot) {
      root_marker = index;
      continue;
    }
    if (owner_.menu_root() != 0) root_marker = owner_.menu_root();
    // Another driver's formset, parsed before any page listed it, hangs under the page that lists the formsets
    // once that page has been built: its back row and its place in the tabs lead there.
    engine::SetupPage& record = **found;
    if ((record.flags & engine::page_flag::kUnderDynamicParent) != 0 && record.parent_index == 0 &&
        tables.state.dynamic_parent_page != 0 && tables.state.dynamic_parent_page != index) {
      record.parent_index = tables.state.dynamic_parent_page;
    }
    auto made = std::make_unique<FormPageTree>();
    FormPageTree& page = *made;
    page.owner = &owner_;
    page.page_index = index;
    page.form_id = p.form_id;
    page.parent_index = p.parent_index;
    page.hii_handle = p.hii_handle;
    page.page.Own(PageRecord(kind::kFormPage, page));
    page.page.widget_type = WidgetType::kPageContainer;
    page.page.style_id = form_style::kFormPage;
    page.background.widget_type = WidgetType::kImage;
    page.background.style_id = form_style::kBackground;
    page.background.Own(ItemRecord::Gui(0));
    page.list.Own(PageRecord(kind::kFormItemList, page));
    page.list.widget_type = WidgetType::kVerticalList;
    page.list.style_id = form_style::kItemList;
    page.list.local_id = kItemListId;
    AppendChildItem(page.page, page.background);
    AppendChildItem(page.page, page.list);
    if (p.parent_index != 0 && p.parent_index != root_marker) AddBackRow(page);
    base::Result<const engine::FormPage*> controls = tables.GetPage(index);
    if (controls.ok()) {
      for (uint32_t position = 0; position < (*controls)->control_count(); ++position) {
        if (IsCheck(tables.control(p, position))) continue;
        rows_.AppendControlRows(page.list, index, position, &FormPages::OnFormRowFocus);
      }
    }
    AppendChildItem(host_, page.page);
    ApplyStyleTable(page.page, kFormStyles, options_.scale);
    owner_.state().form_page_links.push_back(&page.page);
    pages_.push_back(std::move(made));
  }
}

void FormPages::AddBackRow(FormPageTree& page) {
  page.back = std::make_unique<PageItemNode[]>(3);
  PageItemNode& row = page.back[0];
  PageItemNode& arrow = page.back[1];
  PageItemNode& button = page.back[2];
  row.Own(ItemRecord::Gui(kind::kSetupRow));
  row.widget_type = WidgetType::kRowContainer;
  row.style_id = form_style::kBackRow;
  arrow.Own(ItemRecord::Gui(0));
  arrow.widget_type = WidgetType::kImage;
  arrow.style_id = form_style::kBackArrow;
  auto record = ItemRecord::Gui(kind::kBackButton);
  record->page_index = static_cast<uint16_t>(page.page_index);
  record->form_id = page.form_id;
  record->gui->value = page.parent_index;
  record->gui->page_data = reinterpret_cast<uint64_t>(&page);
  record->gui->handler_or_data = reinterpret_cast<uint64_t>(&FormPages::OnBackRow);
  button.Own(std::move(record));
  button.widget_type = WidgetType::kTextButton;
  button.value_type = gui::ValueType::kText;
  button.style_id = form_style::kBackButton;
  button.active = true;
  AppendChildItem(page.list, row);
  AppendChildItem(row, arrow);
  AppendChildItem(row, button);
}

FormPageTree* FormPages::FindByIndex(const engine::FormTables& tables, uint32_t page_index) {
  for (auto& page : pages_) {
    if (page->page_index == page_index && Visible(*page, tables)) return page.get();
  }
  return nullptr;
}

FormPageTree* FormPages::FindByFormId(uint16_t form_id) {
  for (auto& page : pages_) {
    if (page->form_id == form_id) return page.get();
  }
  return nullptr;
}

FormPageTree* FormPages::PageOf(const ItemRecord& record) {
  if (record.gui == nullptr) return nullptr;
  if (record.kind != kind::kFormPage && record.kind != kind::kFormItemList && record.kind != kind::kBackButton) {
    return nullptr;
  }
  return reinterpret_cast<FormPageTree*>(record.gui->page_data);
}

void FormPages::HideAll() {
  for (auto& page : pages_) {
    if (gui::View* v = page->page.view()) v->SetVisible(false);
  }
}

namespace {

PageItemNode* FindRow(PageItemNode& list, FormRowSource& rows, uint64_t identity) {
  for (PageItemNode* r = list.first_child; r != nullptr; r = r->next) {
    if (r->record != nullptr && r->record->origin == ItemOrigin::kEngine && rows.IdentityOf(*r->record) == identity) {
      return r;
    }
  }
  return nullptr;
}

}  // namespace

gui::View* FormPages::FocusedControlView(FormPageTree& page) {
  if (page.page.record == nullptr || page.page.record->focused_key1 == 0) return nullptr;
  PageItemNode* row = FindRow(page.list, rows_, page.page.record->focused_key1);
  gui::View* v = row != nullptr ? row->view() : nullptr;
  if (v == nullptr || v->first_child() == nullptr) return nullptr;
  return gui::View::FindNextFocusable(v->first_child());
}

void FormPages::OnFormRowFocus(ItemRecord& row, uint32_t leaving) {
  if (row.origin != ItemOrigin::kEngine) return;
  AdvancedModePage* advanced = AdvancedModePage::Current();
  if (advanced == nullptr) return;
  FormPages& pages = advanced->form_pages();
  if (leaving != 0) {
    advanced->ShowHelp(u"");
    return;
  }
  if (FormPageTree* open = advanced->navigation().current; open != nullptr && open->page.record != nullptr) {
    open->page.record->focused_key1 = pages.rows_.IdentityOf(row);
  }
  advanced->ShowHelp(pages.rows_.HelpOf(row));
}

uint64_t FormPages::OnBackRow(uint64_t record, uint64_t) {
  if (record == 0 || record == ~uint64_t{0}) return 0;
  FormPageTree* page = PageOf(*reinterpret_cast<ItemRecord*>(record));
  if (page == nullptr || page->owner == nullptr) return 0;
  AdvancedModePage& advanced = *page->owner;
  PageState& state = advanced.state();
  state.going_back = true;
  if (state.favorites_navigation && state.favorites_depth == 1) {
    if (FormPageTree* favorites = advanced.FindFormPageByFormId(form_id::kFavorites)) {
      advanced.OpenFormPage(favorites->page_index);
      return 0;
    }
  }
  advanced.OpenFormPage(page->parent_index);
  return 0;
}

}  // namespace setup
