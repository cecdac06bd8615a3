// Putting pages on the screen and keeping their widgets in step with their items. A page is shown by one operation,
// ShowPage; everything that changes an item only raises the dirty level of its node, and ApplyItemDirtyLevels does
// the work: conditions become widget states, values are read again, widgets are refreshed or rebuilt.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/buffer.h"
#include "engine/forms/condition_code.h"
#include "gui/runtime/ref.h"
#include "gui/widgets/view.h"
#include "setup/frontend/item_tree.h"
#include "setup/frontend/widget_factory.h"

namespace gui {
class GuiSession;
struct DataRecord;
}  // namespace gui

namespace setup {

// What the display reads of the items it shows. The item behaviours supply it: a value as the widget is given it,
// the engine control behind an engine item with its conditions evaluated now, and a value widget's data record.
class ItemReader {
 public:
  virtual ~ItemReader() = default;
  // The item's value; nullopt when it has none or it cannot be read.
  virtual std::optional<base::Buffer> ReadValue(ItemRecord& record) = 0;
  struct Control {
    uint16_t engine_kind = 0;
    bool read_only = false;
    engine::ConditionCode condition = engine::ConditionCode::kNone;
  };
  // The control of an engine item (or of a favourites entry); nullopt for other items and stale ones.
  virtual std::optional<Control> ControlOf(const ItemRecord& record) = 0;
  // The data record of a node with a value format; null when it has none.
  virtual std::unique_ptr<gui::DataRecord> WidgetData(PageItemNode& node) = 0;
  // One timed refresh of an item whose countdown ran out: its value brought up to date where it lives, and the
  // countdown to the next one (0: none). Items that nothing refreshes answer that nothing happened.
  struct Refreshed {
    bool read = false;    // the value is where it should be: the item's row is read again
    bool change = false;  // a callback ran: the row is read with its prompts
    bool reread = false;  // the item shows its value anew
    uint8_t next_countdown = 0;
  };
  virtual Refreshed RefreshItem(ItemRecord& record, bool callbacks_allowed) {
    (void)record;
    (void)callbacks_allowed;
    return {};
  }
};

// The pages that use the firmware mouse driver's own pointer instead of the GUI's cursor.
class PointerPages {
 public:
  virtual ~PointerPages() = default;
  virtual bool UsesDriverPointer(const PageItemNode& root) = 0;
  // Switches between the driver's pointer and the GUI's cursor; false when there is no driver.
  virtual bool ToggleDriverPointer() = 0;
  virtual bool cursor_shown() = 0;
};

class PageDisplay {
 public:
  PageDisplay(gui::GuiSession& gui, const WidgetFactoryContext& factory, ItemReader& items);
  ~PageDisplay();
  PageDisplay(const PageDisplay&) = delete;
  PageDisplay& operator=(const PageDisplay&) = delete;

  void set_pointer_pages(PointerPages* pages) { pointer_pages_ = pages; }

  // Shows the page: its widgets made when it has none yet, its view in front, its dirty levels applied, and the
  // focus on the item that shows `focus` when there is one. A page that another page (a dialog) was shown over
  // gets the focus back where it was when it was left, as long as that view is still there: its return item only
  // names the page or its tab. A null root does nothing.
  void ShowPage(PageItemNode* root, const ItemRecord* focus);
  // Performs the dirty levels of the subtree, parents before children; each level is cleared by the pass.
  void ApplyItemDirtyLevels(PageItemNode& node);

  // The refresh steps of one widget; each does nothing for a node without widget.
  void UpdateItemConditionState(PageItemNode& node);
  void CopyItemValueToWidget(PageItemNode& node);
  void UpdateItemFocusable(PageItemNode& node);
  void RefreshItemWidget(PageItemNode& node);
  // The state that an item's conditions give its widget; `state` is left as it was when they say nothing.
  void EvaluateItemCondition(ConditionState& state, const ItemRecord* record);

  // Re-reading after changes: every node of the subtree with a value gets its value read again and the refresh
  // that a change needs.
  void RefreshItemTreeValues(PageItemNode& node);
  // One-of cells (their option texts) and numeric and string cells (their values) are refreshed at the next pass.
  void MarkOptionItemsStale(PageItemNode& node);
  void MarkNumericItemsStale(PageItemNode* node);
  // The item list of the form that the subtree shows: the node itself, or the first one found below among visible
  // views; null when there is none.
  static PageItemNode* FindFormItemList(PageItemNode& node);
  // A setup row's conditions and its cells' values read again; what changed gets its dirty level.
  void RefreshConditionalRow(PageItemNode& row, bool with_prompts);
  // The rows of the form that the node (a form page, or a list) shows.
  void RefreshFormRows(PageItemNode& node, bool with_prompts);
  // One tick (a second) of the timed refresh over a subtree: every item whose countdown runs out is refreshed and
  // its row read again; true when anything was. `on_main_page`: the "Advanced Mode" page is the page returned to,
  // so a change re-reads the row with its prompts and remakes its choices.
  bool TickItemRefresh(PageItemNode& node, bool on_main_page);

  PageItemNode* current_page() const { return current_page_; }
  const ItemRecord* shown_record() const { return shown_record_; }
  bool focus_rebuild_pending() const { return focus_rebuild_pending_; }
  // Page code that rebuilt its focusable items asks for them to register again.
  void set_focus_rebuild_pending(bool on) { focus_rebuild_pending_ = on; }
  int refresh_timer() const { return refresh_timer_; }

  // Timed refreshes that would run a callback or read a board value wait while this is off.
  bool timed_refresh_allowed = true;

 private:
  void RegisterWithFocusLists(PageItemNode& node);
  void PointRefreshTimerAt(PageItemNode& root);
  void SwitchPointer(PageItemNode& root);

  gui::GuiSession& gui_;
  const WidgetFactoryContext& factory_;
  ItemReader& items_;
  PointerPages* pointer_pages_ = nullptr;
  PageItemNode* current_page_ = nullptr;
  const ItemRecord* shown_record_ = nullptr;
  bool focus_rebuild_pending_ = false;
  bool timer_taken_ = false;
  int refresh_timer_ = -1;
  bool driver_pointer_switched_ = false;
  // Where the focus was on each page when another page was shown over it.
  struct LeftFocus {
    const PageItemNode* page = nullptr;
    gui::WeakPtr<gui::View> view;
  };
  std::vector<LeftFocus> left_focus_;
  gui::View* FocusLeftOn(const PageItemNode& root);
};

// Whether the widget of a node takes the keyboard focus, by its class and the control behind it.
bool ItemTakesFocus(const PageItemNode& node, const std::optional<ItemReader::Control>& control);

}  // namespace setup
