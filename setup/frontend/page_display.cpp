/*
 * Puts item trees on the screen and keeps their widgets in step with the values and conditions
 * behind them. The refresh and mark methods mostly read through ItemReader and raise dirty levels
 * on nodes; ApplyItemDirtyLevels later walks the tree and turns those levels into widget updates.
 * ShowPage ties this together with widget creation, the refresh timer, the focus, the pointer and
 * the key target, and its steps depend on their order. current_page_ and shown_record_ describe
 * the page shown before until ShowPage ends, while focus_rebuild_pending_ tells the walk that the
 * focus lists were emptied.
 */
#include "setup/frontend/page_display.h"

#include <algorithm>
#include <cstring>

#include "gui/runtime/gui_session.h"
#include "gui/widgets/view.h"
#include "gui/widgets/widget.h"

namespace setup {
namespace {

// The engine kinds that the focus rules name.
namespace engine_kind {
inline constexpr uint16_t kSubmenu = 1;
inline constexpr uint16_t kText = 3;
inline constexpr uint16_t kTextArea = 8;
inline constexpr uint16_t kPassword = 13;
inline constexpr uint16_t kAction = 27;
}  // namespace engine_kind

// GUI kinds that never take the focus although their class would.
inline constexpr uint32_t kUnfocusedKindA = 0x10017;
inline constexpr uint32_t kUnfocusedKindB = 0x10026;
// The favourites list entries carry an engine control in a GUI item.
inline constexpr uint32_t kFavouriteEntry = 0x41001;

// The style ids of a one-of control cell and of a numeric or string control cell.
inline constexpr uint32_t kOneOfCellStyle = 0x1000A;
inline constexpr uint32_t kNumericCellStyle = 0x10012;

bool SameBytes(const base::Buffer& a, const base::Buffer& b) {
  // The empty test keeps memcmp from being called with the data pointers of empty buffers.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// A tick every 10 x 100 ms.
constexpr uint32_t kRefreshTicks = 10;

// For engine items outside these kinds EvaluateItemCondition does not ask for a control, so they
// keep the normal state.
bool IsEngineConditionKind(uint32_t k) {
  return k == kind::kPromptCell || k == kind::kHelpText || k == kind::kControlCell || k == kind::kSetupRow ||
         k == kind::kBoardInfo;
}

bool FocusableClass(WidgetType t) {
  switch (t) {
    case WidgetType::kTextButton:
    case WidgetType::kToggleSwitch:
    case WidgetType::kListBox:
    case WidgetType::kEditBox:
    case WidgetType::kComboBox:
    case WidgetType::kFullWidthLabel:
    case WidgetType::kClock:
    case WidgetType::kImageButton:
    case WidgetType::kListItemButton:
    case WidgetType::kTreeNode:
      return true;
    default:
      return false;
  }
}

PageItemNode* FindNodeWithWidget(PageItemNode& node, const ItemRecord* record) {
  // Asks for a widget as well as the record: a matching node without one is passed over and the
  // search goes on below and beside it.
  if (node.record == record && node.widget != nullptr) return &node;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) {
    if (PageItemNode* found = FindNodeWithWidget(*c, record)) return found;
  }
  return nullptr;
}

}  // namespace

// GUI items are judged by widget class, engine items by their control. An action takes the focus
// in its prompt cell only and a text in neither cell; a kind not named here takes it in its
// control cell only. A read-only engine item, or one without a control, never takes it.
bool ItemTakesFocus(const PageItemNode& node, const std::optional<ItemReader::Control>& control) {
  const ItemRecord* r = node.record;
  if (r == nullptr) return false;
  if (r->origin == ItemOrigin::kGui) {
    return FocusableClass(node.widget_type) && r->kind != kUnfocusedKindA && r->kind != kUnfocusedKindB;
  }
  if (!control || control->read_only) return false;
  const uint16_t k = control->engine_kind;
  switch (r->kind) {
    case kind::kPromptCell:
      return k == engine_kind::kSubmenu || k == engine_kind::kPassword || k == engine_kind::kAction;
    case kind::kControlCell:
      // The clock's and other dates and times are edited in their cells' editors, so those cells take the focus.
      return k != engine_kind::kText && k != engine_kind::kTextArea && k != engine_kind::kAction;
    default:
      return false;
  }
}

PageDisplay::PageDisplay(gui::GuiSession& gui, const WidgetFactoryContext& factory, ItemReader& items)
    : gui_(gui), factory_(factory), items_(items) {}

PageDisplay::~PageDisplay() {
  // A negative id means that no timer was obtained, so there is nothing to stop.
  if (timer_taken_ && refresh_timer_ >= 0) gui_.timers().StopViewTimer(refresh_timer_);
}

namespace {

// The view that takes the focus for an item: the item itself, or for a container that cannot hold it (a form page
// that dialogs return to) the item inside it that held the focus last, else its first one that can; a page whose
// focus went elsewhere would leave the keys on its first tab.
gui::View* FocusTargetIn(gui::View& item) {
  if (item.focusable()) return &item;
  gui::View* delegate = item.focus_delegate();
  // Leaving out the item as its own delegate avoids starting the search at the very view that was
  // just found unable to take the focus.
  gui::View* inside = delegate != nullptr && delegate != &item ? gui::View::FindNextFocusable(delegate) : nullptr;
  if (inside == nullptr) inside = gui::View::FindNextFocusable(item.first_child());
  // With nothing focusable inside, the item itself is returned, so the result is never null;
  // ShowPage calls EnsureFocus afterwards.
  return inside != nullptr ? inside : &item;
}

}  // namespace

// Shows root and moves the focus to the item with the record focus, which may be null. A null root
// changes nothing.
void PageDisplay::ShowPage(PageItemNode* root, const ItemRecord* focus) {
  if (root == nullptr) return;
  if (gui::Tooltip* tip = gui_.tooltip()) {
    tip->view()->SendToBack();
    tip->view()->Invalidate();
  }
  focus_rebuild_pending_ = false;

  // The page being left keeps where its focus was, for when it is shown again.
  if (current_page_ != nullptr && current_page_ != root) {
    // Noted before the focus is cleared further down, or there would be nothing left to remember.
    // A page has one entry, which is overwritten each time the page is left; showing the same page
    // again does not touch it.
    gui::View* had = gui_.focus().focused();
    auto it = std::find_if(left_focus_.begin(), left_focus_.end(),
                           [&](const LeftFocus& l) { return l.page == current_page_; });
    if (it == left_focus_.end()) it = left_focus_.insert(left_focus_.end(), LeftFocus{current_page_, {}});
    it->view = had;
  }
  // Also true for a page that is shown for the first time. FocusLeftOn finds no entry then, and
  // the requested item gets the focus.
  const bool returning = current_page_ != root && focus != nullptr;

  // The page is on the screen already when a child of the main view carries its identity.
  gui::View* found = nullptr;
  const int32_t identity = PageIdentity(root->record);
  for (gui::View* v = gui_.main_view()->first_child(); v != nullptr; v = v->next()) {
    if (v->id() == identity) {
      found = v;
      break;
    }
  }
  if (found == nullptr) {
    // Widgets are made only for a page not on the screen yet. One that is there is raised, and its
    // focus lists are rebuilt only if its record differs from the one shown last.
    CreateItemTreeWidgets(*root, factory_);
    UpdateItemTreeWidgets(*root, TreeUpdate::kBind, factory_);
    focus_rebuild_pending_ = true;
  } else {
    if (gui::View* v = root->view()) v->BringToFront();
    if (root->record != shown_record_) focus_rebuild_pending_ = true;
  }
  if (focus_rebuild_pending_) {
    // Listeners and focus of the page before go first. The walk in ApplyItemDirtyLevels then
    // registers the widgets of this page again, clean nodes included, because the flag is still
    // set.
    gui_.app().ReleasePointerListeners();
    gui_.focus().Clear();
  }

  ApplyItemDirtyLevels(*root);
  // Must come before current_page_ is replaced, since it compares root with the page shown until
  // now.
  PointRefreshTimerAt(*root);

  // After the dirty levels: a rebuilt subtree has dropped the views it had.
  if (gui::View* back_to = returning ? FocusLeftOn(*root) : nullptr) {
    gui_.focus().SetFocus(back_to);
  } else if (focus != nullptr) {
    if (PageItemNode* target = FindNodeWithWidget(*root, focus))
      gui_.focus().SetFocus(FocusTargetIn(*target->widget->view()));
  }
  gui_.focus().EnsureFocus();
  if (found != nullptr && focus_rebuild_pending_) {
    // A page that was already on the screen made no new widgets, so its area is marked for
    // redrawing by hand.
    if (gui::View* v = root->view()) gui_.display().AddDirtyRect(v->rect());
  }
  SwitchPointer(*root);

  gui_.display().SetKeyTarget(root->view());
  current_page_ = root;
  focus_rebuild_pending_ = false;
  shown_record_ = root->record;
}

gui::View* PageDisplay::FocusLeftOn(const PageItemNode& root) {
  const gui::View* page = root.view();
  if (page == nullptr) return nullptr;
  for (const LeftFocus& l : left_focus_) {
    if (l.page != &root) continue;
    // The view may have gone since; a null here skips the loop and gives null.
    gui::View* v = l.view.get();
    // Only a view that is still on this page and can be reached: a page rebuilt since has other views.
    for (gui::View* up = v; up != nullptr; up = up->parent()) {
      // The page was reached with each view on the way visible, so the user can see the remembered
      // view if it is visible itself.
      if (up == page) return v->focusable() && v->visible() ? v : nullptr;
      if (!up->visible()) return nullptr;
    }
    return nullptr;
  }
  return nullptr;
}

void PageDisplay::PointRefreshTimerAt(PageItemNode& root) {
  gui::View* v = root.view();
  if (v == nullptr) return;
  if (!timer_taken_) {
    // The first show takes the timer, whether or not one was free. Ten ticks of 100 ms make one
    // refresh a second.
    refresh_timer_ = gui_.timers().AddViewTimer(v, kRefreshTicks, kRefreshTicks, 0);
    timer_taken_ = true;
    return;
  }
  // With no free timer at the first show the pages have no timed refresh.
  if (refresh_timer_ < 0 || &root == current_page_) return;
  // A timer belongs to one view, so it is stopped and taken again for the new page's view instead
  // of being redirected.
  gui_.timers().StopViewTimer(refresh_timer_);
  refresh_timer_ = gui_.timers().AddViewTimer(v, kRefreshTicks, kRefreshTicks, 0);
}

void PageDisplay::SwitchPointer(PageItemNode& root) {
  if (pointer_pages_ == nullptr) {
    // Showing a page raises its view, so the cursor has to be raised after it to stay on top.
    if (gui::View* cursor = gui_.cursor()) cursor->BringToFront();
    return;
  }
  const bool driver_page = pointer_pages_->UsesDriverPointer(root);
  // ToggleDriverPointer only flips, so driver_pointer_switched_ remembers whether a flip made here
  // is still to be undone. It is undone once, at the first page that does not use the driver's
  // pointer.
  if (driver_pointer_switched_ && !driver_page) {
    pointer_pages_->ToggleDriverPointer();
    driver_pointer_switched_ = false;
  } else if (pointer_pages_->cursor_shown() && driver_page) {
    driver_pointer_switched_ = pointer_pages_->ToggleDriverPointer();
  } else if (pointer_pages_->cursor_shown()) {
    if (gui::View* cursor = gui_.cursor()) cursor->BringToFront();
  }
}

void PageDisplay::ApplyItemDirtyLevels(PageItemNode& node) {
  // The mark is taken and cleared before the work, and the parent is handled before its children.
  const DirtyLevel level = node.dirty;
  node.dirty = DirtyLevel::kClean;
  switch (level) {
    case DirtyLevel::kCondition:
      UpdateItemConditionState(node);
      break;
    case DirtyLevel::kValue:
      // The value goes in first and the condition second, the same order as in RefreshItemWidget.
      CopyItemValueToWidget(node);
      UpdateItemConditionState(node);
      break;
    case DirtyLevel::kFull:
      RefreshItemWidget(node);
      break;
    case DirtyLevel::kRebuild: {
      // A subtree that its page keeps hidden (a form page that is not open) stays hidden when remade.
      const gui::View* old_view = node.view();
      const bool hidden = old_view != nullptr && !old_view->visible();
      // Focus and hover are let go before the widgets that may hold them are destroyed. During
      // ShowPage with a pending rebuild the focus has been cleared already.
      if (!focus_rebuild_pending_) gui_.focus().Clear();
      gui_.app().ClearHover();
      DestroyItemWidgets(node);
      CreateItemTreeWidgets(node, factory_);
      UpdateItemTreeWidgets(node, TreeUpdate::kBind, factory_);
      UpdateItemTreeWidgets(node, TreeUpdate::kRefresh, factory_);
      // The rebuilt subtree is brought up to date as a whole: every widget is new.
      {
        auto refresh = [this](auto& self, PageItemNode& n) -> void {
          RefreshItemWidget(n);
          for (PageItemNode* c = n.first_child; c != nullptr; c = c->next) self(self, *c);
        };
        refresh(refresh, node);
      }
      if (hidden && node.view() != nullptr) node.view()->SetVisible(false);
      // The children were refreshed together with this node, so the walk below is left out.
      return;
    }
    default:
      // Other values (a level of 3, say) are cleared without a refresh.
      if (level == DirtyLevel::kClean && focus_rebuild_pending_) RegisterWithFocusLists(node);
      break;
  }
  // Clean nodes are walked through as well, since a mark on a child does not mark its parents.
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ApplyItemDirtyLevels(*c);
}

void PageDisplay::RegisterWithFocusLists(PageItemNode& node) {
  if (node.widget != nullptr) node.widget->RegisterFocus();
}

// Writes state only when the control gives a clear answer. Both callers start from kNormal, so a
// record that is skipped here, or whose control cannot be had, ends up normal.
void PageDisplay::EvaluateItemCondition(ConditionState& state, const ItemRecord* record) {
  if (record == nullptr) return;
  const bool engine_item = record->origin == ItemOrigin::kEngine && IsEngineConditionKind(record->kind);
  const bool favourite = record->origin == ItemOrigin::kGui && record->kind == kFavouriteEntry;
  if (!engine_item && !favourite) return;
  const std::optional<ItemReader::Control> control = items_.ControlOf(*record);
  if (!control) return;
  switch (control->condition) {
    case engine::ConditionCode::kNone:
      // Read-only disables an engine item only; a favourites entry for the same control stays
      // normal.
      state = engine_item && control->read_only ? ConditionState::kDisabled : ConditionState::kNormal;
      break;
    case engine::ConditionCode::kSuppressed:
    case engine::ConditionCode::kHidden:
      state = ConditionState::kHidden;
      break;
    case engine::ConditionCode::kGreyedOut:
      state = ConditionState::kDisabled;
      break;
    default:
      // An inconsistent value or a refused submit leaves the item as it was.
      break;
  }
}

void PageDisplay::UpdateItemConditionState(PageItemNode& node) {
  if (node.widget == nullptr) return;
  ConditionState state = ConditionState::kNormal;
  if (node.record != nullptr) {
    EvaluateItemCondition(state, node.record);
    node.record->condition = state;
  }
  // The cast carries the number over unchanged, so the values of ConditionState and
  // gui::WidgetState have to agree.
  node.widget->SetState(static_cast<gui::WidgetState>(state));
  node.widget->RegisterFocus();
}

void PageDisplay::CopyItemValueToWidget(PageItemNode& node) {
  if (node.widget == nullptr || node.value_type == gui::ValueType::kNone || node.record == nullptr) return;
  // Read afresh and handed to the widget; the record's own copy is not changed here. Unlike in
  // RefreshItemTreeValues, an empty value is passed on.
  std::optional<base::Buffer> value = items_.ReadValue(*node.record);
  // A value that cannot be read leaves the widget's as it was.
  if (!value) return;
  node.widget->SetValueType(node.value_type);
  node.widget->SetValue(std::move(*value));
}

void PageDisplay::UpdateItemFocusable(PageItemNode& node) {
  if (node.widget == nullptr) return;
  std::optional<ItemReader::Control> control;
  // GUI items pass no control, as ItemTakesFocus decides on them before it looks at one.
  if (node.record != nullptr && node.record->origin == ItemOrigin::kEngine) control = items_.ControlOf(*node.record);
  node.widget->SetFocusable(ItemTakesFocus(node, control));
}

void PageDisplay::RefreshItemWidget(PageItemNode& node) {
  if (node.widget == nullptr) return;
  if (node.value_format != gui::ValueFormat::kNone) {
    node.widget->SetValueFormat(node.value_format);
    node.widget->SetData(items_.WidgetData(node));
  }
  CopyItemValueToWidget(node);
  // Comes before the condition update, which ends in RegisterFocus, so that registration follows
  // the new focusable setting.
  UpdateItemFocusable(node);
  UpdateItemConditionState(node);
}

// Marks the tree and renews the values held in the records, but touches no widget:
// ApplyItemDirtyLevels has to follow. An unreadable or empty value leaves the record as it was and
// raises no value mark.
void PageDisplay::RefreshItemTreeValues(PageItemNode& node) {
  if (node.value_format != gui::ValueFormat::kNone) RaiseDirty(node.dirty, DirtyLevel::kFull);
  if (node.widget_type == WidgetType::kRowContainer) RaiseDirty(node.dirty, DirtyLevel::kFull);
  if (node.widget_type == WidgetType::kSetupPageContainer) RaiseDirty(node.dirty, DirtyLevel::kCondition);
  if (node.value_type != gui::ValueType::kNone && node.record != nullptr) {
    std::optional<base::Buffer> value = items_.ReadValue(*node.record);
    if (value && !value->empty()) {
      node.record->value = std::move(*value);
      RaiseDirty(node.dirty, DirtyLevel::kValue);
    }
  }
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) RefreshItemTreeValues(*c);
}

