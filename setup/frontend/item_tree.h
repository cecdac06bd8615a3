// The item tree of a page or dialog: a node per widget, saying which class to make, what value it carries, how it
// is styled, and what it shows (an engine control or an item of the graphical setup itself). The widget factory
// turns nodes into widgets; the display code keeps widgets and records in step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/buffer.h"
#include "engine/forms/form_tables.h"
#include "gui/widgets/widget.h"
#include "gui/widgets/widget_attribute.h"
#include "gui/widgets/widget_values.h"

namespace setup {

// Where the item's payload comes from.
enum class ItemOrigin : uint32_t { kEngine = 0x1000, kGui = 0x1001 };

// What an item is. Kinds private to one page are declared by that page.
namespace kind {
inline constexpr uint32_t kPromptCell = 0x10000;
inline constexpr uint32_t kHelpText = 0x10001;
inline constexpr uint32_t kControlCell = 0x10002;
inline constexpr uint32_t kBoardInfo = 0x10005;
inline constexpr uint32_t kFormPage = 0x10010;
inline constexpr uint32_t kFormItemList = 0x10011;
inline constexpr uint32_t kSetupRow = 0x10012;
inline constexpr uint32_t kStaticText = 0x10030;
inline constexpr uint32_t kDialogRoot = 0x10100;
inline constexpr uint32_t kProgressRoot = 0x10120;
inline constexpr uint32_t kProgressBar = 0x10121;
inline constexpr uint32_t kPasswordRoot = 0x10140;
inline constexpr uint32_t kPasswordField = 0x10141;
inline constexpr uint32_t kPopupRoot = 0x10160;
inline constexpr uint32_t kSelectionList = 0x1001E;
}  // namespace kind

// The refresh that a node's widget is waiting for; a higher level includes the lower ones.
enum class DirtyLevel : uint8_t { kClean = 0, kCondition = 1, kValue = 2, kFull = 4, kRebuild = 8 };

// Raises a pending refresh to at least this level; never lowers one.
inline void RaiseDirty(DirtyLevel& current, DirtyLevel wanted) {
  if (static_cast<uint8_t>(current) < static_cast<uint8_t>(wanted)) current = wanted;
}

// The state last computed from the engine's conditions, given to the widget as its state.
enum class ConditionState : uint8_t { kNormal = 0, kDisabled = 1, kHidden = 2 };

using ItemHandler = uint64_t (*)(uint64_t record, uint64_t detail);

// The payload of an item of the graphical setup itself: a text, a number and the row's handler or data; the tool
// pages use the list, action and page fields as well.
struct GuiItemPayload {
  uint64_t string_id = 0;
  uint32_t value = 0;
  uint64_t handler_or_data = 0;
  uint64_t list_handler = 0;
  uint64_t action_handler = 0;
  uint64_t page_data = 0;
};

// The current options of an engine one-of control.
struct ItemOptionList {
  struct Entry {
    uint16_t string_id = 0;
    uint64_t value = 0;
  };
  std::vector<Entry> entries;
  uint64_t hii_handle = 0;
};

struct ItemRecord;
using RowFocusHandler = void (*)(ItemRecord& record, uint32_t detail);

struct ItemRecord {
  ItemOrigin origin = ItemOrigin::kGui;
  uint32_t kind = 0;
  std::unique_ptr<ItemOptionList> options;
  // Engine items name the engine's control by handle: the engine owns it and may rebuild its tables. An entry of
  // an expanded special control also has its own copy of the template, which its row's record owns and its cells
  // point to; the handle then names the template. GUI items own their payload.
  engine::ControlHandle control;
  engine::FormControl* control_copy = nullptr;
  std::unique_ptr<engine::FormControl> owned_copy;
  std::unique_ptr<GuiItemPayload> gui;
  ConditionState condition = ConditionState::kNormal;
  base::Buffer value;  // the value last read, to see changes
  uint8_t refresh_countdown = 0;
  uint8_t refresh_period = 0;
  RowFocusHandler row_focus = nullptr;
  uint64_t focused_key1 = 0;
  uint64_t focused_key2 = 0;
  uint16_t page_index = 0;
  uint16_t form_id = 0;
  // An engine item's question id and engine kind as its control had them when the item was made: what finds the
  // same question again once the engine has rebuilt its tables.
  uint16_t question_id = 0;
  uint16_t engine_kind = 0;

