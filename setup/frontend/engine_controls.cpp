#include "setup/frontend/engine_controls.h"

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"
#include "engine/strings/hii_strings.h"

namespace setup {
namespace {

using engine::EngineKind;
using engine::FormControl;
using gui::DisplayBase;
using gui::ValueFormat;
using gui::ValueType;

constexpr uint16_t kTemplateValue = 0xFFFF;

// Options under a SUPPRESS_IF inside their question are left out when it holds now.
class ShownOptions final : public engine::OptionConditions {
 public:
  ShownOptions(engine::Engine& engine, const engine::SetupControl& control)
      : engine_(engine),
        site_{engine::HandleOf(control.hii_handle), control.page_index, control.question_id, nullptr} {}
  bool IsSuppressed(base::Bytes condition) override {
    base::Result<engine::Evaluation> result = engine_.forms().evaluator().EvaluateIfrExpression(site_, condition);
    return result.ok() && result->result.value[0] != 0;
  }

 private:
  engine::Engine& engine_;
  engine::ExpressionSite site_;
};

// Kinds that are checks or markers of the engine, not questions or statements: they get no row.
bool IsCheckOrMarker(EngineKind kind) {
  return kind == EngineKind::kFormLevelMarker || kind == EngineKind::kInconsistentIf ||
         kind == EngineKind::kNoSubmitIf || kind == EngineKind::kRule;
}

bool IsSubmenu(EngineKind kind) { return kind == EngineKind::kRef || kind == EngineKind::kSubmenuLink; }

uint32_t PromptStyle(EngineKind kind, base::Bytes op) {
  if (!op.empty() && op[0] == engine::ifr::kSubtitle) return control_style::kSubtitle;
  switch (kind) {
    case EngineKind::kText:
      return control_style::kTextPrompt;
    case EngineKind::kCheckbox:
    case EngineKind::kGuidTaggedCheckbox:
      return control_style::kCheckboxPrompt;
    case EngineKind::kOneOf:
      return control_style::kChoicePrompt;
    default:
      return control_style::kPrompt;
  }
}

// The node's control, whatever cell of its row the node is.
FormControl* NodeControl(ItemContext& context, PageItemNode& node) {
  return node.record != nullptr ? ControlOf(context, *node.record) : nullptr;
}

// A number of `width` bytes taken from a 64-bit field: sign-extended for the signed formats.
int64_t Narrow(uint64_t v, uint32_t width, bool is_signed) {
  if (width >= 8) return static_cast<int64_t>(v);
  const unsigned bits = width * 8;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  v &= mask;
  if (is_signed && (v >> (bits - 1)) != 0) v |= ~mask;
  return static_cast<int64_t>(v);
}

}  // namespace

QuestionPlace PlaceOf(const ItemContext& context, const FormControl& control) {
  const base::Bytes op = control.question_opcode();
  if (op.empty() || context.engine == nullptr) return {};
  return {engine::GetQuestionOffset(op, context.engine->tables(), control.record().hii_handle),
          engine::GetQuestionWidth(op)};
}

std::optional<NumericKind> NumericCellKind(base::Bytes op, uint32_t width) {
  const bool numeric = !op.empty() && op[0] == engine::ifr::kNumeric;
  const uint8_t display = numeric && op.size() > engine::question::kHeaderEnd
                              ? static_cast<uint8_t>(op[engine::question::kHeaderEnd] & 0x30)
                              : 0x20;
  const bool hex = !numeric || display == 0x20;
  const bool is_signed = !hex && display == 0x00;
  const DisplayBase base = is_signed ? DisplayBase::kSigned : (hex ? DisplayBase::kHex : DisplayBase::kUnsigned);
  switch (width) {
    case 1:
      return is_signed ? NumericKind{ValueType::kI8, ValueFormat::kSigned8, base}
                       : NumericKind{ValueType::kU8, ValueFormat::kUnsigned8, base};
    case 2:
      return is_signed ? NumericKind{ValueType::kI16, ValueFormat::kSigned16, base}
                       : NumericKind{ValueType::kU16, ValueFormat::kUnsigned16, base};
    case 4:
      return is_signed ? NumericKind{ValueType::kI32, ValueFormat::kSigned32, base}
                       : NumericKind{ValueType::kU32, ValueFormat::kUnsigned32, base};
    case 8:
      return is_signed ? NumericKind{ValueType::kI64, ValueFormat::kSigned64, base}
                       : NumericKind{ValueType::kU64, ValueFormat::kUnsigned64, base};
    default:
      return std::nullopt;
  }
}

uint8_t NextRefreshCountdown(EngineKind kind, uint32_t refresh_value, uint8_t period) {
  if (refresh_value == 0 && period == 0) return 0;
  uint32_t ticks = 0;
  switch (kind) {
    case EngineKind::kDate:
    case EngineKind::kTime:
      ticks = refresh_value / 5;
      break;
    case EngineKind::kAction:
      ticks = refresh_value;
      break;
    default:
      ticks = period != 0 ? period : refresh_value / 10;
      break;
  }
  if (ticks == 0) ticks = 1;
  return static_cast<uint8_t>(ticks > 255 ? 255 : ticks);
}

void SetControlItemTypes(ItemContext& context, PageItemNode& node, const FormControl& control) {
  const CellKind cell = ControlBehaviourOf(control.record().kind).ControlCell(context, control);
  if (!cell.known) return;
  node.value_type = cell.value_type;
  node.value_format = cell.value_format;
  node.widget_type = cell.widget_type;
  node.style_id = cell.style_id;
  node.active = cell.active;
  if (cell.level != DirtyLevel::kClean) RaiseDirty(node.dirty, cell.level);
}

PageItemNode* BuildControlRow(ItemContext& context, PageItemNode& parent, engine::ControlHandle handle,
                              const RowOptions& options, std::unique_ptr<FormControl> copy) {
  FormControl* const entry_copy = copy.get();
  uint16_t question_id = 0;
  uint16_t engine_kind_value = 0;
  auto engine_record = [&](uint32_t item_kind) {
    std::unique_ptr<ItemRecord> record = ItemRecord::Engine(item_kind, handle);
    record->control_copy = entry_copy;
    record->question_id = question_id;
    record->engine_kind = engine_kind_value;
    return record;
  };
  std::unique_ptr<ItemRecord> row_record = engine_record(kind::kSetupRow);
  // The row owns the entry's copy; its cells point to it and go with it.
  row_record->owned_copy = std::move(copy);
  const FormControl* control = ControlOf(context, *row_record);
  if (control == nullptr) return nullptr;
  const EngineKind engine_kind = control->record().kind;
  const base::Bytes op = control->question_opcode();
  if (IsCheckOrMarker(engine_kind) || op.empty()) return nullptr;
  question_id = control->record().question_id;
  engine_kind_value = static_cast<uint16_t>(engine_kind);
  row_record->question_id = question_id;
  row_record->engine_kind = engine_kind_value;
  // A special template stands for its list's entries: they get rows, it gets none of its own.
  if (row_record->control_copy == nullptr &&
      context.engine->forms().walk().GetConditionValue(*control) == kTemplateValue) {
    const size_t before = parent.owned_children.size();
    if (ExpandSpecialControl(context, parent, handle, options) == 0) return nullptr;
    return parent.owned_children.size() > before ? parent.owned_children.back().get() : nullptr;
  }

  PageItemNode& row = AddOwnedChild(parent, options.at_head ? nullptr : (options.after ? options.after : &parent));
  row_record->row_focus = options.row_focus;
  row.Own(std::move(row_record));
  row.widget_type = WidgetType::kRowContainer;
  row.style_id =
      IsSubmenu(engine_kind) || engine_kind == EngineKind::kAction ? control_style::kLinkRow : control_style::kRow;
  row.active = true;
  RaiseDirty(row.dirty, DirtyLevel::kFull);

  PageItemNode& prompt = AddOwnedChild(row, &row);
  prompt.Own(engine_record(kind::kPromptCell));
  prompt.value_type = ValueType::kText;
  prompt.value_format = ValueFormat::kTextLengths;
  RaiseDirty(prompt.dirty, DirtyLevel::kFull);
  if (IsSubmenu(engine_kind)) {
    prompt.widget_type = WidgetType::kTextButton;
    prompt.style_id = control_style::kLink;
    prompt.active = true;
    return &row;
  }
  prompt.widget_type = WidgetType::kTextLabel;
  prompt.style_id = PromptStyle(engine_kind, op);
  // The prompts that take the focus are what the keyboard opens a password's dialog and runs an action with.
  prompt.active = engine_kind == EngineKind::kPassword || engine_kind == EngineKind::kAction;
  if (op[0] == engine::ifr::kSubtitle) return &row;

  PageItemNode& cell = AddOwnedChild(row, &row);
  cell.Own(engine_record(kind::kControlCell));
  // A control that its form asks to refresh starts counting down at once.
  const uint32_t refresh = (control->record().flags & engine::control_flag::kRefreshPeriodMask) >> 8;
  cell.record->refresh_countdown = NextRefreshCountdown(engine_kind, refresh, 0);
  SetControlItemTypes(context, cell, *control);
  RaiseDirty(cell.dirty, DirtyLevel::kFull);
  return &row;
}

base::Status BuildItemOptionList(ItemContext& context, ItemRecord& record) {
  FormControl* control = ControlOf(context, record);
  if (control == nullptr) return base::kNotFound;
  ShownOptions conditions(*context.engine, control->record());
  base::Result<engine::ControlOptions> options = engine::GetControlOptions(control->question_code(), conditions);
  if (!options.ok()) return options.status();
  auto list = std::make_unique<ItemOptionList>();
  list->hii_handle =
      options->engine_strings ? engine::HandleValue(engine::kEngineStrings) : control->record().hii_handle;
  list->entries.reserve(options->list.count);
  for (size_t i = 0; i < options->list.count; ++i) {
    list->entries.push_back({options->list.items[i].text, options->list.items[i].value});
  }
  record.options = std::move(list);
  return base::kSuccess;
}

std::unique_ptr<gui::DataRecord> OptionListFor(ItemContext& context, PageItemNode& node) {
  if (node.record == nullptr || BuildItemOptionList(context, *node.record).IsError()) return nullptr;
  const ItemOptionList& list = *node.record->options;
  auto data = std::make_unique<gui::OptionListData>();
  // Every option is listed, however many there are.
  data->options.reserve(list.entries.size());
  for (const ItemOptionList::Entry& entry : list.entries) {
    gui::OptionEntryData option;
    if (entry.string_id != engine::kNoStringId) {
      base::Result<base::Text> text =
          context.engine->strings().GetHiiString(engine::HandleOf(list.hii_handle), entry.string_id);
      if (text.ok()) option.text.assign(text->c_str(), text->length());
    }
    data->options.push_back(std::move(option));
  }
  return data;
}

std::unique_ptr<gui::DataRecord> NumericLimitsFor(ItemContext& context, PageItemNode& node) {
  const FormControl* control = NodeControl(context, node);
  if (control == nullptr) return nullptr;
  const base::Bytes op = control->question_opcode();
  const uint32_t width = engine::GetQuestionWidth(op);
  const std::optional<NumericKind> kind = NumericCellKind(op, width);
  if (!kind) return nullptr;
  const bool is_signed = kind->base == DisplayBase::kSigned;
  // The step field is as wide as the number up to two bytes, then half its width.
  const uint32_t step_width = width <= 2 ? 1 : width / 2;
  const uint64_t step = static_cast<uint64_t>(Narrow(engine::GetQuestionStep(op), step_width, false));
  return std::make_unique<gui::NumericLimits>(kind->format, Narrow(engine::GetQuestionMinimum(op), width, is_signed),
                                              Narrow(engine::GetQuestionMaximum(op), width, is_signed), step,
                                              kind->base);
}

std::unique_ptr<gui::DataRecord> TextLimitsFor(ItemContext& context, PageItemNode& node) {
  const FormControl* control = NodeControl(context, node);
  if (control == nullptr) return nullptr;
  const base::Bytes op = control->question_opcode();
  return std::make_unique<gui::TextLimits>(static_cast<uint16_t>(engine::GetQuestionMinimum(op)),
                                           static_cast<uint16_t>(engine::GetQuestionMaximum(op)));
}

namespace {

void SetHandle(PageItemNode& node, const engine::ControlHandle& handle) {
  if (node.record != nullptr && node.record->origin == ItemOrigin::kEngine) node.record->control = handle;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) SetHandle(*c, handle);
}

// The position on the new page of the question a row showed: its question id when it has one, else the first
// control of the same kind after the last one matched.
std::optional<uint32_t> MatchPosition(ItemContext& context, uint32_t page, uint16_t question_id, EngineKind kind,
                                      uint32_t from, bool entry) {
  engine::FormTables& tables = context.engine->tables();
  base::Result<engine::FormPage*> found = tables.GetPage(page);
  if (!found.ok()) return std::nullopt;
  const uint32_t count = (*found)->control_count();
  for (uint32_t p = question_id != 0 ? 0 : from; p < count; ++p) {
    base::Result<FormControl*> control = tables.PageControl(page, p);
    if (!control.ok()) continue;
    const engine::SetupControl& r = (*control)->record();
    // An expanded entry belongs to a template, which only a template matches.
    const bool is_template = context.engine->forms().walk().GetConditionValue(**control) == kTemplateValue;
    if (is_template != entry) continue;
    if (question_id != 0 ? r.question_id == question_id : r.kind == kind) return p;
  }
  return std::nullopt;
}

}  // namespace

