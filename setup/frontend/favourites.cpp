/*
 * Lets the user pick setup questions as favourites, shows them in a list and opens the form a
 * question lies on. A favourite is stored as a place (opcode position, sub key, form id) and
 * looked up again in the form tables whenever a row is built, so entries and rows can differ in
 * number. Button and row handlers find the running Favourites through the dialog session, and its
 * methods change list_, the page's node tree and the delete-all mark together. BuildPage starts
 * from scratch at each opening, which makes earlier node and record pointers stale. The list loads
 * on first use, and the advanced page's favourites tab draws its rows from the same entries.
 */
#include "setup/frontend/favourites.h"

#include <algorithm>
#include <array>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/question_fields.h"
#include "gui/runtime/deferred_handler.h"
#include "gui/runtime/focus.h"
#include "gui/widgets/list_item.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/tree_node.h"
#include "gui/widgets/view.h"
#include "gui/widgets/widget_env.h"
#include "resources/strings/string_ids.h"
#include "setup/frontend/advanced_page.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/form_pages.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/timing_cells.h"
#include "setup/frontend/widget_factory.h"

namespace setup {
namespace {

namespace fs = favourites_style;
namespace ft = favourites_text;
using engine::EngineKind;

// Three forms with a place of their own. The tree of kMainForm is the one shown when the page
// opens. kRootForm is the parent of the tab forms and gets no category button. kHiddenForm is left
// out of the categories, the submenu branches and the search for built-in favourites.
constexpr uint16_t kMainForm = form_id::kMain;
constexpr uint16_t kRootForm = form_id::kRoot;
constexpr uint16_t kHiddenForm = form_id::kHidden;
constexpr uint16_t kSpecialCondition = 0xFFFF;
// Submenus that lead to these forms show as leaves in the tree.
constexpr uint16_t kUnexpandedForms[] = {10025, 10022, 10023, 10024, 10038, 10081, 10259, 10027, 10028};

// AppendDefaults compares both the form and the prompt with these pairs, so an entry does not
// depend on where the question stands in its form. The resulting list follows the order of the
// pages and their controls, not the order of this table.
constexpr DefaultFavorite kDefaults[] = {
    {1975, 10009}, {2021, 10009}, {1839, 10009}, {1843, 10009}, {1842, 10009}, {1846, 10009},
    {1849, 10009}, {1938, 10009}, {195, 10037},  {505, 10010},  {2918, 10010}, {38, 10015},
    {2338, 10015}, {36, 10089},   {1773, 10089}, {1218, 10015},
};

// Gives the event context only when its engine has form tables, so callers that got a non-null
// result use context->engine and its tables without further checks. With null they give up
// quietly.
ItemContext* Items() {
  ItemContext* context = GetItemEventContext();
  if (context == nullptr || context->engine == nullptr || !context->engine->has_tables()) return nullptr;
  return context;
}

// A stored favourite holds a form id but no formset, and lookups assume kMainFormset. Questions of
// other formsets therefore have to be kept out of the trees and the built-in list, or their
// entries would be looked up in the wrong formset.
bool InMainFormset(const engine::FormTables& tables, uint32_t page_index) {
  const engine::PageIdInfo* id = tables.PageIdentity(page_index);
  return id != nullptr && id->formset == kMainFormset;
}

// A page record can outlive its form: a zero handle or the removed-page handle marks one that must
// not be listed, expanded or searched.
bool LivePage(const engine::SetupPage& p) { return p.hii_handle != 0 && p.hii_handle != engine::kRemovedPageHandle; }

bool CanBeFavorite(EngineKind kind) {
  return kind != EngineKind::kFormLevelMarker && kind != EngineKind::kLabel && kind != EngineKind::kText &&
         kind != EngineKind::kSubtitle && kind != EngineKind::kInconsistentIf && kind != EngineKind::kNoSubmitIf;
}

// A question hidden by a comparison with 0xFFFF never shows: it is no favourite.
bool Qualifies(ItemContext& context, const engine::FormControl& control) {
  return context.engine->forms().walk().GetConditionValue(control) != kSpecialCondition;
}

// Stricter than Qualifies: the kind must be a real question or submenu and the control record
// needs a prompt, since a tree row without text could not be told apart. The cheap tests come
// first and the condition lookup last.
bool QualifiesForTree(ItemContext& context, const engine::FormControl& control) {
  const engine::SetupControl& c = control.record();
  return CanBeFavorite(c.kind) && c.prompt != 0 && Qualifies(context, control);
}

// The prompt that a question shows in the tree and the list.
uint16_t PromptOf(const engine::FormControl& control) {
  // The prompt in the question's own opcode wins; the control record's prompt is used when that
  // one is 0. AppendDefaults uses the opcode's prompt alone.
  const uint16_t prompt = engine::GetQuestionPrompt(control.question_opcode());
  return prompt != 0 ? prompt : control.record().prompt;
}

Favourites* Running() {
  DialogSession* s = DialogSession::Current();
  return s != nullptr ? &s->favourites : nullptr;
}

// Zero and all ones both stand for "no record" in an event argument, so neither may be turned into
// a pointer.
ItemRecord* RecordOf(uint64_t record) {
  if (record == 0 || record == ~uint64_t{0}) return nullptr;
  return reinterpret_cast<ItemRecord*>(record);  // NOLINT(performance-no-int-to-ptr)
}

// The detail of a list item's report: 3 for its body (or F4), 0 for its action zone (or Delete).
uint32_t DetailOf(uint64_t detail) {
  // Without a detail the report counts as 0, the action zone: a tree row then adds its question
  // and a list row is removed.
  if (detail == 0 || detail == ~uint64_t{0}) return 0;
  return *reinterpret_cast<const uint32_t*>(detail);  // NOLINT(performance-no-int-to-ptr)
}

// ---- Handlers ----

uint64_t DoNothing(uint64_t, uint64_t) { return 0; }

// The button's value is the form id that BuildCategories put there. It came from a 16-bit field,
// so the narrowing loses nothing.
uint64_t OnCategoryItem(uint64_t record, uint64_t) {
  ItemRecord* r = RecordOf(record);
  if (Favourites* f = Running(); f != nullptr && r != nullptr && r->gui) {
    f->ShowCategory(static_cast<uint16_t>(r->gui->value));
  }
  return 0;
}

// The same report means different things in the two columns. Here the row's body shows the help
// and its action adds the question; in OnListItem the body opens the question and the action
// removes it.
uint64_t OnTreeItem(uint64_t record, uint64_t detail) {
  ItemRecord* r = RecordOf(record);
  Favourites* f = Running();
  if (f == nullptr || r == nullptr) return 0;
  if (DetailOf(detail) == gui::cb::kRowFocus) {
    f->ShowQuestionHelp(*r);
  } else {
    f->AddQuestion(*r);
  }
  return 0;
}

uint64_t OnListItem(uint64_t record, uint64_t detail) {
  ItemRecord* r = RecordOf(record);
  Favourites* f = Running();
  if (f == nullptr || r == nullptr) return 0;
  if (DetailOf(detail) == gui::cb::kRowFocus) {
    f->OpenQuestion(*r);
  } else {
    f->RemoveFocused(*r);
  }
  return 0;
}

// This handler and the page's other plain buttons below take nothing from their record. They only
// check that the argument is not the all-ones marker and that a session is running.
uint64_t OnToggleExpandAll(uint64_t record, uint64_t) {
  if (Favourites* f = Running(); f != nullptr && record != ~uint64_t{0}) f->ToggleExpandAll();
  return 0;
}
uint64_t OnPageUp(uint64_t record, uint64_t) {
  if (Favourites* f = Running(); f != nullptr && record != ~uint64_t{0}) f->PageThroughTree(false);
  return 0;
}
uint64_t OnPageDown(uint64_t record, uint64_t) {
  if (Favourites* f = Running(); f != nullptr && record != ~uint64_t{0}) f->PageThroughTree(true);
  return 0;
}
uint64_t OnRecoverDefault(uint64_t record, uint64_t) {
  if (Favourites* f = Running(); f != nullptr && record != ~uint64_t{0}) f->RecoverDefaults();
  return 0;
}
uint64_t OnDeleteAll(uint64_t record, uint64_t) {
  if (Favourites* f = Running(); f != nullptr && record != ~uint64_t{0}) f->DeleteAll();
  return 0;
}
uint64_t OnExit(uint64_t record, uint64_t) {
  if (Favourites* f = Running(); f != nullptr && record != ~uint64_t{0}) f->Exit();
  return 0;
}

// ---- Behaviours: texts of the page's run-time items ----

// A category button shows its form's title; a question its prompt, from the form's package.
class PackageTextBehaviour final : public ItemBehaviour {
 public:
  // page_data holds the HII handle of the package that string_id belongs to. Both must be set
  // together when a record is built, because the same string id can name another text in another
  // package.
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    if (!record.gui) return std::nullopt;
    return HiiTextValue(context, record.gui->page_data, static_cast<uint16_t>(record.gui->string_id));
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};
const PackageTextBehaviour kPackageText;

// The page's root: each tick of the page's timer shows the help of the question that the tree's focus is on.
class FavouritesRootBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    // The tick ends here and is not passed on to the ordinary row behaviour. The comparison with
    // the current root's record keeps a tick for any other record from moving the help text.
    if (code == gui::cb::kTick) {
      if (Favourites* f = Running(); f != nullptr && f->page_root() != nullptr && f->page_root()->record == &record) {
        f->FollowFocus();
      }
      return;
    }
    GuiRowBehaviour().OnEvent(context, record, code, detail);
  }
};
const FavouritesRootBehaviour kFavouritesRoot;

