// The behaviour of engine items, one class per engine kind of control: the kinds of its control cell, the data
// record its widget edits with, where its value is read and written, and what activating it does. Prompts, help
// texts and rows have behaviours of their own that pass activation on to their control's.
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/boot/boot_entries.h"
#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_callbacks.h"
#include "engine/forms/question_fields.h"
#include "engine/variables/variable_cache.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"

namespace setup {
namespace {

using engine::EngineKind;
using engine::FormControl;
using gui::ValueFormat;
using gui::ValueType;

// --- Shared pieces of the engine kinds ---

constexpr uint16_t kMonitorFormId = 10013;  // the hardware monitor's form

CellKind Cell(ValueType type, ValueFormat format, WidgetType widget, uint32_t style, bool active,
              DirtyLevel level = DirtyLevel::kClean) {
  return {type, format, widget, style, active, level, true};
}

// The value write: the old value kept for the driver's callback, then the new bytes into the current values.
base::Status WriteQuestion(ItemContext& context, ItemRecord& record, base::Bytes value) {
  FormControl* control = ControlOf(context, record);
  if (control == nullptr) return base::kNotFound;
  const QuestionPlace place = PlaceOf(context, *control);
  if (place.width == 0) return base::kUnsupported;
  uint8_t bytes[8] = {};
  const uint8_t* from = value.data();
  // A number narrower than the question's width (widgets report 8-byte numbers too) is taken by its low bytes.
  base::Buffer padded;
  if (value.size() < place.width) {
    base::Result<base::Buffer> made = base::Buffer::Allocate(place.width);
    if (!made.ok()) return made.status();
    padded = std::move(*made);
    if (!value.empty()) std::memcpy(padded.data(), value.data(), value.size());
    from = padded.data();
  } else if (place.width <= sizeof bytes) {
    std::memcpy(bytes, value.data(), place.width);
    from = bytes;
  }
  const std::optional<uint32_t> index = ControlIndexOf(context, record);
  context.engine->questions().SaveOldValue(index ? &*index : nullptr);
  return context.engine->variables().SetCachedValue(control->record().variable_index, place.offset, place.width, from);
}

// The callback of a control that asks for one; a failure makes the item read its value again, so that the widget
// shows what the engine kept.
base::Status RunCallback(ItemContext& context, ItemRecord& record) {
  FormControl* control = ControlOf(context, record);
  if (control == nullptr || (control->record().flags & engine::control_flag::kCallback) == 0) return base::kSuccess;
  const std::optional<uint32_t> index = ControlIndexOf(context, record);
  if (!index) return base::kNotFound;
  const base::Status status =
      context.engine->questions().CallQuestionCallback(*index, engine::CallbackAction::kChanging);
  if (status.IsError()) MarkItemForReread(context, record);
  return status;
}

// After a successful change of a control that needs a reset to take effect, the system resets when setup ends.
void NoteResetRequired(ItemContext& context, ItemRecord& record) {
  FormControl* control = ControlOf(context, record);
  if (control != nullptr && (control->record().flags & engine::control_flag::kResetRequired) != 0) {
    context.engine->post().reset_on_exit = 1;
  }
}

void RefreshOpenForm(ItemContext& context) {
  if (context.pages == nullptr || context.state == nullptr || context.state->current_form_page == nullptr) return;
  context.pages->RefreshItemTreeValues(*context.state->current_form_page);
  context.pages->ApplyItemDirtyLevels(*context.state->current_form_page);
}

// --- The engine kinds ---

// A question whose value the widget gives: written into the variable cache at the question's place.
class WrittenQuestion : public ControlBehaviour {
 public:
  base::Status WriteValue(ItemContext& context, ItemRecord& record, base::Bytes value) const override {
    return WriteQuestion(context, record, value);
  }
};

// A question that also shows its value as the cache holds it.
class StoredQuestion : public WrittenQuestion {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadCachedQuestion(context, record);
  }
};

class SubmenuBehaviour final : public ControlBehaviour {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kText, ValueFormat::kTextLengths, WidgetType::kTextLabel, 0x10002, true);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code == gui::cb::kActivated) ActivateSubmenu(context, record);
    (void)detail;
  }
};

class ActionBehaviour final : public ControlBehaviour {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kText, ValueFormat::kTextLengths, WidgetType::kTextLabel, 0x10002, true);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void*) const override {
    if (code == gui::cb::kActivated) ActivateAction(context, record);
  }
};

class LabelBehaviour final : public ControlBehaviour {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kText, ValueFormat::kTextLengths, WidgetType::kTextLabel, 0x10001, false);
  }
};