void PageDisplay::MarkOptionItemsStale(PageItemNode& node) {
  if (node.value_format != gui::ValueFormat::kNone && node.style_id == kOneOfCellStyle) {
    RaiseDirty(node.dirty, DirtyLevel::kFull);
  }
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) MarkOptionItemsStale(*c);
}

void PageDisplay::MarkNumericItemsStale(PageItemNode* node) {
  if (node == nullptr) return;
  if (node->value_format != gui::ValueFormat::kNone && node->style_id == kNumericCellStyle) {
    RaiseDirty(node->dirty, DirtyLevel::kFull);
    // The parent is marked too, so what it shows is renewed together with the numeric cell.
    if (node->parent != nullptr) RaiseDirty(node->parent->dirty, DirtyLevel::kValue);
  }
  for (PageItemNode* c = node->first_child; c != nullptr; c = c->next) MarkNumericItemsStale(c);
}

PageItemNode* PageDisplay::FindFormItemList(PageItemNode& node) {
  if (node.record != nullptr && node.record->kind == kind::kFormItemList) return &node;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) {
    PageItemNode* found = FindFormItemList(*c);
    if (found == nullptr) continue;
    // A hidden list is passed over and the search goes on with the next sibling, so of several
    // form lists the visible one is found. A list without a view yet is accepted. The starting
    // node itself is not tested for visibility.
    gui::View* v = found->view();
    if (v == nullptr || v->visible()) return found;
  }
  return nullptr;
}