// ---- The page ----

namespace row {
inline constexpr uint32_t kRoot = 1;
inline constexpr uint32_t kBackground = 2;
inline constexpr uint32_t kTreePanel = 3;
inline constexpr uint32_t kListPanel = 4;
inline constexpr uint32_t kTreeTitle = 5;
inline constexpr uint32_t kListTitle = 6;
inline constexpr uint32_t kCategoryArea = 7;
inline constexpr uint32_t kCategoryList = 8;
inline constexpr uint32_t kTreeArea = 9;
inline constexpr uint32_t kTreeButtons = 10;
inline constexpr uint32_t kPageUp = 11;
inline constexpr uint32_t kPageDown = 12;
inline constexpr uint32_t kExpandAll = 13;
inline constexpr uint32_t kExpandLabel = 14;
inline constexpr uint32_t kListArea = 15;
inline constexpr uint32_t kList = 16;
inline constexpr uint32_t kHelp = 17;
inline constexpr uint32_t kBottomButtons = 18;
inline constexpr uint32_t kRecoverDefault = 19;
inline constexpr uint32_t kDeleteAll = 20;
inline constexpr uint32_t kExit = 21;
}  // namespace row

using W = WidgetType;
using V = gui::ValueType;

// The fixed frame of the page. The columns are handler, string, value type, widget type, parent
// row, own row and style; a parent stands before its children. Categories, tree items and
// favourites are not in the table: they are added as nodes under kCategoryList, kTreeArea and
// kList. The array size has to grow with a new row, and a row that reacts or shows text also needs
// its case in KindOf.
const std::array<PageRow, 21> kRows = {{
    {HandlerData(&DoNothing), 0, V::kNone, W::kPageContainer, 0, row::kRoot, fs::kRoot},
    {0, 0, V::kNone, W::kImage, row::kRoot, row::kBackground, fs::kBackground},
    {0, 0, V::kNone, W::kImage, row::kRoot, row::kTreePanel, fs::kTreePanel},
    {0, 0, V::kNone, W::kImage, row::kRoot, row::kListPanel, fs::kListPanel},
    {0, ft::kTreeTitle, V::kText, W::kTextLabel, row::kRoot, row::kTreeTitle, fs::kTreeTitle},
    {0, ft::kListTitle, V::kText, W::kTextLabel, row::kRoot, row::kListTitle, fs::kListTitle},
    {0, 0, V::kNone, W::kPageContainer, row::kRoot, row::kCategoryArea, fs::kCategoryArea},
    {0, 0, V::kNone, W::kVerticalList, row::kCategoryArea, row::kCategoryList, fs::kCategoryList},
    {0, 0, V::kNone, W::kPageContainer, row::kRoot, row::kTreeArea, fs::kTreeArea},
    {0, 0, V::kNone, W::kPageContainer, row::kRoot, row::kTreeButtons, fs::kTreeButtons},
    {HandlerData(&OnPageUp), strings::kFavoritesPageUpSign, V::kText, W::kTextButton, row::kTreeButtons, row::kPageUp,
     fs::kPageUp},
    {HandlerData(&OnPageDown), strings::kFavoritesPageDownSign, V::kText, W::kTextButton, row::kTreeButtons,
     row::kPageDown, fs::kPageDown},
    {HandlerData(&OnToggleExpandAll), strings::kFavoritesExpandSign, V::kText, W::kTextButton, row::kTreeButtons,
     row::kExpandAll, fs::kExpandAll},
    {0, ft::kExpandAll, V::kText, W::kTextLabel, row::kTreeButtons, row::kExpandLabel, fs::kExpandLabel},
    {0, 0, V::kNone, W::kPageContainer, row::kRoot, row::kListArea, fs::kListArea},
    {0, 0, V::kNone, W::kVerticalList, row::kListArea, row::kList, fs::kList},
    {0, ft::kHelp, V::kText, W::kTextLabel, row::kRoot, row::kHelp, fs::kHelp},
    {0, 0, V::kNone, W::kPageContainer, row::kRoot, row::kBottomButtons, fs::kBottomButtons},
    {HandlerData(&OnRecoverDefault), ft::kRecoverDefault, V::kText, W::kTextButton, row::kBottomButtons,
     row::kRecoverDefault, fs::kRecoverDefault},
    {HandlerData(&OnDeleteAll), ft::kDeleteAll, V::kText, W::kTextButton, row::kBottomButtons, row::kDeleteAll,
     fs::kDeleteAll},
    {HandlerData(&OnExit), ft::kExit, V::kText, W::kTextButton, row::kBottomButtons, row::kExit, fs::kExit},
}};