class TextBehaviour final : public ControlBehaviour {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kText, ValueFormat::kNone, WidgetType::kTextLabel, 0x10007, false);
  }
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadTextTwo(context, record);
  }
};

class DateTimeBehaviour final : public ControlBehaviour {
 public:
  explicit DateTimeBehaviour(bool date) : date_(date) {}
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    // Enter opens the editor's fields; what it sets goes to the question's own storage (the clock, or a variable).
    return date_ ? Cell(ValueType::kDate, ValueFormat::kTextLengths, WidgetType::kDateEditor, 0x1000F, true)
                 : Cell(ValueType::kTime, ValueFormat::kTextLengths, WidgetType::kTimeEditor, 0x10010, true);
  }
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadDateTime(context, record);
  }
  base::Status WriteValue(ItemContext& context, ItemRecord& record, base::Bytes value) const override {
    return WriteDateTime(context, record, value, date_);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code == gui::cb::kActivated) ChangeDateTime(context, record, detail, date_);
    if (code == gui::cb::kClosed) RefreshAfterEvent(context, record);
  }
  bool Refresh(ItemContext&, ItemRecord&) const override { return true; }  // the clock moves on

 private:
  bool date_;
};

class OneOfBehaviour final : public WrittenQuestion {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kOption, ValueFormat::kOptionList, WidgetType::kComboBox, 0x1000A, true, DirtyLevel::kFull);
  }
  std::unique_ptr<gui::DataRecord> WidgetData(ItemContext& context, PageItemNode& node) const override {
    return OptionListFor(context, node);
  }
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadOneOfIndex(context, record);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code == gui::cb::kActivated) ChooseOneOf(context, record, detail);
  }
};

class CheckboxBehaviour final : public StoredQuestion {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kBoolean, ValueFormat::kNone, WidgetType::kToggleSwitch, 0x10004, true, DirtyLevel::kFull);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code != gui::cb::kActivated || detail == nullptr) return;
    const uint8_t byte = *static_cast<const uint8_t*>(detail) != 0 ? 1 : 0;
    if (WriteValue(context, record, base::Bytes(&byte, 1)).IsError()) return;
    if (RunCallback(context, record).IsError()) return;
    NoteResetRequired(context, record);
    RefreshOpenForm(context);
  }
};

// Numbers and strings: the value written as the widget gives it, then the refresh after the change.
class EditedValueBehaviour final : public StoredQuestion {
 public:
  explicit EditedValueBehaviour(bool numeric) : numeric_(numeric) {}
  CellKind ControlCell(ItemContext&, const FormControl& control) const override {
    if (!numeric_) return Cell(ValueType::kText, ValueFormat::kTextLengths, WidgetType::kEditBox, 0x10012, true);
    CellKind cell = Cell(ValueType::kNone, ValueFormat::kNone, WidgetType::kEditBox, 0x10012, true);
    const base::Bytes op = control.question_opcode();
    if (std::optional<NumericKind> kind = NumericCellKind(op, engine::GetQuestionWidth(op))) {
      cell.value_type = kind->type;
      cell.value_format = kind->format;
    }
    return cell;
  }
  std::unique_ptr<gui::DataRecord> WidgetData(ItemContext& context, PageItemNode& node) const override {
    return numeric_ ? NumericLimitsFor(context, node) : TextLimitsFor(context, node);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code != gui::cb::kActivated || detail == nullptr) return;
    FormControl* control = ControlOf(context, record);
    if (control == nullptr) return;
    const QuestionPlace place = PlaceOf(context, *control);
    if (WriteValue(context, record, base::Bytes(static_cast<const uint8_t*>(detail), place.width)).IsError()) return;
    if (RunCallback(context, record).IsError()) return;
    if (context.pages != nullptr && context.state != nullptr && context.state->return_page != nullptr) {
      if (PageItemNode* cell = FindItemByRecord(&record, *context.state->return_page)) {
        context.pages->MarkNumericItemsStale(*cell);
      }
    }
    NoteResetRequired(context, record);
    RefreshAfterEvent(context, record);
  }

 private:
  bool numeric_;
};

// A password is never typed into its row: the cell is a blank field that, on Enter or a click, opens the password
// dialog, where the current password is asked for before a new one is taken.
class PasswordBehaviour final : public ControlBehaviour {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kText, ValueFormat::kTextLengths, WidgetType::kTextButton, 0x1000C, true);
  }
  std::unique_ptr<gui::DataRecord> WidgetData(ItemContext& context, PageItemNode& node) const override {
    return TextLimitsFor(context, node);
  }
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadBlankPassword(context, record);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code == gui::cb::kActivated) {
      if (context.pages != nullptr) (void)context.pages->ShowPasswordDialog(record);
      return;
    }
    if (IsPasswordKeyCode(code)) PasswordKey(context, code, detail);
  }
};

