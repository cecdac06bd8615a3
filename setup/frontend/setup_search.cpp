/*
 * Searches the prompts of the main formset's settings and shows the matches as working setup rows
 * in a dialog over the advanced or Qv page. Open saves the page underneath, its return targets and
 * the open form, then builds the dialog. The Enter key or the OK button brings the typed text to
 * Search, which collects the matches, replaces the result rows and makes the dialog stand for the
 * open form. Close puts the saved state back and shows the old page. The search object belongs to
 * the dialog session, and the free handlers reach it through Running().
 */
#include "setup/frontend/setup_search.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/question_fields.h"
#include "gui/runtime/application.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/widget_values.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/advanced_page.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/form_pages.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/popup_dialogs.h"
#include "setup/frontend/widget_factory.h"

namespace setup {
namespace {

using engine::EngineKind;

// Forms whose settings are never searched.
constexpr uint16_t kUnsearchedForms[] = {10082, 10005, 10081, 10261, 10038, 10025, 10022, 10023,
                                         10024, 10259, 10027, 10028, 10275, 10041, 10069, 10070,
                                         10075, 10072, 10073, 10053, 10054, 10055, 10056};
// CollectMatches takes only controls whose condition value is kNoCondition. BuildRows asks again
// and drops a control whose value is kSpecialCondition by then.
constexpr uint16_t kSpecialCondition = 0xFFFF;
constexpr uint16_t kNoCondition = 0xFFFE;
constexpr uint16_t kSearchTitle = 194;
constexpr uint16_t kOkText = 196;
constexpr uint16_t kExitText = 197;
constexpr uint16_t kNoteText = 198;
// The not-found message quotes at most this much of its text.
constexpr size_t kMostMessageCharacters = 100;

namespace row {
// Each number serves both as the row's local id in the dialog and as the key of its style in
// kStyles, so a new row needs a number that is still free in both.
inline constexpr uint32_t kRoot = 0x0C;
inline constexpr uint32_t kDim = 0x0D;
inline constexpr uint32_t kFrame = 0x0E;
inline constexpr uint32_t kInputPanel = 0x0F;
inline constexpr uint32_t kTitle = 0x10;
inline constexpr uint32_t kQuery = 0x11;
inline constexpr uint32_t kOk = 0x12;
inline constexpr uint32_t kExit = 0x13;
inline constexpr uint32_t kNote = 0x14;
inline constexpr uint32_t kSeparator = 0x15;
inline constexpr uint32_t kResultPanel = 0x16;
inline constexpr uint32_t kResultList = 0x17;
inline constexpr uint32_t kTitleBar = 0x18;
inline constexpr uint32_t kFace = 0x19;
}  // namespace row

// Null when no dialog session exists, so the handlers below do nothing outside one.
SetupSearch* Running() {
  DialogSession* s = DialogSession::Current();
  return s != nullptr ? &s->search : nullptr;
}

uint64_t OnExitButton(uint64_t record, uint64_t) {
  // All ones stands for no record, and such a call is ignored. The root row carries this handler
  // as well as the Exit button.
  if (record == ~uint64_t{0}) return 0;
  if (SetupSearch* s = Running()) s->Close();
  return 0;
}

uint64_t OnOkButton(uint64_t record, uint64_t) {
  if (record == ~uint64_t{0}) return 0;
  if (SetupSearch* s = Running()) s->OnOk();
  return 0;
}

uint64_t OnQueryEnter(uint64_t record, uint64_t detail) {
  SetupSearch* s = Running();
  // The detail is the address of the typed text, so 0 and all ones are turned away before the
  // cast. The text must end in a zero character, since its length is found from that.
  if (s == nullptr || record == ~uint64_t{0} || detail == 0 || detail == ~uint64_t{0}) return 0;
  s->Search(reinterpret_cast<const char16_t*>(detail));  // NOLINT(performance-no-int-to-ptr)
  return 0;
}

// The root and the two panels: Escape that no widget took leaves the dialog.
class SearchFrameBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    // A close ends here and is not passed on. The other events go to the ordinary row behaviour.
    if (code == gui::cb::kClosed) {
      if (SetupSearch* s = Running()) s->Close();
      return;
    }
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};
const SearchFrameBehaviour kSearchFrame;

// The query keeps what the user typed: it has no value of its own to be read again.
class SearchQueryBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};
const SearchQueryBehaviour kSearchQueryBehaviour;