// Chooses the item kind by row id. Containers, images and lists fall to 0; a new button or label
// left out here would get 0 as well.
uint32_t KindOf(const PageRow& r) {
  switch (r.local_id) {
    case row::kRoot:
      return kind::kFavoritesRoot;
    case row::kTreeTitle:
    case row::kListTitle:
    case row::kExpandLabel:
    case row::kHelp:
      return kind::kStaticText;
    case row::kPageUp:
    case row::kPageDown:
    case row::kExpandAll:
    case row::kRecoverDefault:
    case row::kDeleteAll:
    case row::kExit:
      return kind::kFrameButton;
    default:
      return 0;
  }
}

// The layout on the 1024 x 768 design screen: the tree on the left (categories beside the form's tree, its
// paging buttons under it), the list on the right with the help under it, the page's buttons along the bottom.
constexpr int32_t kMargin = 24;
// Worked through, the numbers below give a list panel at x = 24 + 560 + 16 = 600, 400 wide, and a
// tree at x = 218, 354 wide, ending at 572, which is 12 inside the tree panel's right edge at 584.
// The tree ends at y = 72 + 12 + 528 = 612 and its buttons start at 620, so kTreeHeight and the
// button row have to change together.
constexpr int32_t kTop = 72;
constexpr int32_t kPanelHeight = 600;
constexpr int32_t kTreePanelWidth = 560;
constexpr int32_t kListPanelX = kMargin + kTreePanelWidth + 16;
constexpr int32_t kListPanelWidth = 1024 - kMargin - kListPanelX;
constexpr int32_t kCategoryWidth = 170;
constexpr int32_t kTreeX = kMargin + kCategoryWidth + 24;
constexpr int32_t kTreeWidth = kTreePanelWidth - kCategoryWidth - 36;
constexpr int32_t kTreeHeight = kPanelHeight - 72;
constexpr int32_t kListHeight = 440;
constexpr int32_t kItemHeight = 30;
constexpr int32_t kSmallButton = 60;

constexpr uint32_t kPartByPart = 2;

// Built at compile time in design-screen units; the host's scale is applied when the table is put
// on nodes. Children are placed relative to their container, so kFormTree sits at 0, 0 inside
// kTreeArea.
constexpr auto kStyles = [] {
  namespace a = gui::attr;
  namespace c = theme::color;
  DialogStyles<320> s;
  s.Place(fs::kRoot, 0, 0, 1024, 768);
  // Tab goes from part to part: categories, tree, its buttons, the list, the page's buttons.
  s.With(fs::kRoot, gui::attr::kNavigationMode, kPartByPart);
  s.Rectangle(fs::kBackground, 0, 0, 1024, 768, c::kGround);
  s.Rectangle(fs::kTreePanel, kMargin, kTop, kTreePanelWidth, kPanelHeight, c::kPanel);
  s.Rectangle(fs::kListPanel, kListPanelX, kTop, kListPanelWidth, kPanelHeight, c::kPanel);
  for (const auto& [id, x, w] : {std::array<int32_t, 3>{int32_t{fs::kTreeTitle}, kMargin, kTreePanelWidth},
                                 std::array<int32_t, 3>{int32_t{fs::kListTitle}, kListPanelX, kListPanelWidth}}) {
    s.Text(static_cast<uint32_t>(id), x + 4, 24, w, 40, theme::type::kTitle);
    s.With(static_cast<uint32_t>(id), a::kTextColor, c::kTextStrong);
    s.With(static_cast<uint32_t>(id), a::kVAlign, 1);
  }
  s.Place(fs::kCategoryArea, kMargin + 8, kTop + 12, kCategoryWidth, kTreeHeight);
  s.Place(fs::kCategoryList, 0, 0, kCategoryWidth, kTreeHeight);
  s.With(fs::kCategoryList, a::kListThumbColor, theme::field::kThumb);
  // A category: a button the width of the column, the accent's band when focused.
  s.Place(fs::kCategory, -1, -1, kCategoryWidth - 8, kItemHeight + 2);
  s.With(fs::kCategory, a::kFontSize, theme::type::kRow);
  s.With(fs::kCategory, a::kVAlign, 1);
  s.With(fs::kCategory, a::kContentX, 10);
  s.With(fs::kCategory, a::kTextColor, c::kText);
  s.With(fs::kCategory, a::kFocusedTextColor, c::kTextStrong);
  s.With(fs::kCategory, a::kHoverTextColor, c::kTextStrong);
  s.With(fs::kCategory, a::kHoverFocusedTextColor, c::kTextStrong);
  s.With(fs::kCategory, a::kFocusedBackground, c::kAccentSoft);
  s.With(fs::kCategory, a::kHoverBackground, c::kHover);
  s.With(fs::kCategory, a::kHoverFocusedBackground, c::kAccentSoft);
  s.Place(fs::kTreeArea, kTreeX, kTop + 12, kTreeWidth, kTreeHeight);
  // The trees of several forms lie on top of each other in this area, all at 0, 0 and of the same
  // size; ShowCategory makes one of them visible.
  s.With(fs::kTreeArea, a::kClipChildren, 1);
  s.Place(fs::kFormTree, 0, 0, kTreeWidth, kTreeHeight);
  s.With(fs::kFormTree, a::kListThumbColor, theme::field::kThumb);
  for (const uint32_t id : {fs::kTreeItem, fs::kSubmenuItem}) {
    s.Place(id, -1, -1, kTreeWidth - 16, -1);
    s.With(id, a::kAutoHeight, 1);
    s.With(id, a::kFontSize, theme::type::kRow);
    s.With(id, a::kTextColor, id == fs::kSubmenuItem ? c::kAccent : c::kText);
    s.With(id, a::kFocusedTextColor, c::kTextStrong);
    // The expander belongs to the submenu style. BuildBranch gives that style to every reference,
    // also to those it leaves as leaves, and marks the ones it expands with a value of 1.
    s.With(id, gui::attr::kHasExpander, id == fs::kSubmenuItem ? 1 : 0);
  }
  s.Place(fs::kTreeButtons, kTreeX, kTop + kPanelHeight - 52, kTreeWidth, 36);
  s.Button(fs::kPageUp, 0, 0);
  s.With(fs::kPageUp, a::kWidth, kSmallButton);
  s.Button(fs::kPageDown, kSmallButton + 8, 0);
  s.With(fs::kPageDown, a::kWidth, kSmallButton);
  s.Button(fs::kExpandAll, 2 * (kSmallButton + 8), 0);
  s.With(fs::kExpandAll, a::kWidth, kSmallButton);
  s.Text(fs::kExpandLabel, 3 * (kSmallButton + 8) + 4, 0, 180, 34, theme::type::kHelp);
  s.With(fs::kExpandLabel, a::kVAlign, 1);
  s.With(fs::kExpandLabel, a::kTextColor, c::kTextQuiet);
  s.Place(fs::kListArea, kListPanelX + 8, kTop + 12, kListPanelWidth - 16, kListHeight);
  s.Place(fs::kList, 0, 0, kListPanelWidth - 16, kListHeight);
  s.With(fs::kList, a::kListThumbColor, theme::field::kThumb);
  s.Place(fs::kFavorite, -1, -1, kListPanelWidth - 24, kItemHeight);
  s.With(fs::kFavorite, a::kFontSize, theme::type::kRow);
  s.With(fs::kFavorite, a::kVAlign, 1);
  s.With(fs::kFavorite, a::kTextColor, c::kText);
  s.With(fs::kFavorite, a::kFocusedTextColor, c::kTextStrong);
  s.With(fs::kFavorite, a::kItemWidth, kListPanelWidth - 24);
  s.With(fs::kFavorite, a::kItemFocusedBackground, c::kAccentSoft);
  // The help starts at y = 72 + 440 + 36 = 548 and is 600 - 440 - 48 = 112 high, so it ends at
  // 660, within the list panel's bottom edge at 672. A taller list pushes it down and shortens it
  // by the same amount.
  s.Text(fs::kHelp, kListPanelX + 16, kTop + kListHeight + 36, kListPanelWidth - 32, kPanelHeight - kListHeight - 48,
         theme::type::kHelp);
  s.With(fs::kHelp, a::kTextColor, c::kTextQuiet);
  s.With(fs::kHelp, a::kVAlign, 0);
  s.Place(fs::kBottomButtons, kMargin, kTop + kPanelHeight + 20, 1024 - 2 * kMargin, 40);
  // The three buttons are set from the right edge of a 976 wide bar: Exit at 816, Delete All at
  // 644 and Recover Default at 472, each 160 wide with 12 between them.
  s.Button(fs::kRecoverDefault, 1024 - 2 * kMargin - 3 * 160 - 2 * 12, 0);
  s.With(fs::kRecoverDefault, a::kWidth, 160);
  s.Button(fs::kDeleteAll, 1024 - 2 * kMargin - 2 * 160 - 12, 0);
  s.With(fs::kDeleteAll, a::kWidth, 160);
  s.Button(fs::kExit, 1024 - 2 * kMargin - 160, 0);
  s.With(fs::kExit, a::kWidth, 160);
  return s;
}();