  static std::unique_ptr<ItemRecord> Gui(uint32_t kind);
  static std::unique_ptr<ItemRecord> Engine(uint32_t kind, engine::ControlHandle control);
};

// The factory's class codes.
enum class WidgetType : uint32_t {
  kNone = 0,
  kTextLabel = 1001,
  kTextButton = 1002,
  kToggleSwitch = 1003,
  kListBox = 1004,
  kImage = 1005,
  kEditBox = 1006,
  kBareView = 1007,
  kComboBox = 1008,
  kDialGauge = 1009,
  kDateEditor = 1010,
  kTimeEditor = 1011,
  kLevelBar = 1012,
  kFullWidthLabel = 1013,
  kNothing = 1014,
  kClock = 1015,
  kCurveChart = 1016,
  kLabeledImage = 1017,
  kSeparator = 1018,
  kBusyIndicator = 1019,
  kFadeImageButton = 1020,
  kImageButton = 1021,
  kListItemButton = 1022,
  kPageContainer = 2001,
  kVerticalList = 2002,
  kHorizontalList = 2003,
  kRowContainer = 2004,
  kSlidePanel = 2005,
  kFlowContainer = 2006,
  kStackContainer = 2007,
  kTreeNode = 2008,
  kFanCurve = 2009,
  kSlidePageContainer = 2010,
  kSetupPageContainer = 2011,
};

// An attribute list that owns its value bytes; widgets read it as a span of attributes.
class OwnedAttributes {
 public:
  void Append(uint32_t id, base::Bytes value);
  void Clear();
  bool empty() const { return list_.empty(); }
  gui::AttributeList list() const { return list_; }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> storage_;
  std::vector<gui::WidgetAttribute> list_;
};

struct PageItemNode {
  // Null when the node shows nothing; `owned` holds it when the node is its owner, as it is as a rule.
  ItemRecord* record = nullptr;
  std::unique_ptr<ItemRecord> owned;
  gui::ValueType value_type = gui::ValueType::kNone;
  gui::ValueFormat value_format = gui::ValueFormat::kNone;
  WidgetType widget_type = WidgetType::kNone;
  // The widget made for the node; for a bare view, `bare` holds the view and `widget` stays null.
  gui::Widget* widget = nullptr;
  gui::Ref<gui::View> bare;
  OwnedAttributes attributes;
  DirtyLevel dirty = DirtyLevel::kClean;
  bool active = false;
  uint32_t style_id = 0;
  uint32_t local_id = 0;
  PageItemNode* parent = nullptr;
  PageItemNode* first_child = nullptr;
  PageItemNode* next = nullptr;
  PageItemNode* prev = nullptr;
  // Children made at run time (rows of engine controls) are owned by their parent; static pages own theirs in
  // their row tree.
  std::vector<std::unique_ptr<PageItemNode>> owned_children;

  void Own(std::unique_ptr<ItemRecord> r) {
    owned = std::move(r);
    record = owned.get();
  }
  // The view that stands for the node: the widget's, or the bare view.
  gui::View* view() const;
};

void AppendChildItem(PageItemNode& parent, PageItemNode& child);
// Links the child after `after` (at the head when null) among the parent's children.
void InsertChildItemAfter(PageItemNode& parent, PageItemNode* after, PageItemNode& child);
// A new node owned by the parent and linked after `after` (at the end when `after` is the parent itself).
PageItemNode& AddOwnedChild(PageItemNode& parent, PageItemNode* after);
// Unlinks a child that the parent owns and frees it with its subtree (never what the engine owns).
void DropOwnedChild(PageItemNode& parent, PageItemNode& child);
// Unlinks the child from the parent's list; the child's own links stay as they were and nothing is freed.
void RemoveChildItem(PageItemNode& parent, PageItemNode& child);
// The first descendant (the node itself excluded) in pre-order with the style id.
PageItemNode* FindItemByStyleId(PageItemNode& node, uint32_t style_id);
// The first node of the subtree (the node itself included) in pre-order that shows the record.
PageItemNode* FindItemByRecord(const ItemRecord* record, PageItemNode& node);
// Frees what the subtree's nodes own (attribute lists, their own records and payloads) and forgets their widgets;
// never what the engine owns, nor a record that a node only borrows. The nodes themselves stay.
void FreeItemTree(PageItemNode& node);

}  // namespace setup
