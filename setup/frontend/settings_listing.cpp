#include "setup/frontend/settings_listing.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/question_fields.h"
#include "engine/text/color_sequence.h"
#include "setup/frontend/save_summary.h"
#include "uefi/guid.h"

namespace setup {
namespace {

constexpr uefi::Guid kMainFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");
constexpr uint16_t kUnlistedForms[] = {10082, 10005, 10081, 10038, 10025, 10022, 10023,
                                       10024, 10259, 10275, 10026, 10027, 10492};
constexpr uint32_t kUnlistedPageFlag = 0x20;
constexpr uint16_t kNoCondition = 0xFFFE;
constexpr uint16_t kNoText = 0xFFFF;
constexpr uint8_t kDisplayMask = 0x30;
constexpr uint8_t kDisplayHex = 0x20;
constexpr uint32_t kMostWidth = 0x10000;

// A value names its option whether or not the option is shown now.
class AllOptions final : public engine::OptionConditions {
 public:
  bool IsSuppressed(base::Bytes) override { return false; }
};

bool Listed(const engine::FormTables& tables, uint32_t index, const engine::SetupPage& page) {
  if (page.hii_handle == 0 || page.form_id == 0 || (page.flags & kUnlistedPageFlag) != 0) return false;
  const engine::PageIdInfo* id = tables.PageIdentity(index);
  if (id == nullptr || id->formset != kMainFormset) return false;
  return std::find(std::begin(kUnlistedForms), std::end(kUnlistedForms), page.form_id) == std::end(kUnlistedForms);
}

std::u16string Text(engine::Engine& engine, uint64_t handle, uint16_t id) {
  if (id == kNoText || id == 0) return std::u16string();
  base::Result<base::Text> text =
      engine.strings().GetHiiString(reinterpret_cast<uefi::HiiHandle>(handle), id);  // NOLINT
  if (!text) return std::u16string();
  base::Result<base::Text> plain = engine::StripEscapeSequences(text->view());
  return std::u16string(plain ? plain->view() : text->view());
}

uint64_t Number(const uint8_t* bytes, uint32_t width) {
  uint64_t v = 0;
  std::memcpy(&v, bytes, std::min<uint32_t>(width, 8));
  return v;
}

std::optional<std::u16string> LineOf(engine::Engine& engine, engine::FormControl& control) {
  const engine::SetupControl& c = control.record();
  const engine::EngineKind kind = c.kind;
  if (kind != engine::EngineKind::kOneOf && kind != engine::EngineKind::kCheckbox &&
      kind != engine::EngineKind::kNumeric && kind != engine::EngineKind::kString) {
    return std::nullopt;
  }
  engine::EngineForms& forms = engine.forms();
  if (!control.condition_code().empty()) {
    const engine::ConditionCode code = forms.conditions().EvaluateConditions(control);
    if (code != engine::ConditionCode::kNone && code != engine::ConditionCode::kGreyedOut) return std::nullopt;
  }
  if (forms.walk().GetConditionValue(control) != kNoCondition) return std::nullopt;
  const base::Bytes opcode = control.question_opcode();
  const uint32_t width = engine::GetQuestionWidth(opcode);
  if (width == 0 || width > kMostWidth) return std::nullopt;
  const uint32_t offset = engine::GetQuestionOffset(opcode, engine.tables(), c.hii_handle);
  base::Result<base::Buffer> now = base::Buffer::Allocate(width + 2);
  if (!now) return std::nullopt;
  std::memset(now->data(), 0, width + 2);
  if (!engine.variables()
           .ReadCachedValue(c.variable_index, offset, width, now->data(), engine::Defaults::kCurrent)
           .ok()) {
    return std::nullopt;
  }
  std::u16string value;
  if (kind == engine::EngineKind::kNumeric) {
    const uint8_t flags = opcode.size() > engine::question::kHeaderEnd ? opcode[engine::question::kHeaderEnd] : 0;
    value = NumberToText(Number(now->data(), width), width,
                         (flags & kDisplayMask) == kDisplayHex ? NumberDisplay::kHex : NumberDisplay::kUnsigned);
  } else if (kind == engine::EngineKind::kString) {
    value.assign(reinterpret_cast<const char16_t*>(now->data()), (width & ~1u) / 2);  // NOLINT
    value.resize(std::u16string_view(value.c_str()).size());
  } else {
    AllOptions all;
    base::Result<engine::ControlOptions> options = engine::GetControlOptions(control.question_code(), all);
    if (!options || options->list.count == 0) return std::nullopt;
    const uint64_t handle = options->engine_strings ? ~uint64_t{0} : c.hii_handle;
    const uint64_t current = Number(now->data(), width);
    size_t at = 0;  // the first option when none has the value
    for (size_t k = 0; k < options->list.count; ++k) {
      if (options->list.items[k].value == current) {
        at = k;
        break;
      }
    }
    value = Text(engine, handle, options->list.items[at].text);
  }
  std::u16string prompt = Text(engine, c.hii_handle, engine::GetQuestionPrompt(opcode));
  prompt.erase(0, std::min(prompt.find_first_not_of(u' '), prompt.size()));
  return prompt + u" [" + value + u"]";
}

}  // namespace

std::vector<std::u16string> ListSettings(engine::Engine& engine) {
  std::vector<std::u16string> lines;
  if (!engine.has_tables()) return lines;
  engine::FormTables& tables = engine.tables();
  for (uint32_t p = 0; p < tables.page_count(); ++p) {
    base::Result<engine::FormPage*> page = tables.GetPage(p);
    if (!page || !Listed(tables, p, (*page)->record())) continue;
    for (uint32_t i = 0; i < (*page)->control_count(); ++i) {
      const uint32_t index = (*page)->control_index(i);
      if (index >= tables.control_count()) continue;
      std::optional<std::u16string> line = LineOf(engine, tables.control_at(index));
      if (line) lines.push_back(std::move(*line));
    }
  }
  return lines;
}

std::u16string SettingsText(const uefi::Time& now, std::span<const std::u16string> lines) {
  std::u16string text = u"\uFEFF";
  text += FormatTimeStamp(now);
  text += u"\r\n";
  for (const std::u16string& line : lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

}  // namespace setup