// Gives the view the keyboard focus, joining it to the focus list first when the display has not.
void TakeFocus(gui::View* v) {
  // A null view is accepted, because callers pass on the result of a search or the view of a node
  // that may have none. Joining comes first so that the focus goes to a view the list knows.
  gui::FocusList* focus = gui::Env().focus;
  if (v == nullptr || focus == nullptr) return;
  focus->AddItem(v, v->enabled());
  focus->SetFocus(v);
}

// Relies on ShowCategory hiding every tree before it shows one: the first visible tree is then the
// chosen category's. Returns null while no tree has a visible view.
PageItemNode* VisibleTree(const std::vector<PageItemNode*>& trees) {
  for (PageItemNode* tree : trees) {
    if (gui::View* v = tree->view(); v != nullptr && v->visible()) return tree;
  }
  return nullptr;
}

// Depth-first search that includes the starting node. The view must not be null, since a node
// without a widget has a null view and would match.
PageItemNode* FindNodeOfView(PageItemNode& node, const gui::View* view) {
  if (node.view() == view) return &node;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) {
    if (PageItemNode* found = FindNodeOfView(*c, view)) return found;
  }
  return nullptr;
}

// Looks at direct children only and needs both the style and the page to agree. BuildFormTree uses
// it to avoid building a second tree for a page.
PageItemNode* FindByPageIndex(PageItemNode& parent, uint32_t style, uint32_t page_index) {
  for (PageItemNode* c = parent.first_child; c != nullptr; c = c->next) {
    if (c->style_id == style && c->record != nullptr && c->record->page_index == page_index) return c;
  }
  return nullptr;
}

}  // namespace

std::span<const DefaultFavorite> DefaultFavorites() { return kDefaults; }

// The identity of a favourite. FindFavoriteQuestion compares the same two control fields, so a
// change here must be made there too, and it also changes what already stored entries mean.
// reserved34 serves as the sub key in spite of its name.
FavoriteEntry EntryOf(const engine::SetupControl& control, uint16_t form_id) {
  return {control.scope_opcode_count, control.reserved34, form_id};
}

// Finds the form's page, then scans its controls in order and returns the first one that may be a
// favourite and has the entry's position and sub key. Nothing is returned for a form that is
// missing or removed; callers treat that as an entry without a row, not as an error.
std::optional<FoundQuestion> FindFavoriteQuestion(engine::FormTables& tables, const FavoriteEntry& entry) {
  base::Result<uint32_t> index = engine::FindPageByFormsetAndForm(tables, kMainFormset, entry.form_id);
  if (!index.ok()) return std::nullopt;
  base::Result<engine::FormPage*> page = tables.GetPage(*index);
  if (!page.ok() || !LivePage((*page)->record())) return std::nullopt;
  for (uint32_t position = 0; position < (*page)->control_count(); ++position) {
    const uint32_t control = (*page)->control_index(position);
    if (control >= tables.control_count()) continue;
    engine::FormControl& c = tables.control_at(control);
    // Statements and checks share their place with the question after them; none of them is a favourite.
    if (!CanBeFavorite(c.record().kind)) continue;
    if (c.record().scope_opcode_count == entry.position && c.record().reserved34 == entry.sub_key) {
      return FoundQuestion{*index, position, &c};
    }
  }
  return std::nullopt;
}

Favourites::~Favourites() {
  // The tree is released while page_ still points to it; with page_ cleared first there would be
  // no root left to release.
  ReleaseDialogTree(page_.root);
  page_ = {};
}

FavouriteList& Favourites::list() {
  // Loading waits until the list is first asked for. Methods that use list_ directly count on an
  // earlier call of this one.
  if (!loaded_) Load();
  return list_;
}

void Favourites::Load() {
  // The flag is set whatever the outcome of the read, so a failed read is not repeated on every
  // access.
  loaded_ = true;
  base::Result<std::vector<FavoriteEntry>> stored = ReadStoredFavorites();
  list_.Reset(stored.ok() ? std::move(*stored) : std::vector<FavoriteEntry>{});
  // The built-in list stands in for a list that the user never kept, never for one that was deleted.
  if (!stored.ok() && ReadDeleteAllMark() == 0) AppendDefaults();
}

