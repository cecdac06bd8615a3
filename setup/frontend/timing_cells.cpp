#include "setup/frontend/timing_cells.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/question_fields.h"
#include "gui/widgets/widget_env.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/memory_timing.h"
#include "setup/frontend/style_table.h"
#include "setup/frontend/theme.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

namespace a = gui::attr;
namespace color = theme::color;

// Readouts: one per channel for levels 0 to 3, one wider for any other level, another for a voltage.
constexpr uint32_t kFirstCellStyle = 0x783F;
constexpr uint32_t kWideCellStyle = 0x7843;
constexpr uint32_t kVoltageCellStyle = 0x7844;
// The narrowed prompts: of a one-of (0x1000B) and of any other prompt (0x10001), by level.
constexpr uint32_t kChoicePromptLevels = 0x10018;
constexpr uint32_t kPromptLevels = 0x10013;
// A readout's refresh: every three ticks of the page's timer.
constexpr uint8_t kRefreshTicks = 3;

// Geometry of a row (as the form pages lay it out): the value column keeps its width, the prompt gives way.
constexpr int32_t kRowHeight = theme::row::kPitch;
constexpr int32_t kCellHeight = 30;
constexpr int32_t kCellWidth = 64;
constexpr int32_t kWideCellWidth = 90;
constexpr int32_t kRowWidth = theme::row::kWidth;
constexpr int32_t kRowMargin = theme::row::kMargin;
constexpr int32_t kColumnGap = theme::row::kGap;
constexpr int32_t kValueWidth = theme::row::kValueWidth;

uint32_t CellWidth(uint32_t style) { return style >= kWideCellStyle ? kWideCellWidth : kCellWidth; }

// The readout and prompt styles; the form pages' own table has none of these ids.
std::vector<StyleEntry> MakeStyles() {
  std::vector<StyleEntry> s;
  auto run = [&s](uint32_t style, std::initializer_list<std::pair<uint32_t, uint64_t>> entries) {
    for (const auto& [attribute, value] : entries) s.push_back({style, attribute, value});
    s.push_back({style, 0, 0});
  };
  for (uint32_t style = kFirstCellStyle; style <= kVoltageCellStyle; ++style) {
    run(style, {{a::kWidth, CellWidth(style)},
                {a::kHeight, kCellHeight},
                {a::kY, (kRowHeight - kCellHeight) / 2},
                {a::kFontSize, theme::type::kSmall + 1},
                {a::kTextColor, color::kAccent},
                {a::kBackgroundColor, color::kBand},
                {a::kClassValue, 1},
                {a::kVAlign, 1}});
  }
  for (const uint32_t first : {kChoicePromptLevels, kPromptLevels}) {
    for (uint32_t level = 0; level < 5; ++level) {
      // The prompt takes what the value column and the readouts leave of the row.
      const int32_t cells = level < 4 ? static_cast<int32_t>(level + 1) : 1;
      const int32_t cell = level < 4 ? kCellWidth : kWideCellWidth;
      // The row's cells fit inside its margins: a wider row would wrap its value under the readouts.
      const int32_t width = kRowWidth - 2 * kRowMargin - kColumnGap - kValueWidth - cells * (cell + kColumnGap);
      run(first + level, {{a::kWidth, static_cast<uint64_t>(width)},
                          {a::kHeight, kRowHeight},
                          {a::kFontSize, theme::type::kRow},
                          {a::kTextColor, color::kText},
                          {a::kDisabledTextColor, color::kTextDisabled},
                          {a::kVAlign, 1}});
    }
  }
  s.push_back({0, 0, 0});
  return s;
}

const std::vector<StyleEntry>& Styles() {
  static const std::vector<StyleEntry> table = MakeStyles();
  return table;
}

// The screen's scale, as the widgets take it.
ScaleFactors Scale() {
  const gui::WidgetHost* host = gui::Env().host;
  return host != nullptr ? ScaleFactors{host->ScaleX(), host->ScaleY()} : ScaleFactors{};
}

