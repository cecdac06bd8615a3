// Engine controls on pages: a control becomes a setup row (a prompt cell and a control cell) whose cells know their
// widget class, value kind and style; a one-of gets its option list; a cell's widget gets the data record it edits
// with (limits, lengths, option texts). Special controls (one template standing for a list of boot options,
// languages and the like) expand into one row per entry. Form pages, favourites and search all build their rows
// here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/forms/form_tables.h"
#include "gui/widgets/widget_values.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_tree.h"

namespace setup {

// Style ids of the rows and cells of engine controls.
namespace control_style {
inline constexpr uint32_t kRow = 0x10000;
inline constexpr uint32_t kLinkRow = 0x10022;  // a row that leads somewhere: a submenu or an action
inline constexpr uint32_t kPrompt = 0x10001;
inline constexpr uint32_t kLink = 0x10002;
inline constexpr uint32_t kSwitch = 0x10004;
inline constexpr uint32_t kSubtitle = 0x10005;
inline constexpr uint32_t kTextPrompt = 0x10006;
inline constexpr uint32_t kTextValue = 0x10007;
inline constexpr uint32_t kCheckboxPrompt = 0x10009;
inline constexpr uint32_t kChoice = 0x1000A;
inline constexpr uint32_t kChoicePrompt = 0x1000B;
inline constexpr uint32_t kPassword = 0x1000C;
inline constexpr uint32_t kDate = 0x1000F;
inline constexpr uint32_t kTime = 0x10010;
inline constexpr uint32_t kListHeader = 0x10011;
inline constexpr uint32_t kEdit = 0x10012;
}  // namespace control_style

// How a row is built: the handler that the row calls when the focus enters or leaves it (the "Advanced Mode" page
// shows the focused control's help with it).
struct RowOptions {
  RowFocusHandler row_focus = nullptr;
  // Where the row goes among the parent's children: after this node, at the head, or (neither) at the end.
  PageItemNode* after = nullptr;
  bool at_head = false;
};

// Sets the cell kinds of the control's engine kind on a control cell (the node keeps its own for a kind that has
// none).
void SetControlItemTypes(ItemContext& context, PageItemNode& node, const engine::FormControl& control);

// Appends one setup row for the control named by `handle` (and, for an entry of an expanded special control, its
// own copy) under the parent: a row node, its prompt cell and, but for submenus and subtitles, its control cell.
// A special template is expanded instead, one row per entry, and the last of them returned. Null when the control
// does not exist, is a check (an INCONSISTENT_IF or NO_SUBMIT_IF without an opcode of its own), or is a template of
// a list that is not expanded or is empty: none of these gets a row.
PageItemNode* BuildControlRow(ItemContext& context, PageItemNode& parent, engine::ControlHandle handle,
                              const RowOptions& options, std::unique_ptr<engine::FormControl> copy = nullptr);

// The option list of the record's one-of (or checkbox) control into the record's slot; kNotFound without a control.
base::Status BuildItemOptionList(ItemContext& context, ItemRecord& record);

// The data record of the node's value format: for engine cells by the control's engine kind, for a password prompt
// its length limits; null when the node's widget needs none.
std::unique_ptr<gui::DataRecord> BuildWidgetData(ItemContext& context, PageItemNode& node);

// Where a control's value lives in its variable: the question's offset and width (0 for a control that stores
// nothing).
struct QuestionPlace {
  uint32_t offset = 0;
  uint32_t width = 0;
};
QuestionPlace PlaceOf(const ItemContext& context, const engine::FormControl& control);

// The data records of the engine cells, by the node's control: a one-of's options (its option list built again
// first), a numeric question's limits, a text question's lengths. Null when the node has no control.
std::unique_ptr<gui::DataRecord> OptionListFor(ItemContext& context, PageItemNode& node);
std::unique_ptr<gui::DataRecord> NumericLimitsFor(ItemContext& context, PageItemNode& node);
std::unique_ptr<gui::DataRecord> TextLimitsFor(ItemContext& context, PageItemNode& node);

// Special controls: a template whose condition tests 0xFFFF against one of the engine's list variables stands for
// one row per entry of that list. The setup data names the list's kind (engine::special_kind) and its flags, which
// say what an entry does when activated.
namespace special_flag {
inline constexpr uint32_t kEntryAction = 0x1;
inline constexpr uint32_t kNotifyFirst = 0x8;
}  // namespace special_flag

struct SpecialDescriptor {
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint32_t variable = 0;  // the list variable that the condition tests
};
// The descriptor of a special template; nullopt for a control that is none, or of a list that this setup does not
// expand (boot entries, driver entries, languages and formset links are expanded).
std::optional<SpecialDescriptor> DescribeSpecial(ItemContext& context, const engine::FormControl& control);

// An expanded entry: its index in the list and its template's descriptor.
struct SpecialEntry {
  uint16_t index = 0;
  SpecialDescriptor descriptor;
};
// The entry that an item of an expanded row stands for; nullopt for other items.
std::optional<SpecialEntry> SpecialEntryOf(ItemContext& context, const ItemRecord& record);
// What activating the entry does by its descriptor; true when handled.
bool RunSpecialEntry(ItemContext& context, ItemRecord& record, const SpecialEntry& entry);

// One row per entry of the template's list under the parent, placed as the options say; `reuse` gives the prompt
// string ids of the rows that the new ones replace, so that a re-expansion adds no strings. Returns the rows made.
size_t ExpandSpecialControl(ItemContext& context, PageItemNode& parent, engine::ControlHandle template_handle,
                            const RowOptions& options, std::span<const uint16_t> reuse = {});
// The expanded rows of a form page's item list made again from the engine's lists as they are now.
void RefreshSpecialRows(ItemContext& context, PageItemNode& form_page, uint32_t page_index);

// After the engine rebuilt its tables: the rows under `list` that showed controls of a page now show the same
// questions of the engine page `page_index` of the new tables (matched by question id, else by kind in order).
// Rows whose control is gone keep a stale handle and show nothing. Returns the rows rebound.
size_t RebindControlRows(ItemContext& context, PageItemNode& list, uint32_t page_index);

// The ticks (one a second) until a control's next timed refresh. `refresh_value` is the engine's: the form's
// REFRESH interval in fifths of a second, at most 255 (dates and times kept by the clock get 5). Dates and times
// come every value / 5 ticks, actions every value ticks, other controls every `period` ticks when the page builder
// set one, else every value / 10. A control that asks for a refresh at all gets at least one tick: a short
// interval does not round to never. 0 for a control that asks for none.
uint8_t NextRefreshCountdown(engine::EngineKind kind, uint32_t refresh_value, uint8_t period);

// A prompt with the entry's number: only a "%d" in it is replaced; every other character stays as it is.
std::u16string NumberedPrompt(std::u16string_view prompt, uint32_t number);

// The numeric cell kinds of a question: value type and format by width and display; nullopt for another width.
struct NumericKind {
  gui::ValueType type;
  gui::ValueFormat format;
  gui::DisplayBase base;
};
std::optional<NumericKind> NumericCellKind(base::Bytes question_opcode, uint32_t width);

}  // namespace setup