using W = WidgetType;
using V = gui::ValueType;

// Parents stand before their children, and the dim, frame, face and title bar images before the
// title and panels laid over them. The result list has no rows here: BuildRows adds them after a
// search.
const std::array<PageRow, 14> kRows = {{
    {HandlerData(&OnExitButton), 0, V::kNone, W::kPageContainer, 0, row::kRoot, row::kRoot},
    {0, 0, V::kNone, W::kImage, row::kRoot, row::kDim, row::kDim},
    {0, 0, V::kNone, W::kImage, row::kRoot, row::kFrame, row::kFrame},
    {0, 0, V::kNone, W::kImage, row::kRoot, row::kFace, row::kFace},
    {0, 0, V::kNone, W::kImage, row::kRoot, row::kTitleBar, row::kTitleBar},
    {0, kSearchTitle, V::kText, W::kTextLabel, row::kRoot, row::kTitle, row::kTitle},
    {0, 0, V::kNone, W::kPageContainer, row::kRoot, row::kInputPanel, row::kInputPanel},
    {HandlerData(&OnQueryEnter), 0, V::kText, W::kEditBox, row::kInputPanel, row::kQuery, row::kQuery},
    {HandlerData(&OnOkButton), kOkText, V::kText, W::kTextButton, row::kInputPanel, row::kOk, row::kOk},
    {HandlerData(&OnExitButton), kExitText, V::kText, W::kTextButton, row::kInputPanel, row::kExit, row::kExit},
    {0, kNoteText, V::kText, W::kTextLabel, row::kInputPanel, row::kNote, row::kNote},
    {0, 0, V::kNone, W::kSeparator, row::kRoot, row::kSeparator, row::kSeparator},
    {0, 0, V::kNone, W::kPageContainer, row::kRoot, row::kResultPanel, row::kResultPanel},
    {0, 0, V::kNone, W::kVerticalList, row::kResultPanel, row::kResultList, row::kResultList},
}};

// The search kinds returned here are the ones that Open registers behaviours for, so the two must
// change together. The images, the separator and the result list get kind 0.
uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case row::kRoot:
      return kind::kSearchRoot;
    case row::kInputPanel:
    case row::kResultPanel:
      return kind::kSearchPanel;
    case row::kQuery:
      return kind::kSearchQuery;
    case row::kOk:
    case row::kExit:
      return kind::kFrameButton;
    case row::kTitle:
    case row::kNote:
      return kind::kStaticText;
    default:
      return 0;
  }
}

// A wide panel: the query with its buttons and the note at the top, the results under a rule, each a setup row as
// wide as the form pages' rows.
constexpr DialogBox kBox{.width = 880, .height = 660};
constexpr int32_t kFieldWidth = 420;
constexpr int32_t kInputHeight = 96;
// The results begin at 96 + 16 = 112 below the top of the body. The rule, 2 high and placed at 96
// + 4 = 100, lies in the gap between.
constexpr int32_t kResultsTop = kInputHeight + 16;
// The buttons centred on the query's field.
constexpr uint64_t kButtonInField = (theme::dialog::kFieldHeight - theme::dialog::kButtonHeight) / 2 + 1;

constexpr uint32_t kPartByPart = 2;