size_t RebindControlRows(ItemContext& context, PageItemNode& list, uint32_t page_index) {
  if (context.engine == nullptr || !context.engine->has_tables()) return 0;
  engine::FormTables& tables = context.engine->tables();
  size_t rebound = 0;
  uint32_t next = 0;
  for (PageItemNode* row = list.first_child; row != nullptr; row = row->next) {
    ItemRecord* record = row->record;
    if (record == nullptr || record->origin != ItemOrigin::kEngine) continue;
    // A row knows its question by what its control said when the row was built.
    uint16_t question_id = 0;
    EngineKind kind = EngineKind::kFormLevelMarker;
    if (record->control_copy != nullptr) {
      question_id = record->control_copy->record().question_id;
      kind = record->control_copy->record().kind;
    } else {
      question_id = record->question_id;
      kind = static_cast<EngineKind>(record->engine_kind);
    }
    const bool entry = record->owned_copy != nullptr;
    const std::optional<uint32_t> position = MatchPosition(context, page_index, question_id, kind, next, entry);
    if (!position) continue;
    SetHandle(*row, tables.HandleAt(page_index, *position));
    // Statements without an id are matched in order; the entries of one template all match it.
    if (question_id == 0 && !entry) next = *position + 1;
    ++rebound;
  }
  return rebound;
}

std::unique_ptr<gui::DataRecord> BuildWidgetData(ItemContext& context, PageItemNode& node) {
  if (node.record == nullptr || node.record->origin != ItemOrigin::kEngine) return nullptr;
  const FormControl* control = ControlOf(context, *node.record);
  if (control == nullptr) return nullptr;
  const EngineKind engine_kind = control->record().kind;
  if (node.record->kind == kind::kControlCell) {
    return ControlBehaviourOf(engine_kind).WidgetData(context, node);
  }
  // The password dialog reads the lengths from the prompt.
  if (node.record->kind == kind::kPromptCell && engine_kind == EngineKind::kPassword) {
    return TextLimitsFor(context, node);
  }
  return nullptr;
}

}  // namespace setup