// Walks the live pages of the main formset and adds the questions found in kDefaults. Add's result
// is ignored: a question that is there already, or does not fit any more, is simply passed over.
// Works on list_ directly because Load calls it while filling the list.
void Favourites::AppendDefaults() {
  ItemContext* context = Items();
  if (context == nullptr) return;
  engine::FormTables& tables = context->engine->tables();
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    base::Result<engine::FormPage*> page = tables.GetPage(p);
    if (!page.ok()) continue;
    const engine::SetupPage& record = (*page)->record();
    if (!LivePage(record) || record.form_id == kHiddenForm || record.form_id == kRootForm) continue;
    if (!InMainFormset(tables, p)) continue;
    for (uint32_t position = 0; position < (*page)->control_count(); ++position) {
      const uint32_t index = (*page)->control_index(position);
      if (index >= tables.control_count()) continue;
      const engine::FormControl& control = tables.control_at(index);
      if (!Qualifies(*context, control)) continue;
      const uint16_t prompt = engine::GetQuestionPrompt(control.question_opcode());
      const bool listed = std::any_of(std::begin(kDefaults), std::end(kDefaults), [&](const DefaultFavorite& d) {
        return d.form_id == record.form_id && d.prompt == prompt;
      });
      if (listed) (void)list_.Add(EntryOf(control.record(), record.form_id));
    }
  }
}

base::Status Favourites::Save() {
  // A list that was never loaded is still empty here. Writing it would replace the stored
  // favourites with nothing, so success is reported without a write.
  if (!loaded_) return base::kSuccess;
  return WriteStoredFavorites(list_.entries());
}

// ---- Building the page ----

PageItemNode* Favourites::Part(uint32_t style) const {
  // Style ids double as names of the page's parts. That works for ids that a single row of kRows
  // uses; kCategory, kTreeItem or kFavorite can occur on many nodes and would give just one of
  // them.
  if (page_.root == nullptr) return nullptr;
  if (page_.root->style_id == style) return page_.root;
  return FindItemByStyleId(*page_.root, style);
}

bool Favourites::OnScreen() const {
  return page_.root != nullptr && page_.root->widget != nullptr && session_.host.CurrentPage() == page_.root;
}

// Creates the widgets of a branch added to a page that has its own already, then binds them to
// their records. While the root has no widget it does nothing, which lets BuildPage use the same
// methods before the page is shown.
void Favourites::MakeWidgets(PageItemNode& node) {
  if (page_.root == nullptr || page_.root->widget == nullptr) return;
  const WidgetFactoryContext& factory = session_.host.Factory();
  CreateItemTreeWidgets(node, factory);
  UpdateItemTreeWidgets(node, TreeUpdate::kBind, factory);
}

void Favourites::Repaint() {
  ItemContext* context = Items();
  if (context != nullptr && context->pages != nullptr && page_.root != nullptr) {
    context->pages->ApplyItemDirtyLevels(*page_.root);
  }
}

void Favourites::BuildPage() {
  // The old tree goes first, and with it everything that pointed into it: trees_ holds raw node
  // pointers, and help_shown_for_ is a record address that a new record could happen to get again.
  // expanded_ returns to false to agree with the "expand" texts of the fresh rows.
  ReleaseDialogTree(page_.root);
  trees_.clear();
  expanded_ = false;
  help_shown_for_ = nullptr;
  ItemContext* context = Items();
  if (context == nullptr) return;
  if (context->behaviours != nullptr) {
    context->behaviours->Register(kind::kFavoritesCategory, kPackageText);
    context->behaviours->Register(kind::kFavoritesQuestion, kPackageText);
    context->behaviours->Register(kind::kFavoritesRoot, kFavouritesRoot);
  }
  RebuildPageFromRows(page_, kRows, kind::kFavoritesRoot, {KindOf, true}, kStyles.table(), session_.host.Scale());
  if (page_.root == nullptr) return;
  page_.root->active = true;
  BuildCategories();
  // The main form's tree and the tab forms' own at once, the others when their category is chosen.
  for (const uint16_t form : {kRootForm, kMainForm}) {
    base::Result<uint32_t> index = engine::FindPageByFormsetAndForm(context->engine->tables(), kMainFormset, form);
    if (index.ok()) (void)BuildFormTree(*index);
  }
  RebuildList();
}

// Makes a button for each top form: one whose parent index is 0 or the root form's page. With the
// root at page 3, a page whose parent is 3 gets a button and a page whose parent is that page does
// not. The root is noted as the walk meets it, so the comparison works for pages that come after
// it.
void Favourites::BuildCategories() {
  ItemContext* context = Items();
  PageItemNode* categories = Part(fs::kCategoryList);
  if (context == nullptr || categories == nullptr) return;
  engine::FormTables& tables = context->engine->tables();
  std::optional<uint32_t> root;
  // The parent itself stands for "no child yet"; afterwards last is the newest child, which keeps
  // the buttons in page order without a walk to the end each time.
  PageItemNode* last = categories;
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    base::Result<engine::SetupPage*> found = tables.GetPageRecord(p);
    if (!found.ok() || !LivePage(**found) || !InMainFormset(tables, p)) continue;
    const engine::SetupPage& page = **found;
    if (page.form_id == kRootForm) {
      root = p;
      continue;
    }
    if (page.form_id == kHiddenForm || page.form_id == kFavoritesTabForm) continue;
    const bool top = page.parent_index == 0 || (root && page.parent_index == *root);
    if (!top || (page.flags & engine::page_flag::kDynamicTopPage) != 0) continue;
    PageItemNode& node = AddOwnedChild(*categories, last);
    last = &node;
    auto record = ItemRecord::Gui(kind::kFavoritesCategory);
    record->gui->string_id = page.title;
    record->gui->value = page.form_id;
    record->gui->page_data = page.hii_handle;
    record->gui->handler_or_data = HandlerData(&OnCategoryItem);
    record->page_index = static_cast<uint16_t>(p);
    record->form_id = page.form_id;
    node.Own(std::move(record));
    node.widget_type = W::kTextButton;
    node.value_type = V::kText;
    node.style_id = fs::kCategory;
    node.active = true;
    node.dirty = DirtyLevel::kFull;
    ApplyStyleTable(node, kStyles.table(), session_.host.Scale());
  }
}