constexpr auto kStyles = [] {
  namespace a = gui::attr;
  namespace d = theme::dialog;
  const DialogBox& b = kBox;
  DialogStyles<192> s;
  s.Panel(row::kRoot, 768, row::kDim, row::kFrame, row::kFace, row::kTitleBar, row::kTitle, b);
  // Tab goes from the query to its buttons and on to the results.
  s.With(row::kRoot, gui::attr::kNavigationMode, kPartByPart);
  s.Place(row::kInputPanel, b.ContentX(), b.BodyY(), b.ContentWidth(), kInputHeight);
  s.Field(row::kQuery, 0, 0, kFieldWidth);
  s.With(row::kQuery, a::kVAlign, 1);
  s.Button(row::kOk, kFieldWidth + 16, -1);
  s.With(row::kOk, a::kY, kButtonInField);
  s.Button(row::kExit, kFieldWidth + 16 + d::kButtonWidth + d::kButtonGap, -1);
  s.With(row::kExit, a::kY, kButtonInField);
  // The note takes what the field leaves of the input area: it starts 12 below the field and ends
  // exactly at kInputHeight.
  s.Text(row::kNote, 0, d::kFieldHeight + 12, b.ContentWidth(), kInputHeight - d::kFieldHeight - 12,
         theme::type::kHelp);
  s.With(row::kNote, a::kTextColor, theme::color::kTextQuiet);
  s.With(row::kNote, a::kVAlign, 0);
  s.Place(row::kSeparator, b.ContentX(), b.BodyY() + kInputHeight + 4, b.ContentWidth(), 2);
  s.With(row::kSeparator, a::kTextColor, d::kRule);
  // The panel reaches 8 past the content on both sides, hence the 16 added to its width. The list
  // below has the same size and fills it.
  s.Place(row::kResultPanel, b.ContentX() - 8, b.BodyY() + kResultsTop, b.ContentWidth() + 16,
          b.Bottom() - d::kPadding - b.BodyY() - kResultsTop);
  s.Place(row::kResultList, 0, 0, b.ContentWidth() + 16, b.Bottom() - d::kPadding - b.BodyY() - kResultsTop);
  s.With(row::kResultList, a::kListThumbColor, theme::field::kThumb);
  return s;
}();

// A context from here has an engine with tables, so callers use those without a test. Its state,
// behaviours and pages may still be null and are tested where they are used.
ItemContext* Items() {
  ItemContext* context = GetItemEventContext();
  if (context == nullptr || context->engine == nullptr || !context->engine->has_tables()) return nullptr;
  return context;
}

bool Searchable(EngineKind kind) {
  return kind == EngineKind::kOneOf || kind == EngineKind::kCheckbox || kind == EngineKind::kNumeric ||
         kind == EngineKind::kString;
}

}  // namespace

std::u16string UpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // Only a to z change, so "Fan é" becomes "FAN é": letters outside ASCII match in the same case
    // alone.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

bool SearchQueryTooShort(std::u16string_view query) {
  if (query.empty()) return true;
  // A single digit is enough to search for, a single other character is not: "5" passes, "a" is
  // too short and "ab" passes.
  return query.size() == 1 && (query[0] < u'0' || query[0] > u'9');
}

bool PromptMatches(std::u16string_view prompt, std::u16string_view upper_query) {
  // Searching for an empty string would succeed in any prompt, so it is refused here. The query
  // must already be in upper case: "FAN" is found in "Cpu Fan Speed", while "fan" would not be,
  // because the prompt is raised first.
  if (upper_query.empty()) return false;
  return UpperAscii(prompt).find(upper_query) != std::u16string::npos;
}

bool FormSearched(uint16_t form_id) {
  return form_id != 0 &&
         std::find(std::begin(kUnsearchedForms), std::end(kUnsearchedForms), form_id) == std::end(kUnsearchedForms);
}

// Frees the dialog's tree without showing a page or restoring any state, which is left to Close.
SetupSearch::~SetupSearch() {
  ReleaseDialogTree(dialog_.root);
  dialog_ = {};
}