// An ordered list keeps its entries' option values one after another, each as wide as the options' values. Every
// option is an entry, whatever its conditions say: the list puts all of them in order.
class EveryOption final : public engine::OptionConditions {
 public:
  bool IsSuppressed(base::Bytes) override { return false; }
};

struct OrderedEntries {
  uint32_t variable = 0;
  uint32_t offset = 0;
  uint8_t width = 0;                  // of one entry's value
  std::vector<uint64_t> values;       // in the stored order
  std::vector<std::u16string> texts;  // the entries' texts in that order
};

// The entries in the order that the question's storage holds. A stored value that names no option, or one named
// twice, gives way to the options that the storage leaves out, in the options' own order.
std::optional<OrderedEntries> ReadOrderedEntries(ItemContext& context, const FormControl& control) {
  EveryOption every;
  const std::optional<engine::OptionWidth> width = engine::GetOptionValueWidth(control.question_code(), every);
  base::Result<engine::ControlOptions> options = engine::GetControlOptions(control.question_code(), every);
  if (!width || width->width == 0 || width->width > 8 || !options.ok() || options->list.count == 0) {
    return std::nullopt;
  }
  const size_t count = options->list.count;
  OrderedEntries out;
  out.variable = control.record().variable_index;
  out.offset = PlaceOf(context, control).offset;
  out.width = width->width;
  std::vector<uint8_t> bytes(count * out.width, 0);
  if (context.engine->variables()
          .ReadCachedValue(out.variable, out.offset, static_cast<uint32_t>(bytes.size()), bytes.data(),
                           engine::Defaults::kCurrent)
          .IsError()) {
    return std::nullopt;
  }
  std::vector<bool> taken(count, false);
  std::vector<size_t> order;
  for (size_t place = 0; place < count; ++place) {
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + place * out.width, out.width);
    for (size_t k = 0; k < count; ++k) {
      if (!taken[k] && options->list.items[k].value == value) {
        taken[k] = true;
        order.push_back(k);
        break;
      }
    }
  }
  for (size_t k = 0; k < count; ++k) {
    if (!taken[k]) order.push_back(k);
  }
  const uint64_t handle =
      options->engine_strings ? engine::HandleValue(engine::kEngineStrings) : control.record().hii_handle;
  for (size_t k : order) {
    out.values.push_back(options->list.items[k].value);
    base::Result<base::Text> text =
        context.engine->strings().GetHiiString(engine::HandleOf(handle), options->list.items[k].text);
    out.texts.emplace_back(text.ok() ? std::u16string(text->view()) : std::u16string());
  }
  return out;
}

// The entries in a new order (for each place, the index of the entry that was there) into the question's storage,
// then the driver's callback and the refresh as for any other change.
void StoreOrder(ItemContext& context, ItemRecord& record, std::span<const uint16_t> order) {
  FormControl* control = ControlOf(context, record);
  if (control == nullptr) return;
  const std::optional<OrderedEntries> entries = ReadOrderedEntries(context, *control);
  if (!entries || order.size() != entries->values.size()) return;
  std::vector<uint8_t> bytes(order.size() * entries->width, 0);
  for (size_t place = 0; place < order.size(); ++place) {
    if (order[place] >= entries->values.size()) return;
    const uint64_t value = entries->values[order[place]];
    std::memcpy(bytes.data() + place * entries->width, &value, entries->width);
  }
  const std::optional<uint32_t> index = ControlIndexOf(context, record);
  context.engine->questions().SaveOldValue(index ? &*index : nullptr);
  if (context.engine->variables()
          .SetCachedValue(entries->variable, entries->offset, static_cast<uint32_t>(bytes.size()), bytes.data())
          .IsError()) {
    return;
  }
  if (RunCallback(context, record).IsError()) return;
  NoteResetRequired(context, record);
  RefreshAfterEvent(context, record);
}