PageItemNode* Favourites::BuildFormTree(uint32_t page_index) {
  ItemContext* context = Items();
  PageItemNode* area = Part(fs::kTreeArea);
  if (context == nullptr || area == nullptr) return nullptr;
  // A tree already built for this page is handed back, so choosing a category again keeps its
  // nodes and widgets.
  if (PageItemNode* built = FindByPageIndex(*area, fs::kFormTree, page_index)) return built;
  engine::FormTables& tables = context->engine->tables();
  base::Result<engine::SetupPage*> found = tables.GetPageRecord(page_index);
  if (!found.ok() || !LivePage(**found) || !InMainFormset(tables, page_index)) return nullptr;
  PageItemNode& tree = AddOwnedChild(*area, area);
  auto record = ItemRecord::Gui(0);
  record->page_index = static_cast<uint16_t>(page_index);
  record->form_id = (*found)->form_id;
  tree.Own(std::move(record));
  tree.widget_type = W::kVerticalList;
  tree.style_id = fs::kFormTree;
  tree.dirty = DirtyLevel::kFull;
  // The path starts with the tree's own page, so that a submenu leading back to it stays a leaf.
  std::vector<uint32_t> path{page_index};
  BuildBranch(tree, page_index, path);
  // BuildBranch sets style ids but applies no styles; this call does it once for the whole
  // finished tree.
  ApplyStyleTable(tree, kStyles.table(), session_.host.Scale());
  trees_.push_back(&tree);
  return &tree;
}

// Adds a row for each qualifying control of a page and calls itself for a submenu's destination,
// which nests that form's rows under the submenu's row. The row is made before the destination is
// examined, so a submenu that cannot be expanded is still listed and can be a favourite itself.
void Favourites::BuildBranch(PageItemNode& parent, uint32_t page_index, std::vector<uint32_t>& path) {
  ItemContext* context = Items();
  if (context == nullptr) return;
  engine::FormTables& tables = context->engine->tables();
  base::Result<engine::FormPage*> page = tables.GetPage(page_index);
  if (!page.ok()) return;
  const engine::SetupPage& p = (*page)->record();
  PageItemNode* last = &parent;
  for (uint32_t position = 0; position < (*page)->control_count(); ++position) {
    const uint32_t index = (*page)->control_index(position);
    if (index >= tables.control_count()) continue;
    const engine::FormControl& control = tables.control_at(index);
    if (!QualifiesForTree(*context, control)) continue;
    PageItemNode& item = AddOwnedChild(parent, last);
    last = &item;
    auto record = ItemRecord::Gui(kind::kFavoritesQuestion);
    record->control = tables.HandleAt(page_index, position);
    record->page_index = static_cast<uint16_t>(page_index);
    record->form_id = p.form_id;
    record->gui->string_id = PromptOf(control);
    record->gui->page_data = control.record().hii_handle;
    record->gui->handler_or_data = HandlerData(&OnTreeItem);
    item.Own(std::move(record));
    item.widget_type = W::kTreeNode;
    item.value_type = V::kText;
    item.style_id = fs::kTreeItem;
    item.active = true;
    item.dirty = DirtyLevel::kFull;
    const engine::SetupControl& c = control.record();
    if (c.kind != EngineKind::kRef) continue;
    item.style_id = fs::kSubmenuItem;
    const uint16_t destination = c.destination_page;
    base::Result<engine::SetupPage*> target = tables.GetPageRecord(destination);
    if (destination == page_index || !target.ok() || !LivePage(**target)) continue;
    const uint16_t form = (*target)->form_id;
    if (form == 0 || form == kHiddenForm ||
        std::find(std::begin(kUnexpandedForms), std::end(kUnexpandedForms), form) != std::end(kUnexpandedForms)) {
      continue;
    }
    // Guards against endless recursion. The path holds the pages from the tree's root down to this
    // one, not every page seen: if 2 and 3 both lead to 4, then 4 is expanded under each, but a
    // link from 4 back to 2 under the path 2, 4 stays a leaf.
    if (std::find(path.begin(), path.end(), destination) != path.end()) continue;
    item.record->gui->value = 1;  // the item has children
    // Push and pop must stay paired around the call, or later submenus on this page would be taken
    // for ancestors.
    path.push_back(destination);
    BuildBranch(item, destination, path);
    path.pop_back();
  }
}

PageItemNode* Favourites::AppendFavoriteRow(const FavoriteEntry& entry) {
  ItemContext* context = Items();
  PageItemNode* list = Part(fs::kList);
  if (context == nullptr || list == nullptr) return nullptr;
  std::optional<FoundQuestion> found = FindFavoriteQuestion(context->engine->tables(), entry);
  // An entry whose question is gone, or is no favourite now, keeps its place in the list without a row.
  if (!found || !Qualifies(*context, *found->control)) return nullptr;
  // New rows go after the last one, so the rows keep the order of the entries even where an entry
  // in between has no row.
  PageItemNode* last = list;
  for (PageItemNode* c = list->first_child; c != nullptr; c = c->next) last = c;
  PageItemNode& node = AddOwnedChild(*list, last);
  auto record = ItemRecord::Gui(kind::kFavoritesQuestion);
  record->control = context->engine->tables().HandleAt(found->page_index, found->position);
  record->page_index = static_cast<uint16_t>(found->page_index);
  record->form_id = entry.form_id;
  record->gui->string_id = PromptOf(*found->control);
  record->gui->page_data = found->control->record().hii_handle;
  record->gui->handler_or_data = HandlerData(&OnListItem);
  node.Own(std::move(record));
  node.widget_type = W::kListItemButton;
  node.value_type = V::kText;
  node.style_id = fs::kFavorite;
  node.active = true;
  node.dirty = DirtyLevel::kFull;
  ApplyStyleTable(node, kStyles.table(), session_.host.Scale());
  return &node;
}

void Favourites::RebuildList() {
  PageItemNode* rows = Part(fs::kList);
  if (rows == nullptr) return;
  // Widgets are destroyed while their node still exists; only then is the node dropped. The other
  // loops that empty a list keep the same order.
  while (PageItemNode* c = rows->first_child) {
    DestroyItemWidgets(*c);
    DropOwnedChild(*rows, *c);
  }
  for (const FavoriteEntry& entry : list().entries()) (void)AppendFavoriteRow(entry);
  MakeWidgets(*rows);
}

// ---- Opening and showing ----

void Favourites::Open() {
  DialogHost& host = session_.host;
  if (PageItemNode* advanced = host.Page(MainPage::kAdvanced)) host.RefreshItemTreeValues(*advanced);
  (void)list();
  // The page is built anew at every opening, so questions that have gone or become hidden since
  // the last time are left out.
  BuildPage();
  if (page_.root == nullptr) return;
  host.ShowPage(page_.root, nullptr);
  // Comes after ShowPage because it works on views, and because MakeWidgets creates nothing until
  // the root has a widget.
  ShowCategory(kMainForm);
}