void SetupSearch::Build() {
  // The old tree is released first because the same member receives the new one. When the build
  // fails the root is null, and Open gives up on that.
  ReleaseDialogTree(dialog_.root);
  RebuildPageFromRows(dialog_, kRows, kind::kSearchRoot, {KindOf, true}, kStyles.table(), session_.host.Scale());
  if (dialog_.root == nullptr) return;
  for (const uint32_t id : {row::kRoot, row::kInputPanel, row::kResultPanel, row::kQuery}) {
    if (PageItemNode* node = FindLocal(dialog_.root, id)) node->active = true;
  }
  if (PageItemNode* query = FindLocal(dialog_.root, row::kQuery)) query->value_format = gui::ValueFormat::kTextLengths;
}

void SetupSearch::Open() {
  ItemContext* context = Items();
  if (context == nullptr) return;
  DialogHost& host = session_.host;
  PageItemNode* current = host.CurrentPage();
  AdvancedModePage* advanced = AdvancedModePage::Current();
  const bool over_advanced = advanced != nullptr && current == &advanced->root();
  const bool over_qv = current != nullptr && current == host.Page(MainPage::kQv);
  // While the dialog is shown it is itself the current page, so a second Open returns here and
  // cannot overwrite the saved page with the dialog.
  if (!over_advanced && !over_qv) return;
  if (context->behaviours != nullptr) {
    // Registered before the tree is built, so that the behaviours are there when the rows of these
    // kinds need them.
    context->behaviours->Register(kind::kSearchRoot, kSearchFrame);
    context->behaviours->Register(kind::kSearchPanel, kSearchFrame);
    context->behaviours->Register(kind::kSearchQuery, kSearchQueryBehaviour);
  }
  // The rows of an earlier search are taken down while the old tree still exists, before Build
  // releases it.
  ClearRows();
  query_.clear();
  results_.clear();
  Build();
  // Nothing has been saved and open_ is still false, so a later Close does nothing and the page
  // underneath stays.
  if (dialog_.root == nullptr) return;
  PageState* state = context->state;
  saved_page_ = current;
  // This is the item focused when the page comes back. The return page and item below are kept
  // apart from it, since they say where dialogs opened from that page return to.
  saved_item_ = state != nullptr ? state->return_item : host.ReturnItem();
  saved_return_page_ = host.ReturnPage();
  saved_return_item_ = host.ReturnItem();
  saved_form_page_ = state != nullptr ? state->current_form_page : nullptr;
  open_ = true;
  PageItemNode* query = FindLocal(dialog_.root, row::kQuery);
  host.ShowPage(dialog_.root, query != nullptr ? query->record : nullptr);
  // The field takes up to 32 characters and starts empty.
  if (query != nullptr && query->widget != nullptr) {
    base::Result<base::Buffer> empty = gui::TextValue(u"");
    if (empty) {
      // Search cuts the text to the same length once more, so the limit also holds when this step
      // was skipped for want of memory.
      query->widget->SetData(std::make_unique<gui::TextLimits>(0, static_cast<uint16_t>(kSearchQueryLength)));
      query->widget->SetValueType(gui::ValueType::kText);
      query->widget->SetValue(empty.ReleaseValue());
    }
  }
}

void SetupSearch::OnOk() {
  PageItemNode* query = FindLocal(dialog_.root, row::kQuery);
  if (query == nullptr || query->widget == nullptr) return;
  // Enter makes the field report its text, which runs the search.
  gui::Ref<gui::Widget> keep(query->widget);
  // The key can run a whole search, with page changes and a message box, before it returns. The
  // reference taken above keeps the widget alive until then.
  query->widget->OnKey(gui::key::kEnter);
}

void SetupSearch::ShowMessage(uint16_t title, std::u16string_view text) {
  DialogHost& host = session_.host;
  // The box returns to the dialog.
  host.SetReturnPage(dialog_.root, nullptr);
  // The message box needs a string that ends in zero, which a view does not promise. The copy
  // lives until the box has returned.
  const std::u16string copy(text);
  (void)session_.popups.ShowMessageBoxIdText(title, copy.c_str(), message_box::kOneButton, nullptr);
  // Back in the dialog, the query can be typed again.
  PageItemNode* query = FindLocal(dialog_.root, row::kQuery);
  host.ShowPage(dialog_.root, query != nullptr ? query->record : nullptr);
}

