#include "engine/forms/question_fields.h"

#include "engine/forms/ifr_opcodes.h"

namespace engine {
namespace {

uint64_t Field(base::Bytes opcode, size_t at, size_t width) {
  if (at + width > opcode.size()) return 0;
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | opcode[at + i];
  return value;
}
uint8_t Code(base::Bytes opcode) { return opcode.empty() ? 0 : opcode[0]; }

bool HasPrompt(uint8_t code) {
  switch (code) {
    case ifr::kOneOf:
    case ifr::kCheckbox:
    case ifr::kNumeric:
    case ifr::kPassword:
    case ifr::kAction:
    case ifr::kResetButton:
    case ifr::kRef:
    case ifr::kDate:
    case ifr::kTime:
    case ifr::kString:
    case ifr::kOrderedList:
      return true;
    default:
      return false;
  }
}

// Byte width of a ONE_OF's or NUMERIC's value and bounds, by the size bits of the opcode's own flags.
size_t NumericWidth(base::Bytes opcode) {
  return size_t{1} << (Field(opcode, question::kHeaderEnd, 1) & question::kSizeMask);
}

// ONE_OF_OPTION: u16 text, u8 flags, u8 type, then the value.
constexpr size_t kOptionText = 2;
constexpr size_t kOptionType = 5;
constexpr size_t kOptionValue = 6;

QuestionOption ReadOption(base::Bytes option) {
  QuestionOption item;
  item.text = static_cast<uint16_t>(Field(option, kOptionText, 2));
  item.type = static_cast<uint8_t>(Field(option, kOptionType, 1));
  switch (item.type) {
    case 1:
      item.value = Field(option, kOptionValue, 2);
      break;
    case 2:
      item.value = Field(option, kOptionValue, 4);
      break;
    case 3:
      item.value = Field(option, kOptionValue, 8);
      break;
    default:
      item.value = Field(option, kOptionValue, 1);
      break;
  }
  return item;
}

// Walks the options of the question at the start of `code`; `visit` returns false to stop.
template <typename Visit>
void WalkOptions(base::Bytes code, OptionConditions& conditions, Visit visit) {
  base::ByteReader in(code);
  size_t depth = 0;
  std::optional<size_t> suppress_at;  // position of the outermost SUPPRESS_IF open inside the question
  size_t suppress_depth = 0;
  while (!in.empty()) {
    const size_t position = code.size() - in.Peek().size();
    auto op = ReadIfrOpcode(in);
    if (!op) return;
    if (op->code == ifr::kEnd) {
      if (depth == 0) return;
      --depth;
      if (suppress_at && depth < suppress_depth) suppress_at.reset();
      if (depth == 0) return;
      continue;
    }
    if (op->code == ifr::kSuppressIf && position != 0 && !suppress_at) {
      suppress_at = position;
      suppress_depth = depth + 1;
    }
    if (op->code == ifr::kOneOfOption && depth > 0) {
      const bool hidden = suppress_at && conditions.IsSuppressed(code.subspan(*suppress_at));
      if (!hidden && !visit(ReadOption(op->bytes))) return;
    }
    if (op->opens_scope) ++depth;
    if (depth == 0) return;  // a question without a scope has no options
  }
}

}  // namespace

base::Bytes OpcodeBytes(const uint8_t* start) {
  if (start == nullptr) return {};
  return base::Bytes(start, start[1] & ifr::kLengthMask);
}

bool IsQuestionOpcode(uint8_t code) { return HasPrompt(code); }

uint16_t GetQuestionPrompt(base::Bytes opcode) {
  return HasPrompt(Code(opcode)) ? static_cast<uint16_t>(Field(opcode, question::kPrompt, 2)) : 0;
}

uint16_t GetQuestionHelp(base::Bytes opcode) {
  const uint8_t code = Code(opcode);
  return HasPrompt(code) || code == ifr::kText ? static_cast<uint16_t>(Field(opcode, question::kHelp, 2)) : 0;
}

uint16_t GetTitleStringId(base::Bytes opcode) {
  switch (Code(opcode)) {
    case ifr::kForm:
      return static_cast<uint16_t>(Field(opcode, 4, 2));
    case ifr::kSubtitle:
      return static_cast<uint16_t>(Field(opcode, 2, 2));
    case ifr::kFormSet:
      return static_cast<uint16_t>(Field(opcode, 18, 2));
    default:
      return 0;
  }
}

uint64_t GetQuestionMinimum(base::Bytes opcode) {
  switch (Code(opcode)) {
    case ifr::kNumeric:
      return Field(opcode, 14, NumericWidth(opcode));
    case ifr::kPassword:
      return Field(opcode, 13, 2);
    case ifr::kString:
      return Field(opcode, 13, 1);
    default:
      return 0;
  }
}

uint64_t GetQuestionMaximum(base::Bytes opcode) {
  switch (Code(opcode)) {
    case ifr::kNumeric: {
      const size_t width = NumericWidth(opcode);
      return Field(opcode, 14 + width, width);
    }
    case ifr::kPassword:
      return Field(opcode, 15, 2);
    case ifr::kString:
      return Field(opcode, 14, 1);
    default:
      return 0;
  }
}

uint64_t GetQuestionStep(base::Bytes opcode) {
  if (Code(opcode) != ifr::kNumeric) return 0;
  const size_t width = NumericWidth(opcode);
  return Field(opcode, 14 + 2 * width, width);
}

uint32_t GetQuestionWidth(base::Bytes opcode) {
  switch (Code(opcode)) {
    case ifr::kOneOf:
    case ifr::kNumeric:
      return static_cast<uint32_t>(NumericWidth(opcode));
    case ifr::kCheckbox:
      return 1;
    case ifr::kPassword:
      return static_cast<uint32_t>(2 * Field(opcode, 15, 2));
    case ifr::kString:
      return static_cast<uint32_t>(2 * Field(opcode, 14, 1));
    case ifr::kDate:
      return 4;
    case ifr::kTime:
      return 3;
    default:
      return 0;
  }
}

uint16_t GetQuestionId(base::Bytes opcode) {
  return HasPrompt(Code(opcode)) ? static_cast<uint16_t>(Field(opcode, question::kQuestionId, 2)) : 0;
}
uint16_t GetQuestionVarStoreId(base::Bytes opcode) {
  return HasPrompt(Code(opcode)) ? static_cast<uint16_t>(Field(opcode, question::kVarStoreId, 2)) : 0;
}
uint8_t GetQuestionFlags(base::Bytes opcode) {
  return HasPrompt(Code(opcode)) ? static_cast<uint8_t>(Field(opcode, question::kFlags, 1)) : 0;
}

uint32_t GetQuestionOffset(base::Bytes opcode, const FormTables& tables, uint64_t hii_handle) {
  if (!HasPrompt(Code(opcode))) return 0;
  const uint16_t varstore = GetQuestionVarStoreId(opcode);
  for (uint32_t i = 0; i < tables.variable_count(); ++i) {
    const SetupVariable& variable = tables.variable(i);
    if ((variable.flags & variable_flag::kNameValue) != 0 && variable.hii_handle == hii_handle &&
        variable.varstore_id == varstore) {
      return 0;
    }
  }
  return static_cast<uint32_t>(Field(opcode, question::kVarOffset, 2));
}

base::Result<QuestionOptionList> CollectOptions(base::Bytes code, OptionConditions& conditions) {
  constexpr size_t kStep = 10;
  QuestionOptionList list;
  list.items = TRY(base::Array<QuestionOption>::Create(kStep));
  base::Status status = base::kSuccess;
  WalkOptions(code, conditions, [&](const QuestionOption& option) {
    if (list.count == list.items.size()) {
      auto grown = base::Array<QuestionOption>::Create(list.items.size() + kStep);
      if (!grown) {
        status = grown.status();
        return false;
      }
      for (size_t i = 0; i < list.count; ++i) (*grown)[i] = list.items[i];
      list.items = std::move(*grown);
    }
    list.items[list.count++] = option;
    return true;
  });
  if (status.IsError()) return status;
  return list;
}

base::Result<ControlOptions> GetControlOptions(base::Bytes code, OptionConditions& conditions) {
  ControlOptions options;
  const base::Bytes opcode = code.size() >= 2 ? OpcodeBytes(code.data()) : base::Bytes();
  if (opcode.size() > code.size()) return base::kBadBufferSize;
  if ((GetQuestionFlags(opcode) & question::kCallbackFlag) != 0) {
    options.callback = true;
    options.question_id = GetQuestionId(opcode);
  }
  if (!opcode.empty() && opcode[0] == ifr::kCheckbox) {
    options.engine_strings = true;
    options.list.items = TRY(base::Array<QuestionOption>::Create(10));
    options.list.items[0] = QuestionOption{strings::kDisabled, 0, 0};
    options.list.items[1] = QuestionOption{strings::kEnabled, 1, 0};
    options.list.count = 2;
    return options;
  }
  options.list = TRY(CollectOptions(code, conditions));
  return options;
}

std::optional<OptionWidth> GetOptionValueWidth(base::Bytes code, OptionConditions& conditions) {
  std::optional<OptionWidth> width;
  WalkOptions(code, conditions, [&](const QuestionOption& option) {
    switch (option.type) {
      case 1:
        width = OptionWidth{1, 2};
        break;
      case 2:
        width = OptionWidth{2, 4};
        break;
      case 3:
        width = OptionWidth{3, 8};
        break;
      default:
        width = OptionWidth{0, 1};
        break;
    }
    return false;
  });
  return width;
}

int32_t GetSuppressIfValue(base::Bytes code, size_t position) {
  constexpr int32_t kNone = -1;
  if (code.empty() || code[0] != ifr::kSuppressIf || position >= code.size()) return kNone;
  base::ByteReader in(code);
  size_t depth = 0;
  std::optional<size_t> last_suppress;
  while (!in.empty()) {
    const size_t at = code.size() - in.Peek().size();
    if (at >= position) break;
    auto op = ReadIfrOpcode(in);
    if (!op) return kNone;
    if (op->code == ifr::kEnd) {
      if (depth == 0) return kNone;
      --depth;
      if (depth == 0) return kNone;  // the start's scope closed before the position
      continue;
    }
    if (op->code == ifr::kSuppressIf) last_suppress = at;
    if (op->opens_scope) ++depth;
    if (depth == 0) return kNone;
  }
  if (!last_suppress) return kNone;
  // From that SUPPRESS_IF on, the first EQ_ID_VAL inside its scope.
  base::ByteReader walk(code.subspan(*last_suppress));
  size_t inner = 0;
  while (!walk.empty()) {
    auto op = ReadIfrOpcode(walk);
    if (!op) return kNone;
    if (op->code == ifr::kEqIdVal) return static_cast<int32_t>(Field(op->bytes, 4, 2));
    if (op->code == ifr::kEnd) {
      if (inner == 0 || --inner == 0) return kNone;
      continue;
    }
    if (op->opens_scope) ++inner;
    if (inner == 0) return kNone;
  }
  return kNone;
}

}  // namespace engine