void Favourites::ShowCategory(uint16_t form_id) {
  ItemContext* context = Items();
  if (context == nullptr || page_.root == nullptr) return;
  // Every tree is hidden before one is shown, since they overlap and VisibleTree takes the first
  // visible one.
  for (PageItemNode* tree : trees_) {
    if (gui::View* v = tree->view()) v->SetVisible(false);
  }
  base::Result<uint32_t> index = engine::FindPageByFormsetAndForm(context->engine->tables(), kMainFormset, form_id);
  if (!index.ok()) return;
  PageItemNode* tree = BuildFormTree(*index);
  if (tree == nullptr) return;
  // A tree built on this choice has nodes but no widgets yet, unlike one chosen before.
  if (tree->widget == nullptr) {
    MakeWidgets(*tree);
    Repaint();
  }
  gui::View* v = tree->view();
  if (v == nullptr) return;
  v->SetVisible(true);
  v->BringToFront();
  gui::View* items = tree->widget != nullptr ? tree->widget->inner() : nullptr;
  if (items != nullptr && items->first_child() != nullptr)
    TakeFocus(gui::View::FindNextFocusable(items->first_child()));
}

// ---- The list ----

void Favourites::AddQuestion(ItemRecord& record) {
  ItemContext* context = Items();
  if (context == nullptr) return;
  base::Result<engine::FormControl*> control = context->engine->tables().Resolve(record.control);
  if (!control.ok()) return;
  // The form id comes from the tree row, which carries the form its question was found on, even
  // when the row is nested in another form's tree.
  const FavoriteEntry entry = EntryOf((*control)->record(), record.form_id);
  if (!list().Add(entry)) return;  // there already, or the list is full: nothing changes
  PageItemNode* row = AppendFavoriteRow(entry);
  if (row != nullptr) {
    MakeWidgets(*row);
    Repaint();
    // The list shows its new last item; the focus stays in the tree.
    if (gui::View* v = row->view()) {
      // Pending deferred handlers run before the reveal request, so that work they still hold for
      // the new row is done when its ancestors are asked to bring it into view.
      if (gui::DeferredHandlerList* deferred = gui::Env().deferred) deferred->RunPending();
      v->NotifyAncestors(gui::msg::kReveal);
    }
  }
  // A list with a new entry no longer counts as deleted, so the mark that keeps the built-in list
  // away is taken back.
  WriteDeleteAllMark(0);
}

// Puts the question's help text under the list. A question without help (id 0 or 0xFFFF) or with
// an unreadable string leaves the text of the previous one in place.
void Favourites::ShowQuestionHelp(ItemRecord& record) {
  ItemContext* context = Items();
  PageItemNode* help = Part(fs::kHelp);
  if (context == nullptr || help == nullptr || help->record == nullptr || !help->record->gui) return;
  base::Result<engine::FormControl*> control = context->engine->tables().Resolve(record.control);
  if (!control.ok()) return;
  const uint16_t id = engine::GetQuestionHelp((*control)->question_opcode());
  if (id == 0 || id == 0xFFFF) return;
  base::Result<base::Text> text =
      context->engine->strings().GetHiiString(engine::HandleOf((*control)->record().hii_handle), id);
  if (!text.ok()) return;
  help->record->gui->string_id = help_.Set(session_.host, text->view());
  RaiseDirty(help->dirty, DirtyLevel::kValue);
  Repaint();
}

// Runs on every tick and looks for the focused view in the form trees only, so the help stays as
// it is while the focus is in the list or on a button.
void Favourites::FollowFocus() {
  gui::FocusList* focus = gui::Env().focus;
  gui::View* focused = focus != nullptr ? focus->focused() : nullptr;
  if (focused == nullptr || !OnScreen()) return;
  for (PageItemNode* tree : trees_) {
    PageItemNode* node = FindNodeOfView(*tree, focused);
    if (node == nullptr || node->record == nullptr || node->record->kind != kind::kFavoritesQuestion) continue;
    if (node->record == help_shown_for_) return;
    // Remembered before the help is fetched, so a question that has none is not looked up again on
    // each tick.
    help_shown_for_ = node->record;
    ShowQuestionHelp(*node->record);
    return;
  }
}

void Favourites::RemoveFocused(ItemRecord& record) {
  ItemContext* context = Items();
  PageItemNode* list = Part(fs::kList);
  if (context == nullptr || list == nullptr) return;
  PageItemNode* row = FindItemByRecord(&record, *list);
  if (row == nullptr || row == list) return;
  base::Result<engine::FormControl*> control = context->engine->tables().Resolve(record.control);
  // The entry is made from the control and the row's form id, the same way as when it was added.
  // This has to happen before the row is dropped, because the row's node owns the record passed
  // in.
  if (control.ok()) (void)list_.Remove(EntryOf((*control)->record(), record.form_id));
  // The focus to the next row, or to the one before when there is none.
  PageItemNode* next = row->next != nullptr ? row->next : row->prev;
  DestroyItemWidgets(*row);
  DropOwnedChild(*list, *row);
  // next was chosen before the drop, while the row still had its neighbours. It is null when the
  // last row went, and the focus is then not set here.
  if (next != nullptr) TakeFocus(next->view());
  Repaint();
}

void Favourites::OpenQuestion(ItemRecord& record) {
  ItemContext* context = Items();
  AdvancedModePage* advanced = AdvancedModePage::Current();
  if (context == nullptr || advanced == nullptr) return;
  DialogHost& host = session_.host;
  // The favourites page is left first, so that the tab and form page chosen below act on the page
  // the user came from.
  host.ShowPage(host.ReturnPage(), host.ReturnItem());
  engine::FormTables& tables = context->engine->tables();
  // The tab of the form the question lies under, then its form page.
  uint32_t top = record.page_index;
  // Climbs the parents until a page lies directly under the menu root or has no parent. With the
  // menu root at 2, page 9 under 6 and 6 under 2, top goes from 9 to 6 and stops. The step limit
  // ends the climb if the parent links form a loop.
  for (uint32_t steps = 0; steps < tables.page_count(); ++steps) {
    base::Result<engine::SetupPage*> p = tables.GetPageRecord(top);
    if (!p.ok() || (*p)->parent_index == 0 || (*p)->parent_index == advanced->menu_root()) break;
    top = (*p)->parent_index;
  }
  if (base::Result<engine::SetupPage*> p = tables.GetPageRecord(top); p.ok()) advanced->FocusMenuTab((*p)->form_id);
  if (!advanced->OpenFormPage(record.page_index)) return;
  FormPageTree* page = advanced->FindFormPageByIndex(record.page_index);
  if (page == nullptr) return;
  for (PageItemNode* r = page->list.first_child; r != nullptr; r = r->next) {
    // Rows are matched by the page and position of the control, because the form page has its own
    // nodes and records for the same question.
    if (r->record == nullptr || r->record->control.page != record.control.page ||
        r->record->control.position != record.control.position) {
      continue;
    }
    gui::View* v = r->view();
    gui::View* target =
        v != nullptr && v->first_child() != nullptr ? gui::View::FindNextFocusable(v->first_child()) : nullptr;
    if (target == nullptr) return;
    TakeFocus(target);
    if (gui::DeferredHandlerList* deferred = gui::Env().deferred) deferred->RunPending();
    target->NotifyAncestors(gui::msg::kReveal);
    return;
  }
}