// Compares a row with what its records hold and marks only what differs. Nodes that are not setup
// rows are left alone, so callers may pass any parent.
void PageDisplay::RefreshConditionalRow(PageItemNode& row, bool with_prompts) {
  if (row.record == nullptr || row.record->kind != kind::kSetupRow) return;
  ConditionState state = ConditionState::kNormal;
  EvaluateItemCondition(state, row.record);
  if (state != row.record->condition) {
    row.record->condition = state;
    RaiseDirty(row.dirty, DirtyLevel::kCondition);
  }
  for (PageItemNode* cell = row.first_child; cell != nullptr; cell = cell->next) {
    ItemRecord* r = cell->record;
    if (r == nullptr) continue;
    // The cells share the row's state.
    if (r->condition != state) {
      r->condition = state;
      RaiseDirty(cell->dirty, DirtyLevel::kCondition);
    }
    // Control cells are read each time; prompt cells only on request.
    const bool reread = r->kind == kind::kControlCell || (with_prompts && r->kind == kind::kPromptCell);
    if (!reread) continue;
    std::optional<base::Buffer> value = items_.ReadValue(*r);
    if (!value || value->empty()) continue;
    // The bytes are compared so that an unchanged value causes no widget update: {1} read over a
    // stored {1} raises no value mark, {0} over {1} does.
    if (!SameBytes(*value, r->value)) {
      r->value = std::move(*value);
      RaiseDirty(cell->dirty, DirtyLevel::kValue);
    } else if (cell->style_id == kOneOfCellStyle) {
      // An unchanged one-of still has its option texts made again.
      RaiseDirty(cell->dirty, DirtyLevel::kFull);
    }
  }
}

