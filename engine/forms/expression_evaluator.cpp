#include "engine/forms/expression_evaluator.h"

#include "engine/forms/expression_text.h"

namespace engine {

namespace {

using base::ByteReader;
using base::Result;
using base::Status;
using base::Text;

constexpr uint16_t kExpressionVersion = 0x0231;

bool IsStartOpcode(uint8_t code) {
  switch (code) {
    case ifr::kSuppressIf:
    case ifr::kNoSubmitIf:
    case ifr::kInconsistentIf:
    case ifr::kGrayOutIf:
    case ifr::kDisableIf:
    case ifr::kValue:
      return true;
    default:
      return false;
  }
}

bool IsCheck(uint8_t code) { return code == ifr::kInconsistentIf || code == ifr::kNoSubmitIf; }

// The bytes a value of this IFR type takes in storage; 0 for types that have no fixed width.
uint8_t StorageWidth(uint8_t type) {
  switch (static_cast<IfrType>(type)) {
    case IfrType::kUint8:
    case IfrType::kBoolean:
      return 1;
    case IfrType::kUint16:
    case IfrType::kString:
      return 2;
    case IfrType::kTime:
      return 3;
    case IfrType::kUint32:
    case IfrType::kDate:
      return 4;
    case IfrType::kUint64:
      return 8;
    default:
      return 0;
  }
}

// A question or string id taken from the stack: a number that fits 16 bits.
Result<uint16_t> IdOperand(const HiiValue& value) {
  if (!value.is_number() || value.bits() > 0xFFFF) return base::kNotFound;
  return static_cast<uint16_t>(value.bits());
}

Result<uint64_t> IndexOperand(const HiiValue& value) {
  if (!value.is_number()) return base::kInvalidParameter;
  return value.bits();
}

bool IsComparison(uint8_t code) { return code >= ifr::kEqual && code <= ifr::kLessEqual; }

bool ComparisonHolds(uint8_t code, int order) {
  switch (code) {
    case ifr::kEqual:
      return order == 0;
    case ifr::kNotEqual:
      return order != 0;
    case ifr::kGreaterThan:
      return order > 0;
    case ifr::kGreaterEqual:
      return order >= 0;
    case ifr::kLessThan:
      return order < 0;
    default:
      return order <= 0;
  }
}

bool IsBinaryArithmetic(uint8_t code) {
  return code == ifr::kBitwiseAnd || code == ifr::kBitwiseOr || (code >= ifr::kShiftLeft && code <= ifr::kModulo);
}

// The bitwise, shift and arithmetic operators on their operands' 64-bit value fields. A divisor (the low 32 bits
// of the right operand) of 0 fails the expression.
Result<uint64_t> Arithmetic(uint8_t code, uint64_t left, uint64_t right) {
  const uint32_t low = static_cast<uint32_t>(right);
  switch (code) {
    case ifr::kBitwiseAnd:
      return left & right;
    case ifr::kBitwiseOr:
      return left | right;
    case ifr::kShiftLeft:
      return left << (right % 64);
    case ifr::kShiftRight:
      return left >> (right % 64);
    case ifr::kAdd:
      return left + right;
    case ifr::kSubtract:
      return left - right;
    case ifr::kMultiply:
      return left * low;
    case ifr::kDivide:
      if (low == 0) return base::kInvalidParameter;
      return left / low;
    default:
      if (low == 0) return base::kInvalidParameter;
      return left % low;
  }
}

Result<HiiValue> Constant(const IfrOpcode& op) {
  ByteReader in = op.operands();
  switch (op.code) {
    case ifr::kUint8:
      return HiiValue::Number(IfrType::kUint8, TRY(in.Le8()));
    case ifr::kUint16:
      return HiiValue::Number(IfrType::kUint16, TRY(in.Le16()));
    case ifr::kUint32:
      return HiiValue::Number(IfrType::kUint32, TRY(in.Le32()));
    default:
      return HiiValue::Number(IfrType::kUint64, TRY(in.Le64()));
  }
}

bool IsConstant(uint8_t code) { return code >= ifr::kUint8 && code <= ifr::kUint64; }

}  // namespace

Status ExpressionEvaluator::Push(const HiiValue& value) {
  if (top_ == kStackDepth) return base::kOutOfResources;
  stack_[top_++] = value;
  return base::kSuccess;
}

Result<HiiValue> ExpressionEvaluator::Pop() {
  if (top_ == base_) return base::kAccessDenied;
  return stack_[--top_];
}

Result<Text> ExpressionEvaluator::TextOf(const ExpressionSite& site, const HiiValue& value) {
  if (value.string_id() == kNoTextStringId) return base::kNotFound;
  return environment_.StringText(site.formset, value.string_id());
}

Result<HiiValue> ExpressionEvaluator::NewString(const ExpressionSite& site, base::Ucs2View text) {
  return HiiValue::String(TRY(strings_.Make(environment_, site.formset, text)));
}

Result<HiiValue> ExpressionEvaluator::Read(const ExpressionSite& site, Result<QuestionReading> reading) {
  if (!reading.ok()) return reading.status();
  if (reading->text) return NewString(site, reading->text->view());
  return reading->value;
}

Result<int> ExpressionEvaluator::CompareHiiValues(const HiiValue& left, const HiiValue& right,
                                                  const uefi::HiiHandle* formset) {
  if (left.type >= IfrType::kOther || right.type >= IfrType::kOther) return base::kInvalidParameter;
  if (!left.is(IfrType::kString) && !right.is(IfrType::kString)) {
    const int64_t l = static_cast<int64_t>(left.bits());
    const int64_t r = static_cast<int64_t>(right.bits());
    return l < r ? -1 : (l > r ? 1 : 0);
  }
  if (!left.is(IfrType::kString) || !right.is(IfrType::kString)) return base::kInvalidParameter;
  if (left.string_id() == 0 || right.string_id() == 0) return base::kInvalidParameter;
  if (left.string_id() == right.string_id()) return 0;
  if (formset == nullptr) return base::kInvalidParameter;
  Result<Text> l = environment_.StringText(*formset, left.string_id());
  Result<Text> r = environment_.StringText(*formset, right.string_id());
  if (!l.ok() || !r.ok()) return base::kInvalidParameter;
  const char16_t* a = l->c_str();
  const char16_t* b = r->c_str();
  while (*a != 0 && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

Result<Evaluation> ExpressionEvaluator::EvaluateIfrExpression(const ExpressionSite& site, base::Bytes code) {
  top_ = base_ = 0;
  rule_depth_ = 0;
  strings_.BeginEvaluation();
  if (code.empty() || !IsStartOpcode(code[0])) return Evaluation{HiiValue::Of(IfrType::kOther), 0};
  ByteReader in(code);
  const IfrOpcode start = TRY(ReadIfrOpcode(in));
  ExpressionSite here = site;
  here.check = IsCheck(start.code) ? code.data() : nullptr;
  const HiiValue result = TRY(RunExpression(here, in));
  return Evaluation{result, in.position()};
}

Result<HiiValue> ExpressionEvaluator::RunExpression(const ExpressionSite& site, ByteReader& in) {
  while (!in.empty()) {
    const size_t at = in.position();
    const IfrOpcode op = TRY(ReadIfrOpcode(in));
    if (!TRY(Apply(site, op))) {
      TRY(in.Seek(at));
      break;
    }
  }
  if (!in.empty() && in.Peek()[0] == ifr::kEnd) TRY(ReadIfrOpcode(in));
  const HiiValue result = TRY(Pop());
  if (top_ != base_) return base::kInvalidParameter;
  return result;
}

Result<HiiValue> ExpressionEvaluator::EvaluateRule(const ExpressionSite& site, uint8_t rule_id) {
  if (rule_depth_ == kRuleDepth) return base::kOutOfResources;
  const base::Bytes code = TRY(environment_.RuleExpression(site, rule_id));
  const size_t outer_base = base_;
  base_ = top_;
  ++rule_depth_;
  ByteReader in(code);
  Result<HiiValue> result = RunExpression(site, in);
  --rule_depth_;
  // On failure the rule's leftovers are dropped, so the caller's operands are what it left.
  top_ = base_;
  base_ = outer_base;
  return result;
}

// One opcode of a condition or VALUE expression. False when the opcode is none: the expression ends before it.
Result<bool> ExpressionEvaluator::Apply(const ExpressionSite& site, const IfrOpcode& op) {
  ByteReader operands = op.operands();
  const uefi::HiiHandle* formset = &site.formset;
  HiiValue result = HiiValue::Boolean(false);

  switch (op.code) {
    case ifr::kEqIdVal: {
      const uint16_t id = TRY(operands.Le16());
      const uint16_t constant = TRY(operands.Le16());
      const HiiValue value = TRY(Read(site, environment_.QuestionValue(site, id)));
      result = HiiValue::Boolean(value.bits() == constant);
      break;
    }
    case ifr::kEqIdId: {
      const uint16_t first = TRY(operands.Le16());
      const uint16_t second = TRY(operands.Le16());
      const HiiValue left = TRY(Read(site, environment_.QuestionValue(site, first)));
      const HiiValue right = TRY(Read(site, environment_.QuestionValue(site, second)));
      result = HiiValue::Boolean(TRY(CompareHiiValues(left, right, formset)) == 0);
      break;
    }
    case ifr::kEqIdValList: {
      const uint16_t id = TRY(operands.Le16());
      const uint16_t count = TRY(operands.Le16());
      const HiiValue value = TRY(Read(site, environment_.QuestionValue(site, id)));
      bool any = false;
      for (uint16_t i = 0; i < count; ++i) any = (TRY(operands.Le16()) == static_cast<uint16_t>(value.bits())) || any;
      result = HiiValue::Boolean(any);
      break;
    }
    case ifr::kAnd:
    case ifr::kOr: {
      const HiiValue right = TRY(Pop());
      const HiiValue left = TRY(Pop());
      if (!left.is(IfrType::kBoolean) || !right.is(IfrType::kBoolean)) return base::kInvalidParameter;
      const bool l = left.bits() != 0, r = right.bits() != 0;
      result = HiiValue::Boolean(op.code == ifr::kAnd ? (l && r) : (l || r));
      break;
    }
    case ifr::kNot: {
      const HiiValue value = TRY(Pop());
      if (!value.is(IfrType::kBoolean)) return base::kInvalidParameter;
      result = HiiValue::Boolean(value.bits() == 0);
      break;
    }
    case ifr::kToLower:
    case ifr::kToUpper: {
      const HiiValue value = TRY(Pop());
      if (!value.is(IfrType::kString)) return base::kUnsupported;
      Text text = TRY(TextOf(site, value));
      TRY(environment_.ChangeCase(op.code == ifr::kToLower ? LetterCase::kLower : LetterCase::kUpper, text));
      result = TRY(NewString(site, text.view()));
      break;
    }
    case ifr::kVersion:
      result = HiiValue::Number(IfrType::kUint16, kExpressionVersion);
      break;
    case ifr::kMatch: {
      const HiiValue right = TRY(Pop());
      const HiiValue left = TRY(Pop());
      if (!left.is(IfrType::kString) || !right.is(IfrType::kString)) return base::kUnsupported;
      const Text pattern = TRY(TextOf(site, left));
      const Text string = TRY(TextOf(site, right));
      result = HiiValue::Boolean(TRY(environment_.MetaiMatch(string.view(), pattern.view())));
      break;
    }
    case ifr::kEqual:
    case ifr::kNotEqual:
    case ifr::kGreaterThan:
    case ifr::kGreaterEqual:
    case ifr::kLessThan:
    case ifr::kLessEqual: {
      const HiiValue right = TRY(Pop());
      const HiiValue left = TRY(Pop());
      if (!right.is_number() && !right.is(IfrType::kBoolean) && !right.is(IfrType::kString)) {
        return base::kInvalidParameter;
      }
      result = HiiValue::Boolean(ComparisonHolds(op.code, TRY(CompareHiiValues(left, right, formset))));
      break;
    }
    case ifr::kBitwiseAnd:
    case ifr::kBitwiseOr:
    case ifr::kShiftLeft:
    case ifr::kShiftRight:
    case ifr::kAdd:
    case ifr::kSubtract:
    case ifr::kMultiply:
    case ifr::kDivide:
    case ifr::kModulo: {
      const HiiValue right = TRY(Pop());
      const HiiValue left = TRY(Pop());
      if (!left.is_scalar() || !right.is_scalar()) return base::kInvalidParameter;
      result = HiiValue::Uint64(TRY(Arithmetic(op.code, left.bits(), right.bits())));
      break;
    }
    case ifr::kBitwiseNot: {
      const HiiValue value = TRY(Pop());
      if (!value.is_scalar()) return base::kInvalidParameter;
      result = HiiValue::Uint64(~value.bits());
      break;
    }
    case ifr::kRuleRef:
      result = TRY(EvaluateRule(site, TRY(operands.Le8())));
      break;
    case ifr::kQuestionRef1:
      result = TRY(Read(site, environment_.QuestionValue(site, TRY(operands.Le16()))));
      break;
    case ifr::kQuestionRef2: {
      const uint16_t id = TRY(IdOperand(TRY(Pop())));
      result = TRY(Read(site, environment_.QuestionValue(site, id)));
      break;
    }
    case ifr::kUint8:
    case ifr::kUint16:
    case ifr::kUint32:
    case ifr::kUint64:
      result = TRY(Constant(op));
      break;
    case ifr::kTrue:
    case ifr::kFalse:
      result = HiiValue::Boolean(op.code == ifr::kTrue);
      break;
    case ifr::kToUint: {
      const HiiValue value = TRY(Pop());
      if (value.is_scalar()) {
        result = HiiValue::Uint64(value.bits());
      } else if (value.is(IfrType::kString)) {
        const Text text = TRY(TextOf(site, value));
        result = HiiValue::Uint64(TRY(TextToUint(text.view())));
      } else {
        return base::kUnsupported;
      }
      break;
    }
    case ifr::kToString: {
      const uint8_t format = TRY(operands.Le8());
      const HiiValue value = TRY(Pop());
      if (value.is_number()) {
        const Text text = TRY(NumberToText(value.bits(), format));
        result = TRY(NewString(site, text.view()));
      } else if (value.is(IfrType::kBoolean)) {
        result = TRY(NewString(site, value.bits() != 0 ? u"True" : u"False"));
      } else if (value.is(IfrType::kString)) {
        result = value;
      } else {
        return base::kUnsupported;
      }
      break;
    }
    case ifr::kToBoolean: {
      const HiiValue value = TRY(Pop());
      result = value;
      if (value.is_scalar()) {
        result = HiiValue::Boolean(value.bits() != 0);
      } else if (value.is(IfrType::kString)) {
        Result<Text> text = TextOf(site, value);
        if (!text.ok()) return base::kInvalidParameter;
        if (text->view() == u"true") {
          result = HiiValue::Boolean(true);
        } else if (text->view() == u"false") {
          result = HiiValue::Boolean(false);
        } else {
          result = HiiValue::Of(IfrType::kOther);
        }
      }
      break;
    }
    case ifr::kMid: {
      const uint64_t length = TRY(IndexOperand(TRY(Pop())));
      const uint64_t position = TRY(IndexOperand(TRY(Pop())));
      const HiiValue string = TRY(Pop());
      if (!string.is(IfrType::kString)) return base::kUnsupported;
      const Text text = TRY(TextOf(site, string));
      result = TRY(NewString(site, MidText(text.view(), position, length)));
      break;
    }
    case ifr::kFind: {
      const uint8_t format = TRY(operands.Le8());
      if (format > 1) return base::kUnsupported;
      const uint64_t start = TRY(IndexOperand(TRY(Pop())));
      const HiiValue what = TRY(Pop());
      const HiiValue where = TRY(Pop());
      if (!what.is(IfrType::kString) || !where.is(IfrType::kString)) return base::kUnsupported;
      Text needle = TRY(TextOf(site, what));
      Text haystack = TRY(TextOf(site, where));
      if (format == 1) {
        needle = TRY(UpperAscii(needle.view()));
        haystack = TRY(UpperAscii(haystack.view()));
      }
      result = HiiValue::Uint64(FindText(haystack.view(), needle.view(), start));
      break;
    }
    case ifr::kToken: {
      const uint64_t index = TRY(IndexOperand(TRY(Pop())));
      const HiiValue delimiter = TRY(Pop());
      const HiiValue string = TRY(Pop());
      if (!delimiter.is(IfrType::kString) || !string.is(IfrType::kString)) return base::kUnsupported;
      const Text delimiter_text = TRY(TextOf(site, delimiter));
      const Text text = TRY(TextOf(site, string));
      result = TRY(NewString(site, TokenText(text.view(), delimiter_text.view(), index)));
      break;
    }
    case ifr::kStringRef1:
      result = HiiValue::String(TRY(operands.Le16()));
      break;
    case ifr::kStringRef2: {
      const uint16_t id = TRY(IdOperand(TRY(Pop())));
      Result<Text> text = TextOf(site, HiiValue::String(id));
      if (text.ok()) {
        result = HiiValue::String(id);
      } else if (text.status() == base::kNotFound) {
        result = TRY(NewString(site, u""));
      } else {
        return text.status();
      }
      break;
    }
    case ifr::kConditional: {
      const HiiValue last = TRY(Pop());
      const HiiValue middle = TRY(Pop());
      const HiiValue condition = TRY(Pop());
      if (!condition.is(IfrType::kBoolean)) return base::kInvalidParameter;
      result = condition.bits() != 0 ? last : middle;
      break;
    }
    case ifr::kQuestionRef3: {
      const uint16_t id = TRY(IdOperand(TRY(Pop())));
      QuestionPlace place;
      if (op.bytes.size() > 4) {
        TRY(operands.Skip(2));
        const uefi::Guid guid = TRY(operands.Read<uefi::Guid>());
        if (guid != uefi::Guid{}) place.formset = guid;
      }
      if (!place.formset && op.bytes.size() > 2) {
        ByteReader path = op.operands();
        place.device_path_string = TRY(path.Le16());
      }
      if (place.formset || place.device_path_string != 0) {
        result = TRY(Read(site, environment_.QuestionValueAt(site, place, id)));
      } else {
        result = TRY(Read(site, environment_.QuestionValue(site, id)));
      }
      break;
    }
    case ifr::kZero:
    case ifr::kOne:
      result = HiiValue::Number(IfrType::kUint8, op.code == ifr::kOne ? 1 : 0);
      break;
    case ifr::kOnes:
      result = HiiValue::Uint64(~uint64_t{0});
      break;
    case ifr::kUndefined:
      result = HiiValue::Of(IfrType::kOther);
      break;
    case ifr::kLength: {
      const HiiValue value = TRY(Pop());
      if (!value.is(IfrType::kString)) return base::kInvalidParameter;
      Result<Text> text = TextOf(site, value);
      if (!text.ok()) return base::kInvalidParameter;
      result = HiiValue::Uint64(text->length());
      break;
    }
    case ifr::kDup:
      result = TRY(Pop());
      TRY(Push(result));
      break;
    case ifr::kThis:
      result = TRY(Read(site, environment_.QuestionValue(site, site.question_id)));
      break;
    case ifr::kSpan: {
      const uint8_t flags = TRY(operands.Le8());
      if (flags > 1) return base::kUnsupported;
      const uint64_t start = TRY(IndexOperand(TRY(Pop())));
      const HiiValue ranges = TRY(Pop());
      const HiiValue string = TRY(Pop());
      if (!ranges.is(IfrType::kString) || !string.is(IfrType::kString)) return base::kUnsupported;
      const Text range_text = TRY(TextOf(site, ranges));
      const Text text = TRY(TextOf(site, string));
      result = HiiValue::Uint64(TRY(SpanText(text.view(), range_text.view(), start, static_cast<SpanMode>(flags))));
      break;
    }
    case ifr::kCatenate: {
      const HiiValue right = TRY(Pop());
      const HiiValue left = TRY(Pop());
      if (!left.is(IfrType::kString) || !right.is(IfrType::kString)) return base::kUnsupported;
      const Text first = TRY(TextOf(site, left));
      const Text second = TRY(TextOf(site, right));
      Text joined = TRY(Text::WithLength(first.length() + second.length()));
      for (size_t i = 0; i < first.length(); ++i) joined.data()[i] = first.view()[i];
      for (size_t i = 0; i < second.length(); ++i) joined.data()[first.length() + i] = second.view()[i];
      result = TRY(NewString(site, joined.view()));
      break;
    }
    default:
      return false;
  }
  TRY(Push(result));
  return true;
}

Result<HiiValue> ExpressionEvaluator::EvaluateStorageExpression(const ExpressionSite& site, base::Bytes code) {
  top_ = base_ = 0;
  rule_depth_ = 0;
  ByteReader in(code);
  size_t depth = 0;
  do {
    const IfrOpcode op = TRY(ReadIfrOpcode(in));
    if (op.code == ifr::kEnd) {
      if (depth != 0) --depth;
    } else if (op.opens_scope) {
      ++depth;
    }
    if (!TRY(ApplyStorage(site, op, in, depth))) return HiiValue::Of(IfrType::kUndefined);
  } while (depth != 0);
  if (top_ == 0) return HiiValue::Of(IfrType::kUndefined);
  return Pop();
}

// One opcode of a storage expression. False when the pass ends at once (UNDEFINED).
Result<bool> ExpressionEvaluator::ApplyStorage(const ExpressionSite& site, const IfrOpcode& op, ByteReader& in,
                                               size_t& depth) {
  ByteReader operands = op.operands();
  // Pops the operands an operator needs; when any is missing the operator pushes nothing.
  auto pop = [this](HiiValue& out) {
    Result<HiiValue> value = Pop();
    if (value.ok()) out = *value;
    return value.ok();
  };

  switch (op.code) {
    case ifr::kGet:
    case ifr::kSet: {
      const uint16_t varstore = TRY(operands.Le16());
      const uint16_t offset = TRY(operands.Le16());
      const uint8_t width = StorageWidth(TRY(operands.Le8()));
      if (op.code == ifr::kGet) {
        if (width == 0) break;
        Result<uint64_t> stored = environment_.ReadStorage(site, varstore, offset, width);
        if (stored.ok()) TRY(Push(HiiValue::Uint64(*stored)));
        break;
      }
      HiiValue value;
      if (!pop(value)) break;
      if (width != 0 && !value.is(IfrType::kUndefined)) {
        (void)environment_.WriteStorage(site, varstore, offset, width, value.bits());
      }
      TRY(Push(value));
      break;
    }
    case ifr::kMap: {
      HiiValue value;
      const bool have_value = pop(value);
      HiiValue result = HiiValue::Of(IfrType::kUndefined);
      bool matched = false;
      HiiValue pending;
      bool have_pending = false;
      // The MAP's own scope: (match, result) constant pairs up to the END that closes it.
      size_t inner = op.opens_scope ? 1 : 0;
      while (inner != 0) {
        const IfrOpcode item = TRY(ReadIfrOpcode(in));
        if (item.code == ifr::kEnd) {
          --inner;
          continue;
        }
        if (item.opens_scope) ++inner;
        if (inner != 1 || !IsConstant(item.code)) continue;
        const HiiValue constant = TRY(Constant(item));
        if (!have_pending) {
          pending = constant;
          have_pending = true;
          continue;
        }
        have_pending = false;
        if (!matched && have_value) {
          Result<int> order = CompareHiiValues(pending, value, nullptr);
          if (order.ok() && *order == 0) {
            result = constant;
            matched = true;
          }
        }
      }
      if (op.opens_scope && depth != 0) --depth;
      if (have_value) TRY(Push(result));
      break;
    }
    case ifr::kConditional: {
      HiiValue last, middle, condition;
      if (!pop(last) || !pop(middle) || !pop(condition)) break;
      // As in condition expressions: a true condition (first pushed) selects the last-pushed value.
      TRY(Push(condition.value[0] != 0 ? last : middle));
      break;
    }
    case ifr::kUndefined:
      return false;
    case ifr::kThis: {
      Result<QuestionReading> reading = environment_.QuestionValue(site, site.question_id);
      if (reading.ok() && !reading->text) TRY(Push(reading->value));
      break;
    }
    default:
      if (IsConstant(op.code)) {
        TRY(Push(TRY(Constant(op))));
      } else if (IsComparison(op.code)) {
        HiiValue right, left;
        if (!pop(right) || !pop(left)) break;
        Result<int> order = CompareHiiValues(left, right, nullptr);
        if (order.ok()) TRY(Push(HiiValue::Number(IfrType::kUint8, ComparisonHolds(op.code, *order) ? 1 : 0)));
      } else if (IsBinaryArithmetic(op.code)) {
        HiiValue right, left;
        if (!pop(right) || !pop(left)) break;
        if (!left.is_scalar() || !right.is_scalar()) break;
        TRY(Push(HiiValue::Uint64(TRY(Arithmetic(op.code, left.bits(), right.bits())))));
      }
      break;
  }
  return true;
}

Result<HiiValue> ExpressionEvaluator::EvaluateDefaultExpression(const ExpressionSite& site, base::Bytes question) {
  ByteReader in(question);
  size_t depth = 0;
  do {
    const IfrOpcode op = TRY(ReadIfrOpcode(in));
    if (op.code == ifr::kEnd) {
      if (depth != 0) --depth;
    } else if (op.opens_scope) {
      ++depth;
    }
    if (op.code == ifr::kDefault && !in.empty() && in.Peek()[0] == ifr::kValue) {
      const Evaluation value = TRY(EvaluateIfrExpression(site, in.Peek()));
      return value.result;
    }
  } while (depth != 0);
  return base::kNotFound;
}

}  // namespace engine