// The cell shows the entries in their order; activating it opens the order dialog over the page.
class OrderedListBehaviour final : public ControlBehaviour {
 public:
  CellKind ControlCell(ItemContext&, const FormControl&) const override {
    return Cell(ValueType::kText, ValueFormat::kTextLengths, WidgetType::kTextButton, 0x10012, true);
  }
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    const FormControl* control = ControlOf(context, record);
    if (control == nullptr) return std::nullopt;
    const std::optional<OrderedEntries> entries = ReadOrderedEntries(context, *control);
    if (!entries) return std::nullopt;
    std::u16string shown;
    for (const std::u16string& text : entries->texts) {
      if (!shown.empty()) shown += u", ";
      shown += text;
    }
    return TextItemValue(shown);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void*) const override {
    if (code != gui::cb::kActivated) return;
    const FormControl* control = ControlOf(context, record);
    DialogSession* dialogs = DialogSession::Current();
    if (control == nullptr || dialogs == nullptr) return;
    std::optional<OrderedEntries> entries = ReadOrderedEntries(context, *control);
    if (!entries) return;
    base::Result<base::Text> prompt = context.engine->strings().GetHiiString(
        engine::HandleOf(control->record().hii_handle), engine::GetQuestionPrompt(control->question_opcode()));
    // The dialog outlives this event: it names the control by its handle, which goes stale with the tables.
    ItemContext* where = &context;
    const engine::ControlHandle handle = record.control;
    dialogs->order.Open(prompt.ok() ? std::u16string_view(prompt->view()) : std::u16string_view(),
                        std::move(entries->texts), [where, handle](std::span<const uint16_t> order) {
                          const std::unique_ptr<ItemRecord> cell = ItemRecord::Engine(kind::kControlCell, handle);
                          StoreOrder(*where, *cell, order);
                        });
  }
};

// Kinds without cells of their own: their nodes keep the kinds they have; activation writes the value as for any
// other question.
class OtherBehaviour final : public WrittenQuestion {};

const SubmenuBehaviour kSubmenu;
const ActionBehaviour kAction;
const LabelBehaviour kLabel;
const TextBehaviour kText;
const DateTimeBehaviour kDate(true);
const DateTimeBehaviour kTime(false);
const OneOfBehaviour kOneOf;
const CheckboxBehaviour kCheckbox;
const EditedValueBehaviour kNumeric(true);
const EditedValueBehaviour kString(false);
const PasswordBehaviour kPassword;
const OrderedListBehaviour kOrderedList;
const OtherBehaviour kOther;

// --- Prompts, help texts and rows of engine controls ---

// Activation and keys of any cell of a row go to the control's behaviour.
void PassToControl(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) {
  FormControl* control = ControlOf(context, record);
  if (control == nullptr) return;
  ControlBehaviourOf(control->record().kind).OnEvent(context, record, code, detail);
}

class PromptBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadPrompt(context, record);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    PassToControl(context, record, code, detail);
  }
};

class HelpBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadHelp(context, record);
  }
};

class RowBehaviour final : public ItemBehaviour {
 public:
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code == gui::cb::kRowFocus) {
      if (record.row_focus != nullptr) {
        record.row_focus(record, detail != nullptr ? *static_cast<const uint32_t*>(detail) : 0);
      }
      return;
    }
    PassToControl(context, record, code, detail);
  }
};

class ControlCellBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    const FormControl* control = ControlOf(context, record);
    if (control == nullptr) return std::nullopt;
    return ControlBehaviourOf(control->record().kind).ReadValue(context, record);
  }
  base::Status WriteValue(ItemContext& context, ItemRecord& record, base::Bytes value) const override {
    const FormControl* control = ControlOf(context, record);
    if (control == nullptr) return base::kNotFound;
    return ControlBehaviourOf(control->record().kind).WriteValue(context, record, value);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    PassToControl(context, record, code, detail);
  }
  // A control whose form asks for a timed refresh reads its value from its store again; the clock's questions
  // move on by themselves.
  bool Refresh(ItemContext& context, ItemRecord& record) const override {
    const FormControl* control = ControlOf(context, record);
    if (control == nullptr) return false;
    if (ControlBehaviourOf(control->record().kind).Refresh(context, record)) return true;
    if ((control->record().flags & engine::control_flag::kRefreshPeriodMask) == 0) return false;
    const std::optional<uint32_t> index = ControlIndexOf(context, record);
    if (!index || record.control_copy != nullptr) return false;
    return context.engine->forms().walk().RefreshControlFromStore(*index).ok();
  }
  TickResult Tick(ItemContext& context, ItemRecord& record, bool callbacks_allowed) const override {
    FormControl* control = ControlOf(context, record);
    if (control == nullptr) return {};
    const EngineKind kind = control->record().kind;
    const bool callback = (control->record().flags & engine::control_flag::kCallback) != 0;
    const std::optional<uint32_t> index = ControlIndexOf(context, record);
    // Choices and texts that their page refreshes by a period of its own ask their driver for the value.
    const bool asks_driver = kind == EngineKind::kOneOf || kind == EngineKind::kCheckbox ||
                             kind == EngineKind::kGuidTaggedCheckbox || kind == EngineKind::kString;
    if (asks_driver && record.refresh_period != 0) {
      if (!callbacks_allowed) return {};
      // On the hardware monitor's form a busy pointer device holds the drivers' readings back.
      if (context.state != nullptr && context.state->current_form_id == kMonitorFormId && context.pages != nullptr &&
          context.pages->PointerBusy()) {
        return {};
      }
      if (kind != EngineKind::kString && callback && index) {
        context.engine->questions().SaveOldValue(&*index);
        (void)context.engine->questions().CallQuestionCallback(*index, engine::CallbackAction::kChanging);
      }
      return {true, true, false};
    }
    TickResult result;
    // An action that its form refreshes (under "suppress if == 11") runs its callback each time; the row above it
    // shows what the callback left.
    if (kind == EngineKind::kAction) {
      result.reread = true;
      if (callback && index && context.engine->questions().CallActionCallback(*index).ok()) {
        result.change = true;
        MarkRowAboveForReread(context, record);
      }
    }
    result.read = Refresh(context, record);
    return result;
  }

 private:
  static void MarkRowAboveForReread(ItemContext& context, ItemRecord& record) {
    if (context.state == nullptr || context.state->return_page == nullptr) return;
    PageItemNode* node = FindItemByRecord(&record, *context.state->return_page);
    PageItemNode* row = node != nullptr ? node->parent : nullptr;
    if (row == nullptr || row->prev == nullptr) return;
    for (PageItemNode* c = row->prev->first_child; c != nullptr; c = c->next) RaiseDirty(c->dirty, DirtyLevel::kValue);
  }
};