void SetupSearch::Search(std::u16string_view text) {
  ItemContext* context = Items();
  if (context == nullptr || !open_ || dialog_.root == nullptr) return;
  // Copied and cut at once, because the view points at text that belongs to the caller and the
  // steps below change the dialog.
  query_.assign(text.substr(0, kSearchQueryLength));
  DialogHost& host = session_.host;
  // A query that is too short leaves the rows of the last search standing, as neither the results
  // nor the rows have been touched yet.
  if (SearchQueryTooShort(query_)) {
    ShowMessage(0, host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), strings::kSearchTooShort));
    return;
  }
  query_ = UpperAscii(query_);
  CollectMatches(*context);
  // The old rows go before the new ones are built, since BuildRows adds to whatever the list
  // holds.
  ClearRows();
  BuildRows(*context);
  // The dialog stands for the open form from now on: a value changed in its rows refreshes it.
  if (PageState* state = context->state) {
    state->return_page = dialog_.root;
    state->return_item = nullptr;
    state->current_form_page = dialog_.root;
  }
  host.SetReturnPage(dialog_.root, nullptr);
  host.ShowPage(dialog_.root, nullptr);
  if (results_.empty()) {
    std::u16string message =
        host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings), strings::kSearchNotFound);
    // The first placeholder is replaced as plain text, so a percent sign typed in the query has no
    // special meaning. The cut to 100 characters comes after it and counts the query too.
    const size_t at = message.find(u"%s");
    if (at != std::u16string::npos) message.replace(at, 2, query_);
    if (message.size() > kMostMessageCharacters) message.resize(kMostMessageCharacters);
    // ShowMessage takes its title as a string id, so the title's text is first given one through
    // message_.
    ShowMessage(message_.Set(host, host.GetString(reinterpret_cast<uint64_t>(engine::kEngineStrings),
                                                  strings::kSearchNotFoundTitle)),
                message);
  }
}

// Results come in table order, by page and then by position in the page. Both loops test the
// limit, so a full list ends the search at once.
void SetupSearch::CollectMatches(ItemContext& context) {
  results_.clear();
  engine::FormTables& tables = context.engine->tables();
  for (uint32_t p = 0; p < tables.page_count() && results_.size() < kMostSearchResults; ++p) {
    base::Result<engine::FormPage*> page = tables.GetPage(p);
    if (!page.ok()) continue;
    const engine::SetupPage& record = (*page)->record();
    if (record.hii_handle == 0 || record.hii_handle == engine::kRemovedPageHandle || !FormSearched(record.form_id)) {
      continue;
    }
    const engine::PageIdInfo* id = tables.PageIdentity(p);
    // A page without identity is left out, since it cannot be shown to belong to the main formset.
    if (id == nullptr || id->formset != kMainFormset) continue;
    for (uint32_t position = 0; position < (*page)->control_count() && results_.size() < kMostSearchResults;
         ++position) {
      const uint32_t index = (*page)->control_index(position);
      if (index >= tables.control_count()) continue;
      const engine::FormControl& control = tables.control_at(index);
      const engine::SetupControl& c = control.record();
      // The kind is tested first, so the condition is worked out only for controls that hold a
      // value. A control with any condition value other than kNoCondition is not offered.
      if (!Searchable(c.kind) || context.engine->forms().walk().GetConditionValue(control) != kNoCondition) continue;
      const uint16_t prompt = engine::GetQuestionPrompt(control.question_opcode());
      if (prompt == 0) continue;
      // The English prompt, else the one in the user's language.
      engine::HiiStrings& strings = context.engine->strings();
      base::Result<base::Text> text = strings.GetHiiString(engine::HandleOf(c.hii_handle), prompt, u"en-US");
      // The user's language is tried only when the English string cannot be read. An English
      // prompt that is there but empty is not replaced, and the control is skipped.
      if (!text.ok()) text = strings.GetHiiString(engine::HandleOf(c.hii_handle), prompt);
      if (!text.ok() || text->view().empty()) continue;
      if (PromptMatches(text->view(), query_)) results_.push_back({p, position});
    }
  }
}

