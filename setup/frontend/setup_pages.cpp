/*
 * Brings the pages of one visit up in a fixed order: the backdrop is shown, the engine's forms are
 * loaded, then the advanced, Qv and start pages are built and one face is shown. A plain page
 * listing the root forms stands in when the advanced page cannot be built. The pages share the
 * session's item context and scale, and their behaviours are registered there before the pages are
 * made. return_page and return_item are set before a face is shown, so that dialogs opened from it
 * know where to go back to.
 */
#include "setup/frontend/setup_pages.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/main_start.h"
#include "engine/forms/engine_forms.h"
#include "engine/support/variable_read.h"
#include "gui/runtime/focus.h"
#include "gui/runtime/gui_session.h"
#include "gui/widgets/widget.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/bar_tooltips.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/boot_menu_popup.h"
#include "setup/frontend/date_time_dialog.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/language_dialog.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/session_items.h"
#include "setup/frontend/setup_search.h"
#include "setup/frontend/setup_session.h"

namespace setup {
namespace {

using gui::attr::kBackgroundColor;
using gui::attr::kFontSize;
using gui::attr::kHeight;
using gui::attr::kTextColor;
using gui::attr::kWidth;
using gui::attr::kX;
using gui::attr::kY;

// Item kinds of the two plain pages.
inline constexpr uint32_t kBackdropKind = 0x10200;
inline constexpr uint32_t kFirstPageKind = 0x10201;
inline constexpr uint32_t kFirstPageText = 0x10202;

// A row without a parent is the root of its tree and takes the page's own kind. The backdrop table
// has just that one row, so the text kind is not reached from it.
uint32_t BackdropKindOf(const PageRow& row) { return row.parent_id == 0 ? kBackdropKind : kind::kStaticText; }
uint32_t FirstPageKindOf(const PageRow& row) { return row.parent_id == 0 ? kFirstPageKind : kFirstPageText; }

// The backdrop: a black page a little taller than the design screen, so that it covers every line of it.
namespace backdrop_style {
inline constexpr uint32_t kPage = 0x1100;
}
constexpr StyleEntry kBackdropStyles[] = {
    {backdrop_style::kPage, kX, 0},
    {backdrop_style::kPage, kY, 0},
    {backdrop_style::kPage, kWidth, 1024},
    {backdrop_style::kPage, kHeight, 786},
    {backdrop_style::kPage, kBackgroundColor, 0xFF000000},
    {backdrop_style::kPage, 0, 0},
    {0, 0, 0},
};
constexpr PageRow kBackdropRows[] = {
    {0, 0, gui::ValueType::kNone, WidgetType::kPageContainer, 0, 1, backdrop_style::kPage},
};

// The first page: the title of setup and the forms of the root page, one a line.
namespace first_style {
inline constexpr uint32_t kPage = 0x1110;
inline constexpr uint32_t kTitle = 0x1111;
inline constexpr uint32_t kLine = 0x1112;
}  // namespace first_style
// With the page and title rows this makes 16 rows, and their texts use slots 0 to 14 of
// first_page_texts_. That array holds 16, so a value above 15 here would write past its end.
constexpr size_t kFirstPageLines = 14;
// In design units, before scaling. The fourteenth line starts at 120 + 13 * 40 = 640 and, being 32
// high, ends at 672 of the page's 768.
constexpr int32_t kLineTop = 120;
constexpr int32_t kLinePitch = 40;
constexpr StyleEntry kFirstPageStyles[] = {
    {first_style::kPage, kX, 0},
    {first_style::kPage, kY, 0},
    {first_style::kPage, kWidth, 1024},
    {first_style::kPage, kHeight, 768},
    {first_style::kPage, kBackgroundColor, 0xFF12161D},
    {first_style::kPage, 0, 0},
    {first_style::kTitle, kX, 48},
    {first_style::kTitle, kY, 36},
    {first_style::kTitle, kWidth, 928},
    {first_style::kTitle, kHeight, 48},
    {first_style::kTitle, kFontSize, 28},
    {first_style::kTitle, kTextColor, 0xFFFFFFFF},
    {first_style::kTitle, 0, 0},
    {first_style::kLine, kX, 64},
    {first_style::kLine, kWidth, 896},
    {first_style::kLine, kHeight, 32},
    {first_style::kLine, kFontSize, 20},
    {first_style::kLine, kTextColor, 0xFFC9D1DC},
    {first_style::kLine, 0, 0},
    {0, 0, 0},
};

uefi::HiiHandle HandleOf(uint64_t value) { return reinterpret_cast<uefi::HiiHandle>(value); }
// The values 0 and 0xFFFF both mean that the table entry has no usable form, so the loops over the
// pages pass it by.
bool LiveHandle(uint64_t handle) { return handle != 0 && handle != 0xFFFF; }

// A string that cannot be read comes back empty, which BuildFirstPage takes as a page without a
// title. The result is a copy and does not depend on the engine's text.
std::u16string TextOf(engine::Engine& engine, uefi::HiiHandle handle, uint16_t id) {
  base::Result<base::Text> text = engine.strings().GetHiiString(handle, id);
  if (!text.ok()) return {};
  return std::u16string(text->view());
}

// Adds one zero character as the terminator: "ABC" takes (3 + 1) * 2 = 8 bytes, of which 6 are
// copied over the zeroed buffer. A failed allocation gives an empty buffer.
base::Buffer TextBuffer(const std::u16string& text) {
  base::Result<base::Buffer> b = base::Buffer::Allocate((text.size() + 1) * sizeof(char16_t));
  if (!b.ok()) return {};
  std::memset(b->data(), 0, b->size());
  std::memcpy(b->data(), text.data(), text.size() * sizeof(char16_t));
  return std::move(*b);
}

}  // namespace

SetupPages::SetupPages(SetupSession& session) : session_(session), engine_(session.engine()) {}

// The monitor panel goes before the advanced page because it is attached to that page's root. The
// two hosts are not reset here: they are released with the members after this body, so they
// outlive the page and the panel built on them.
SetupPages::~SetupPages() {
  fan_page_.reset();
  ForgetBarButtonSession();
  start_.reset();
  qv_.reset();
  monitor_.reset();
  advanced_.reset();
  if (backdrop_.root != nullptr) FreeItemTree(*backdrop_.root);
  if (first_page_.root != nullptr) FreeItemTree(*first_page_.root);
}

// Later calls keep the first tree, so a pointer got from backdrop() stays valid until the
// destructor.
void SetupPages::BuildBackdrop() {
  if (backdrop_.root != nullptr) return;
  backdrop_ =
      BuildPageFromRows(kBackdropRows, kBackdropKind, {BackdropKindOf, false}, kBackdropStyles, session_.scale());
}

base::Status SetupPages::StartSetupPages() {
  base::Result<engine::VariableData> control = engine::ReadVariableAlloc(u"SIBoardItemControl", kBoardItemControlGuid);
  // The byte is read only when the size is exactly 29. Otherwise the optional stays empty, and the
  // page builders take it as 0, which keeps the logo.
  if (control.ok() && control->size == kBoardItemControlSize) {
    board_item_control_ = control->bytes.data()[kBoardItemControlByte];
  }
  BuildBackdrop();
  session_.display().ShowPage(backdrop_.root, nullptr);
  // An error returns from here with engine_started_ still false, so the backdrop stays on the
  // screen and another call would load the engine's side again.
  if (!engine_started_) TRY(StartEngineSide());
  engine_started_ = true;
  InitBoardInfoProviders();
  const bool advanced = BuildAdvancedPage();
  BuildQvPage();
  // The behaviours are registered ahead of the build. If the build gives nothing, start_ stays
  // null and a later call tries again.
  if (!start_) {
    RegisterBarButtonBehaviours(*session_.items().context().behaviours, session_);
    RegisterStartPageBehaviours(*session_.items().context().behaviours);
    start_ = StartPages::Build(session_);
  }
  // The Qv face opens first only when the advanced page exists too. Returning here leaves
  // advanced_started_ false, so the first ShowAdvancedFace goes through ShowAdvancedPage and opens
  // the first form.
  if (advanced && qv_ && qv_->page() != nullptr && qv_->StartsOnQvMode()) {
    qv_->page()->Enter();
    return base::kSuccess;
  }
  if (!ShowAdvancedPage()) ShowFirstForm();
  return base::kSuccess;
}

// Order matters throughout: the entry is prepared, the forms are loaded and reported, the two
// hooks run, and the entry values are copied last, so that the copy includes what the earlier
// steps put in the cache.
base::Status SetupPages::StartEngineSide() {
  engine::PostGlobals& post = engine_.post();
  post.setup_requested = 0;
  engine::PrepareSetupEntry(engine_);
  // The tables, the callbacks told the forms open, the defaults and the current values, the callbacks asked for
  // their values; a failure leaves no page and sends the visit back to the boot phase.
  const base::Status loaded = engine_.forms().LoadSetupForms();
  // On a failure the snapshot is freed here and neither the report nor the hooks run.
  if (loaded.IsError()) {
    engine_.variables().FreeVariableSnapshot();
    return loaded;
  }
  engine_.forms().ReportForms();
  // Filled only while empty, so starting again does not replace the language that
  // DiscardBoardState has to bring back.
  if (language_at_save_.empty()) language_at_save_ = std::string(engine_.strings().engine_language());
  engine_.hooks().Call(engine_, engine::Hook::kSetupPagesStart, nullptr);
  engine_.hooks().Call(engine_, engine::Hook::kSetupPagesReady, nullptr);
  // The reset word is cleared before the values are copied below, so that clearing it does not
  // later look like a change made by the user. A failure to clear it is ignored.
  if (std::optional<uint32_t> special = engine_.variables().FindSpecialVariable()) {
    const uint8_t zero[2] = {};
    (void)engine_.variables().SetCachedValue(*special, 0, sizeof zero, zero);
  }
  // Copied once. If the copy fails, setup still starts and entry_values() stays null, which its
  // users must expect.
  if (!entry_values_) {
    base::Result<engine::VariableCache> copy = engine_.variables().CopyVariableValues();
    if (copy.ok()) entry_values_.emplace(std::move(*copy));
  }
  return base::kSuccess;
}

void SetupPages::BuildFirstPage() {
  if (first_page_.root != nullptr) return;
  // Row 0 is the page, row 1 the title and the forms follow from row 2. The text of row n is kept
  // at first_page_texts_[n - 1], and ShowFirstForm relies on that shift.
  PageRow rows[kFirstPageLines + 2] = {};
  rows[0] = {1, 0, gui::ValueType::kNone, WidgetType::kPageContainer, 0, 1, first_style::kPage};
  rows[1] = {0, 0, gui::ValueType::kNone, WidgetType::kTextLabel, 1, 2, first_style::kTitle};
  size_t count = 2;
  first_page_texts_[0] = TextOf(engine_, engine_.hii_handle(), engine::Engine::kTitleString);
  engine::FormTables& tables = engine_.tables();
  // Page 0 is left out, and the loop ends when the 16 rows are used, so titled forms after the
  // fourteenth are not listed.
  for (uint32_t p = 1; p < tables.page_count() && count < std::size(rows); ++p) {
    const engine::SetupPage& page = (*tables.GetPage(p))->record();
    if (!LiveHandle(page.hii_handle) || page.parent_index > 1 || (page.flags & 1) != 0) continue;
    std::u16string title = TextOf(engine_, HandleOf(page.hii_handle), page.title);
    // A page without a title takes no row, which keeps the lines free of gaps and the texts in
    // step with the rows.
    if (title.empty()) continue;
    first_page_texts_[count - 1] = std::move(title);
    rows[count] = {
        0, 0, gui::ValueType::kNone, WidgetType::kTextLabel, 1, static_cast<uint32_t>(count + 1), first_style::kLine};
    ++count;
  }
  first_page_ = BuildPageFromRows(std::span(rows, count), kFirstPageKind, {FirstPageKindOf, false}, kFirstPageStyles,
                                  session_.scale());
  // The lines go one below the other.
  for (size_t i = 2; i < count; ++i) {
    // The line style has no y, so it is added here and must be scaled by hand. Node 4 is the third
    // line: 120 + 2 * 40 = 200, which becomes 300 at a vertical scale of 1.5.
    const int32_t y = static_cast<int32_t>(static_cast<float>(kLineTop + static_cast<int32_t>(i - 2) * kLinePitch) *
                                           session_.scale().y);
    first_page_.nodes[i].attributes.Append(kY, base::Bytes(reinterpret_cast<const uint8_t*>(&y), sizeof y));
  }
}

bool SetupPages::BuildAdvancedPage() {
  if (advanced_) return true;
  ItemContext& items = session_.items().context();
  // The page is built on a reference to this host, so the host is made first and has to live
  // longer than the page.
  advanced_host_ = std::make_unique<VisitPageHost>(items, session_.factory());
  RegisterAdvancedPageBehaviours(*items.behaviours);
  AdvancedPageOptions options;
  options.scale = session_.scale();
  options.state = items.state;
  options.without_logo = board_item_control_.value_or(0) != 0;
  options.handlers = SetupFrameHandlers();
  options.handlers.qv_mode = OnQvModeButton;
  options.handlers.fan_control = OpenFanControlPage;
  advanced_ = AdvancedModePage::Build(engine_.tables(), *advanced_host_, session_.items().rows(), options);
  // A missing advanced page ends the build here, while a missing monitor panel does not: the
  // function then still returns true and the page is shown without it.
  if (advanced_ == nullptr) return false;
  // The hardware monitor stands right of the form host.
  RegisterMonitorPanelBehaviours(*items.behaviours);
  monitor_host_ = MakeVisitMonitorHost(session_);
  monitor_ = HardwareMonitorPanel::Build(*monitor_host_, session_.scale());
  if (monitor_ != nullptr) monitor_->AttachTo(advanced_->root());
  return true;
}

void SetupPages::BuildQvPage() {
  if (qv_) return;
  qv_ = std::make_unique<QvVisit>(session_);
  QvPageOptions options;
  options.without_logo = board_item_control_.value_or(0) != 0;
  options.date_time = &OnClockClicked;
  options.boot_menu = &OnBootMenuButton;
  options.language = &OnLanguageButton;
  options.led = &OnLedButton;
  options.fan_control = OpenFanControlPage;
  options.search = &OnSearchButton;
  // The object is dropped when its build fails, so qv() is null rather than a visit without a
  // page.
  if (!qv_->Build(options)) qv_.reset();
}

FanControlPage& SetupPages::fan_page() {
  if (!fan_page_) {
    RegisterFanPageBehaviours(*session_.items().context().behaviours);
    fan_page_ = std::make_unique<FanControlPage>(session_);
  }
  return *fan_page_;
}

void SetupPages::ShowAdvancedFace(ItemRecord* focus) {
  // Taken when setup opened on the Qv face or when the advanced page could not be built. The focus
  // asked for is ignored then, because no form has been opened yet.
  if (!advanced_started_ || !advanced_) {
    if (!ShowAdvancedPage()) ShowFirstForm();
    return;
  }
  PageItemNode& root = advanced_->root();
  return_page = &root;
  return_item = focus != nullptr ? focus : root.record;
  // The values are read again before the page is shown, so it does not appear with old ones first.
  if (current_form_page != nullptr) session_.display().RefreshItemTreeValues(*current_form_page);
  session_.display().ShowPage(&root, return_item);
}

bool SetupPages::ShowAdvancedPage() {
  if (!BuildAdvancedPage()) return false;
  advanced_started_ = true;
  PageItemNode& root = advanced_->root();
  return_page = &root;
  return_item = root.record;
  session_.display().ShowPage(&root, nullptr);
  // The frame is already on the screen at this point, so a first form that does not open still
  // counts as success. current_form_page and current_form_id then keep their earlier values.
  if (!advanced_->StartOnFirstForm()) return true;
  if (FormPageTree* first = advanced_->navigation().current) {
    current_form_page = &first->page;
    current_form_id = first->form_id;
  }
  return true;
}

void SetupPages::ShowFirstForm() {
  BuildFirstPage();
  PageItemNode* root = first_page_.root;
  if (root == nullptr) return;
  return_page = root;
  return_item = root->record;
  session_.display().ShowPage(root, nullptr);
  // Texts of their own: the page keeps them, the widgets show copies.
  for (size_t i = 1; i < first_page_.count; ++i) {
    // The rows carry no string id, so the widgets get their texts here, after ShowPage. Node 0 is
    // the page itself and is skipped.
    if (gui::Widget* w = first_page_.nodes[i].widget) {
      w->SetValueType(gui::ValueType::kText);
      w->SetValue(TextBuffer(first_page_texts_[i - 1]));
    }
  }
}

std::optional<uint32_t> SetupPages::FindPageByFormId(uint16_t form_id) const {
  if (!engine_.has_tables()) return std::nullopt;
  engine::FormTables& tables = engine_.tables();
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    const engine::SetupPage& page = (*tables.GetPage(p))->record();
    if (!LiveHandle(page.hii_handle) || page.form_id != form_id) continue;
    const engine::PageIdInfo* identity = tables.PageIdentity(p);
    // Stricter than FindPageByFormIdAndGuid: a page without identity is no match here.
    if (identity != nullptr && identity->formset == kMainFormset) return p;
  }
  return std::nullopt;
}