class BoardInfoBehaviour final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadBoardInfo(context, record);
  }
  // A board fact is read again by showing it anew, but not while an item's change is being handled, nor while the
  // pointer device is busy.
  TickResult Tick(ItemContext& context, ItemRecord&, bool callbacks_allowed) const override {
    if (!callbacks_allowed || (context.state != nullptr && context.state->item_event_in_progress)) return {};
    if (context.pages != nullptr && context.pages->PointerBusy()) return {};
    return {false, false, true};
  }
};

const PromptBehaviour kPrompt;
const HelpBehaviour kHelp;
const RowBehaviour kRow;
const ControlCellBehaviour kControlCell;
const BoardInfoBehaviour kBoardInfo;

class GuiRow final : public ItemBehaviour {
 public:
  std::optional<ItemValue> ReadValue(ItemContext& context, ItemRecord& record) const override {
    return ReadSetupStringOfKind(context, record);
  }
  void OnEvent(ItemContext& context, ItemRecord& record, uint32_t code, void* detail) const override {
    if (code == gui::cb::kActivated) RunPayloadHandler(record, detail);
  }
};
const GuiRow kGuiRow;

}  // namespace

const ControlBehaviour& ControlBehaviourOf(EngineKind kind) {
  switch (kind) {
    case EngineKind::kRef:
    case EngineKind::kSubmenuLink:
      return kSubmenu;
    case EngineKind::kAction:
      return kAction;
    case EngineKind::kLabel:
      return kLabel;
    case EngineKind::kText:
      return kText;
    case EngineKind::kDate:
      return kDate;
    case EngineKind::kTime:
      return kTime;
    case EngineKind::kOneOf:
      return kOneOf;
    case EngineKind::kCheckbox:
    case EngineKind::kGuidTaggedCheckbox:
      return kCheckbox;
    case EngineKind::kNumeric:
      return kNumeric;
    case EngineKind::kString:
      return kString;
    case EngineKind::kPassword:
      return kPassword;
    case EngineKind::kOrderedList:
      return kOrderedList;
    default:
      return kOther;
  }
}

const ItemBehaviour& GuiRowBehaviour() { return kGuiRow; }

const ItemBehaviour& BehaviourOf(const ItemContext& context, const ItemRecord& record) {
  if (record.origin == ItemOrigin::kEngine) {
    switch (record.kind) {
      case kind::kPromptCell:
        return kPrompt;
      case kind::kHelpText:
        return kHelp;
      case kind::kControlCell:
        return kControlCell;
      case kind::kSetupRow:
        return kRow;
      case kind::kBoardInfo:
        return kBoardInfo;
      default:
        break;
    }
    if (record.kind != 0) return kControlCell;
  }
  if (context.behaviours != nullptr) {
    if (const ItemBehaviour* found = context.behaviours->Find(record.kind)) return *found;
  }
  if (const ItemBehaviour* built_in = BuiltInGuiBehaviour(record.kind)) return *built_in;
  return kGuiRow;
}

}  // namespace setup
