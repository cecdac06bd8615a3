// How each kind of item behaves: where its value is read from and written to, what the reports of its widget do,
// and what a tick of its timed refresh does. Every kind has one behaviour object, and everything that handles items
// (the display code, the item events, the pages and tools) asks `BehaviourOf` for it instead of switching on kinds.
//
// Engine items (rows and cells of engine controls) behave by the engine kind of their control; the engine
// behaviours are built in. Items of the graphical setup itself behave by their item kind: a page or tool registers
// the behaviours of its kinds in the visit's `ItemBehaviours`; a kind nobody registered behaves as a page row.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/buffer.h"
#include "base/result.h"
#include "engine/forms/form_tables.h"
#include "setup/frontend/item_tree.h"

namespace engine {
class Engine;
}
namespace gui {
class Application;
}

namespace setup {

// The state of the pages of one visit that item behaviours read and change. The session of the visit holds it.
struct PageState {
  PageItemNode* current_page = nullptr;
  // Where dialogs and tools return, and the item focused there.
  PageItemNode* return_page = nullptr;
  ItemRecord* return_item = nullptr;
  // The open form page of the "Advanced Mode" page and its form id.
  PageItemNode* current_form_page = nullptr;
  uint16_t current_form_id = 0;
  bool favorites_navigation = false;
  uint32_t favorites_depth = 0;
  bool going_back = false;
  bool language_change_pending = false;
  bool item_event_in_progress = false;
  // The date and time editors pause the timed refresh while their panel is open.
  bool refresh_ticks_allowed = true;
  // The form page nodes of the "Advanced Mode" page, each showing an engine page (its record's page index):
  // opening a form by link and leaving the current form walk them.
  std::vector<PageItemNode*> form_page_links;
};

// What the item behaviours need of the pages, the dialogs and the main loop, which other parts of the graphical
// setup supply. Each member has the name of the operation it stands for; a member that its part has not provided
// answers EFI_UNSUPPORTED and changes nothing.
class PageServices {
 public:
  virtual ~PageServices() = default;
  // Page display.
  virtual base::Status ShowPage(PageItemNode& page, ItemRecord* focus);
  virtual void ApplyItemDirtyLevels(PageItemNode& page);
  virtual void RefreshItemTreeValues(PageItemNode& page);
  virtual void RefreshBasePages();
  // After a value change: values and conditions of the open form read again, dirty levels applied.
  virtual void RefreshAfterItemEvent(ItemRecord& record);
  // A stale numeric cell reads its value again at the next refresh.
  virtual void MarkNumericItemsStale(PageItemNode& cell);
  // The timed refresh of a form page; true when anything changed.
  virtual bool TickItemRefresh(PageItemNode& form_page);
  // The "Advanced Mode" page.
  virtual base::Status OpenFormPage(uint32_t page_index);
  virtual base::Status RefreshFormRows(PageItemNode& list);
  virtual void OnAdvancedPageTick(ItemRecord& record);
  // The first form page with this form id (the favourites form is 10003); nullopt when none.
  virtual std::optional<uint32_t> FindPageByFormId(uint16_t form_id);
  // Dialogs.
  virtual base::Status ShowConfirmDialog(uint32_t action_code);
  virtual base::Status RunExitAction(uint32_t index);
  virtual base::Status ShowPasswordDialog(ItemRecord& record);
  virtual base::Status PasswordDialogKey(char16_t key);
  virtual base::Status RebuildPopupPage(ItemRecord& record);
  // The keyboard focus to a view.
  virtual void SetFocus(gui::View* view);
  // True while the pointer device reports that it is busy: refreshes that would read a board value or ask a driver
  // wait for it.
  virtual bool PointerBusy();
  // The pages' own record of where they are: read into the state before an item reacts, written back after.
  virtual void LoadPageState(PageState& state);
  virtual void StorePageState(const PageState& state);
  // The hot keys of the exit actions: F10, F2, F5, F1 and Escape.
  virtual void OnSaveAndExitKey();
  virtual void OnPreviousValuesKey();
  virtual void OnDefaultsKey();
  virtual void OnHelpKey();
  virtual void OnEscapeKey();
};

class ItemBehaviours;

// What a behaviour reaches: the engine, the application (its current key, its modal loop), the pages' services
// and state, and the visit's behaviours.
struct ItemContext {
  engine::Engine* engine = nullptr;
  gui::Application* app = nullptr;
  PageServices* pages = nullptr;
  PageState* state = nullptr;
  ItemBehaviours* behaviours = nullptr;
};

// A value read for an item: a buffer that the caller owns and its length in bytes as the widget is given it (a
// level bar is given 0 and reads that as its maximum).
struct ItemValue {
  base::Buffer bytes;
  uint32_t length = 0;
};

// The widget class, value and style of a cell, as the row builder gives them to a node.
struct CellKind {
  gui::ValueType value_type = gui::ValueType::kNone;
  gui::ValueFormat value_format = gui::ValueFormat::kNone;
  WidgetType widget_type = WidgetType::kNone;
  uint32_t style_id = 0;
  bool active = false;
  DirtyLevel level = DirtyLevel::kClean;
  bool known = false;  // false: the node keeps what it has
};

class ItemBehaviour {
 public:
  virtual ~ItemBehaviour() = default;
  // The value the item shows; nullopt when it has none (or it could not be read).
  virtual std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const;
  // A new value from the item's widget into where the value lives; kUnsupported for items whose value is not
  // written this way.
  virtual base::Status WriteValue(ItemContext& context, ItemRecord& record, base::Bytes value) const;
  // A report of the item's widget: the widget's callback code and detail.
  virtual void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const;
  // A tick of the item's timed refresh: the value is brought up to date where it lives; true when the item must
  // read it again.
  virtual bool Refresh(ItemContext& context, ItemRecord& record) const;
  // The whole of one timed refresh, whose countdown ran out. `callbacks_allowed` is off while a drop-down list is
  // open or a page slides in: what would run a question callback or read a board value then waits.
  struct TickResult {
    bool read = false;    // brought up to date where it lives: the form's rows are read again
    bool change = false;  // counted as a change (a callback ran): with the prompts, and the choices made again
    bool reread = false;  // the item itself shows its value anew
  };
  virtual TickResult Tick(ItemContext& context, ItemRecord& record, bool callbacks_allowed) const;
};

// Engine controls add what their rows need: the kinds of their control cell, and the data record that its widget
// edits the value with.
class ControlBehaviour : public ItemBehaviour {
 public:
  virtual CellKind ControlCell(ItemContext& context, const engine::FormControl& control) const;
  virtual std::unique_ptr<gui::DataRecord> WidgetData(ItemContext& context, PageItemNode& node) const;
};

// The behaviours of the visit's GUI item kinds.
class ItemBehaviours {
 public:
  // Replaces an earlier registration of the kind; the behaviour outlives the visit (they are static objects).
  void Register(uint32_t kind, const ItemBehaviour& behaviour);
  const ItemBehaviour* Find(uint32_t kind) const;
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    uint32_t kind;
    const ItemBehaviour* behaviour;
  };
  std::vector<Entry> entries_;
};

// The behaviour of an item: for engine items that of their control's engine kind (prompts, help texts and rows
// have their own, which pass events on to it), for GUI items the registered one or the page-row behaviour.
const ItemBehaviour& BehaviourOf(const ItemContext& context, const ItemRecord& record);
// The behaviour of an engine kind's control cell.
const ControlBehaviour& ControlBehaviourOf(engine::EngineKind kind);
// A page row of the graphical setup itself: no value but the setup string whose id is the low 16 bits of its kind,
// activation runs its payload's handler.
const ItemBehaviour& GuiRowBehaviour();

// The engine control an engine item shows: its own copy, else the one its handle names in the live tables. Null
// for a GUI item, a stale handle or a control that no longer exists.
engine::FormControl* ControlOf(const ItemContext& context, const ItemRecord& record);
// The control index of the item's handle (the template of an expanded entry); for callbacks.
std::optional<uint32_t> ControlIndexOf(const ItemContext& context, const ItemRecord& record);

}  // namespace setup