void PageDisplay::RefreshFormRows(PageItemNode& node, bool with_prompts) {
  // A form page stands for the visible item list inside it; any other node is taken as the list
  // itself. Either way the list must be an engine item.
  PageItemNode* list = node.record != nullptr && node.record->kind == kind::kFormPage ? FindFormItemList(node) : &node;
  if (list == nullptr || list->record == nullptr || list->record->origin != ItemOrigin::kEngine) return;
  for (PageItemNode* row = list->first_child; row != nullptr; row = row->next)
    RefreshConditionalRow(*row, with_prompts);
}

bool PageDisplay::TickItemRefresh(PageItemNode& node, bool on_main_page) {
  bool changed = false;
  ItemRecord* r = node.record;
  // A countdown of 0 means no timed refresh, and the first test keeps it from wrapping below zero.
  // With 3 the third call refreshes, and RefreshItem then supplies the next countdown.
  if (r != nullptr && r->refresh_countdown != 0 && --r->refresh_countdown == 0) {
    const ItemReader::Refreshed done = items_.RefreshItem(*r, timed_refresh_allowed);
    r->refresh_countdown = done.next_countdown;
    if (done.reread) {
      RaiseDirty(node.dirty, DirtyLevel::kValue);
      changed = true;
    }
    if (done.read) {
      changed = true;
      if (timed_refresh_allowed && done.change && on_main_page) {
        if (node.parent != nullptr) {
          // A changed value on the main page may alter its neighbours, so the prompts are read
          // again and the one-of cells of the whole row are marked, this node among them.
          RefreshConditionalRow(*node.parent, true);
          for (PageItemNode* c = node.parent->first_child; c != nullptr; c = c->next) MarkOptionItemsStale(*c);
        }
        // Repeats the mark for a node without a parent, which the loop above does not reach.
        if (node.style_id == kOneOfCellStyle && node.value_format != gui::ValueFormat::kNone) {
          RaiseDirty(node.dirty, DirtyLevel::kFull);
        }
      } else if (node.parent != nullptr) {
        RefreshConditionalRow(*node.parent, done.change);
      }
    }
  }
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) {
    // The call stands first in the test so that each child is ticked even after a change was
    // found; joining it behind changed with || would stop the countdowns of the later children.
    if (TickItemRefresh(*c, on_main_page)) changed = true;
  }
  return changed;
}

}  // namespace setup