void SetupSearch::ClearRows() {
  PageItemNode* list = FindLocal(dialog_.root, row::kResultList);
  if (list == nullptr) return;
  // The first child is read afresh each time round, and the loop ends because DropOwnedChild takes
  // it off the list. Its widgets are destroyed first, while the node that leads to them still
  // exists.
  while (PageItemNode* c = list->first_child) {
    DestroyItemWidgets(*c);
    DropOwnedChild(*list, *c);
  }
}

void SetupSearch::BuildRows(ItemContext& context) {
  PageItemNode* list = FindLocal(dialog_.root, row::kResultList);
  if (list == nullptr) return;
  engine::FormTables& tables = context.engine->tables();
  for (const SearchResult& result : results_) {
    // Results are kept as positions, so the control is looked up again here and a position that is
    // no longer valid is skipped.
    base::Result<engine::FormControl*> control = tables.PageControl(result.page_index, result.position);
    if (!control.ok() || context.engine->forms().walk().GetConditionValue(**control) == kSpecialCondition) continue;
    RowOptions options;
    PageItemNode* row = BuildControlRow(context, *list, tables.HandleAt(result.page_index, result.position), options);
    // The rows take the form pages' styles, not the dialog's, so a setting looks the same here as
    // on its own form.
    if (row != nullptr) ApplyStyleTable(*row, FormPages::Styles(), session_.host.Scale());
  }
  if (list->widget != nullptr) {
    const WidgetFactoryContext& factory = session_.host.Factory();
    // The widgets have to exist before they can be bound, and are bound before the refresh fills
    // in their values.
    CreateItemTreeWidgets(*list, factory);
    UpdateItemTreeWidgets(*list, TreeUpdate::kBind, factory);
    UpdateItemTreeWidgets(*list, TreeUpdate::kRefresh, factory);
  }
}

void SetupSearch::Close() {
  if (!open_) return;
  // Cleared first, so that a second close arriving while the dialog is taken down returns at the
  // test above.
  open_ = false;
  ItemContext* context = Items();
  DialogHost& host = session_.host;
  query_.clear();
  results_.clear();
  ClearRows();
  // The context is null when the engine no longer has tables. The page state is then left alone,
  // but the host still goes back to the saved page.
  if (context != nullptr && context->state != nullptr) {
    context->state->return_page = saved_return_page_;
    context->state->return_item = saved_return_item_;
    context->state->current_form_page = saved_form_page_;
  }
  host.SetReturnPage(saved_return_page_, saved_return_item_);
  host.ShowPage(saved_page_, saved_item_);
  // What was changed in the dialog shows at once.
  if (saved_form_page_ != nullptr) host.RefreshItemTreeValues(*saved_form_page_);
  if (saved_page_ != nullptr && context != nullptr && context->pages != nullptr) {
    context->pages->ApplyItemDirtyLevels(*saved_page_);
  }
  // The page under the pointer has just changed, so the hover left from the dialog is dropped.
  host.App().ClearHover();
}

void OnSearchKey(ItemContext&) {
  if (SetupSearch* s = Running()) s->Open();
}

uint64_t OnSearchButton(uint64_t record, uint64_t) {
  // Both 0 and all ones are refused here, and Open itself decides whether the current page allows
  // a search.
  if (record == 0 || record == ~uint64_t{0}) return 0;
  if (SetupSearch* s = Running()) s->Open();
  return 0;
}

}  // namespace setup