uint16_t PromptIdOf(ItemContext& context, const PageItemNode& row) {
  const engine::FormControl* control = row.record != nullptr ? ControlOf(context, *row.record) : nullptr;
  if (control == nullptr) return 0;
  return engine::GetQuestionPrompt(control->question_opcode());
}

}  // namespace

uint32_t TimingCellStyle(uint8_t level, uint8_t k) {
  if (level == kDramVoltageItem) return kVoltageCellStyle;
  if (level > 3) return kWideCellStyle;
  return kFirstCellStyle + k;
}

uint32_t NarrowPromptStyle(uint32_t prompt_style, uint8_t level) {
  const uint32_t step = level <= 3 ? level : 4;
  if (prompt_style == control_style::kChoicePrompt) return kChoicePromptLevels + step;
  if (prompt_style == control_style::kPrompt) return kPromptLevels + step;
  return prompt_style;
}

void AddMemoryTimingCells(ItemContext& context, PageItemNode& row, uint16_t form_id) {
  if (form_id != kTuningFormId && form_id != kMemoryFormId) return;
  if (row.record == nullptr || row.record->kind != kind::kSetupRow) return;
  const engine::FormControl* control = ControlOf(context, *row.record);
  if (control == nullptr) return;
  const engine::EngineKind engine_kind = control->record().kind;
  if (engine_kind != engine::EngineKind::kOneOf && engine_kind != engine::EngineKind::kString) return;
  const uint16_t key = PromptIdOf(context, row);
  uint8_t level = 0;
  if (key == 0 || !IsDramInfoItemAvailable(key, &level)) return;
  PageItemNode* prompt = row.first_child;
  if (prompt == nullptr || prompt->record == nullptr || prompt->record->kind != kind::kPromptCell) return;
  const uint32_t narrowed = NarrowPromptStyle(prompt->style_id, level);
  if (narrowed != prompt->style_id) {
    prompt->style_id = narrowed;
    ApplyStyleTable(*prompt, Styles(), Scale());
  }
  // One readout per channel for a timing; a voltage (or a level past the channels) has one.
  const uint8_t count = level <= 3 ? static_cast<uint8_t>(level + 1) : 1;
  PageItemNode* after = prompt;
  for (uint8_t k = 0; k < count; ++k) {
    PageItemNode& cell = AddOwnedChild(row, after);
    auto record = ItemRecord::Engine(kind::kBoardInfo, row.record->control);
    record->control_copy = row.record->control_copy;
    record->gui = std::make_unique<GuiItemPayload>();
    record->gui->string_id = key;
    record->gui->value = level == kDramVoltageItem ? dram_column::kVoltage : k;
    record->form_id = form_id;
    record->refresh_period = kRefreshTicks;
    record->refresh_countdown = kRefreshTicks;
    cell.Own(std::move(record));
    cell.widget_type = WidgetType::kTextLabel;
    cell.value_type = gui::ValueType::kText;
    cell.style_id = TimingCellStyle(level, k);
    RaiseDirty(cell.dirty, DirtyLevel::kFull);
    ApplyStyleTable(cell, Styles(), Scale());
    after = &cell;
  }
}

std::optional<ItemValue> ReadMemoryTimingCell(ItemContext&, ItemRecord& record) {
  if (!record.gui) return std::nullopt;
  char16_t* text = nullptr;
  GetDramInfoItemText(static_cast<uint16_t>(record.gui->string_id), static_cast<uint8_t>(record.gui->value), &text);
  if (text == nullptr) return std::nullopt;
  size_t n = 0;
  while (n < kBoardTextChars && text[n] != 0) ++n;
  // The provider pads numbers to five places; the readout centres them.
  size_t first = 0;
  while (first < n && text[first] == u' ') ++first;
  const std::u16string shown(text + first, n - first);
  uefi::Boot().FreePool(text);
  return TextItemValue(base::Ucs2View(shown.c_str()));
}

}  // namespace setup