std::optional<uint32_t> SetupPages::FindPageByFormIdAndGuid(const FormKey& key) const {
  if (!engine_.has_tables()) return std::nullopt;
  engine::FormTables& tables = engine_.tables();
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    const engine::SetupPage& page = (*tables.GetPage(p))->record();
    if (!LiveHandle(page.hii_handle) || page.form_id != key.form_id) continue;
    const engine::PageIdInfo* identity = tables.PageIdentity(p);
    // Table order decides: a page without identity that stands before the exact match is the one
    // returned.
    if (identity == nullptr || identity->formset == key.formset) return p;
  }
  return std::nullopt;
}

base::Status SetupPages::LeaveCurrentForm() {
  // The form pages and their link list belong to the "Advanced Mode" page; the reaction goes through the items'
  // page state as any item event does.
  ItemContext& context = session_.items().context();
  // The state is loaded before the call and stored after it, even when the call reports an error,
  // so that what it changed in the state is not lost.
  if (context.pages != nullptr && context.state != nullptr) context.pages->LoadPageState(*context.state);
  // The qualifier selects the free function. The bare name would find this member, which takes no
  // argument.
  const base::Status status = setup::LeaveCurrentForm(context);
  if (context.pages != nullptr && context.state != nullptr) context.pages->StorePageState(*context.state);
  return status;
}