void Favourites::DeleteAll() {
  // The mark lets Load tell a list that was emptied on purpose from one that was never kept;
  // without it the built-in favourites would return when no stored list can be read.
  WriteDeleteAllMark(1);
  // Every entry goes, those that have no row on the page too.
  list().Clear();
  if (PageItemNode* list = Part(fs::kList)) {
    while (PageItemNode* c = list->first_child) {
      DestroyItemWidgets(*c);
      DropOwnedChild(*list, *c);
    }
  }
  Repaint();
}

void Favourites::RecoverDefaults() {
  // Starts from an empty list, so nothing the user added remains. DeleteAll also sets the mark,
  // and therefore it has to be cleared again at the end.
  DeleteAll();
  AppendDefaults();
  RebuildList();
  // Set explicitly so that OpenTab rebuilds the tab's rows even if AppendDefaults found nothing to
  // add.
  list_.changed = true;
  WriteDeleteAllMark(0);
  Repaint();
}

void Favourites::ToggleExpandAll() {
  PageItemNode* tree = VisibleTree(trees_);
  if (tree == nullptr || tree->view() == nullptr) return;
  // The message follows the state before the flip, the texts the state after it. From expanded_
  // false, the tree is told to expand, expanded_ becomes true, and the label and sign then offer
  // to collapse.
  tree->view()->BroadcastNotify(expanded_ ? gui::msg::kCollapse : gui::msg::kExpand);
  expanded_ = !expanded_;
  if (PageItemNode* label = Part(fs::kExpandLabel)) SetNodeText(label, expanded_ ? ft::kCollapseAll : ft::kExpandAll);
  SetNodeText(Part(fs::kExpandAll), expanded_ ? strings::kFavoritesCollapseSign : strings::kFavoritesExpandSign);
  if (tree->widget != nullptr) tree->widget->OnKey(gui::key::kHome);
  Repaint();
}

void Favourites::PageThroughTree(bool down) {
  PageItemNode* tree = VisibleTree(trees_);
  if (tree == nullptr || tree->widget == nullptr) return;
  gui::View* inner = tree->widget->inner();
  gui::View* focus = inner != nullptr ? inner->focus_delegate() : nullptr;
  // The key goes to the item that holds the tree's focus when there is one with an owner,
  // otherwise to the list widget itself. The paging buttons thus use the tree's own handling of
  // the page keys.
  if (focus != nullptr && focus->owner() != nullptr) {
    focus->OnKey(down ? gui::key::kPageDown : gui::key::kPageUp);
  } else {
    tree->widget->OnKey(down ? gui::key::kPageDown : gui::key::kPageUp);
  }
}

void Favourites::Exit() {
  DialogHost& host = session_.host;
  // Only the shown page changes. The nodes of this page stay until the next BuildPage or the
  // destructor.
  host.ShowPage(host.ReturnPage(), host.ReturnItem());
}

// ---- The favourites tab ----

void Favourites::RebuildTabRows(PageItemNode& list, uint32_t page_index) {
  ItemContext* context = Items();
  if (context == nullptr) return;
  // Unlike the text rows of the favourites page, the rows made here are full control rows, in
  // which the question itself can be edited. Entries without a usable question are skipped in the
  // same way.
  while (PageItemNode* c = list.first_child) {
    DestroyItemWidgets(*c);
    DropOwnedChild(list, *c);
  }
  for (const FavoriteEntry& entry : list_.entries()) {
    std::optional<FoundQuestion> found = FindFavoriteQuestion(context->engine->tables(), entry);
    if (!found || !Qualifies(*context, *found->control)) continue;
    RowOptions options;
    options.row_focus = &FormPages::OnFormRowFocus;
    PageItemNode* row = BuildControlRow(
        *context, list, context->engine->tables().HandleAt(found->page_index, found->position), options);
    if (row == nullptr) continue;
    AddMemoryTimingCells(*context, *row, entry.form_id);
    ApplyStyleTable(*row, FormPages::Styles(), session_.host.Scale());
  }
  (void)page_index;
  // A list that has no widget yet gets just its nodes here. Otherwise the new rows need all three
  // steps: widgets, binding, then a refresh for their values.
  if (list.widget != nullptr) {
    const WidgetFactoryContext& factory = session_.host.Factory();
    CreateItemTreeWidgets(list, factory);
    UpdateItemTreeWidgets(list, TreeUpdate::kBind, factory);
    UpdateItemTreeWidgets(list, TreeUpdate::kRefresh, factory);
  }
}

void Favourites::OpenTab() {
  AdvancedModePage* advanced = AdvancedModePage::Current();
  if (advanced == nullptr) return;
  FormPageTree* page = advanced->FindFormPageByFormId(kFavoritesTabForm);
  MenuTab* tab = advanced->FindTab(kFavoritesTabForm);
  // Without a form page for the tab there are no rows to rebuild and no state to set, so the tab
  // is opened the general way, if it exists.
  if (page == nullptr) {
    if (tab != nullptr) advanced->OpenTab(*tab);
    return;
  }
  // Calling list() also loads the favourites if nothing has done so yet, which RebuildTabRows
  // depends on. Rows are rebuilt only after a change and the flag is cleared, so reopening an
  // unchanged tab keeps its rows.
  if (list().changed) {
    list_.changed = false;
    RebuildTabRows(page->list, page->page_index);
  }
  PageState& state = advanced->state();
  state.return_item = tab != nullptr ? tab->node.record : nullptr;
  // Set before the page opens, so that the opening already counts as navigation within the
  // favourites.
  state.favorites_navigation = true;
  (void)advanced->OpenFormPage(page->page_index);
  // The tab's own page is the start of the walk: a page opened from it is one level down, and Escape there
  // comes back here.
  state.favorites_depth = 0;
  advanced->navigation().advanced_return_item = state.return_item;
}

// ---- Handlers of the frame and the hot key ----

uint64_t OnMyFavoritesShortcut(uint64_t record, uint64_t) {
  // Frame items pass their record, and both empty markers are refused here. The record is used for
  // nothing else.
  if (record == 0 || record == ~uint64_t{0}) return 0;
  if (Favourites* f = Running()) f->Open();
  return 0;
}

uint64_t OnFavoritesTabFormOpen(uint64_t record, uint64_t) {
  if (record == 0 || record == ~uint64_t{0}) return 0;
  if (Favourites* f = Running()) f->OpenTab();
  return 0;
}

// The key has no record to check; the current page decides instead. On any other page, the
// favourites page included, the key does nothing, so pressing it again does not rebuild the page
// under the user.
void OnFavoritesKey(ItemContext&) {
  DialogSession* s = DialogSession::Current();
  if (s == nullptr) return;
  // Only over the "Advanced Mode" page.
  AdvancedModePage* advanced = AdvancedModePage::Current();
  if (advanced == nullptr || s->host.CurrentPage() != &advanced->root()) return;
  s->favourites.Open();
}

}  // namespace setup