void SetupPages::RebindFormPages() {
  if (!advanced_ || !engine_.has_tables()) return;
  ItemContext& context = session_.items().context();
  engine::FormTables& tables = engine_.tables();
  for (const std::unique_ptr<FormPageTree>& page : advanced_->form_pages().links()) {
    base::Result<engine::SetupPage*> record = tables.GetPageRecord(page->page_index);
    // A table index may hold another form after the re-parse. Such a page is left as it is, since
    // binding its rows by index would tie them to the wrong controls.
    if (!record.ok() || !LiveHandle((*record)->hii_handle) || (*record)->form_id != page->form_id) continue;
    RebindControlRows(context, page->list, page->page_index);
  }
  // The open form makes its special rows again and shows its values anew; the others do so when they are opened.
  PageItemNode* open = current_form_page;
  if (open == nullptr || open->widget == nullptr || open->record == nullptr) return;
  // The special rows are made again before the values are refreshed, so that the new rows get
  // their values too.
  RefreshSpecialRows(context, *open, open->record->page_index);
  if (context.pages != nullptr) context.pages->RefreshItemTreeValues(*open);
  // Rows remade are new widgets: they join the focus lists; the others keep their places there.
  session_.display().ApplyItemDirtyLevels(*open);
}

void SetupPages::DiscardBoardState() {
  // A launcher order dragged since the last save goes with the other unsaved changes.
  if (start_ != nullptr) start_->DropLayoutOrder();
  // An empty string means that no language has been recorded yet. An unchanged language is not set
  // again.
  if (language_at_save_.empty() || engine_.strings().engine_language() == language_at_save_) return;
  engine_.strings().SetEngineLanguage(language_at_save_);
}

void SetupPages::RememberSavedLanguage() { language_at_save_ = std::string(engine_.strings().engine_language()); }

}  // namespace setup
