#include "engine/forms/conditions.h"

#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"

namespace engine {

using base::ByteReader;
using base::Bytes;
using base::Result;

namespace {

uintptr_t AddressOf(const uint8_t* at) { return reinterpret_cast<uintptr_t>(at); }

bool IsConditionOpcode(uint8_t code) {
  return code == ifr::kSuppressIf || code == ifr::kGrayOutIf || code == ifr::kDisableIf ||
         code == ifr::kInconsistentIf || code == ifr::kNoSubmitIf;
}

ConditionCode CodeOf(uint8_t opcode) {
  switch (opcode) {
    case ifr::kSuppressIf:
    case ifr::kDisableIf:
      return ConditionCode::kSuppressed;
    case ifr::kGrayOutIf:
      return ConditionCode::kGreyedOut;
    case ifr::kInconsistentIf:
      return ConditionCode::kInconsistent;
    case ifr::kNoSubmitIf:
      return ConditionCode::kNoSubmit;
    default:
      return ConditionCode::kNone;
  }
}

// The bytes of the scope that the opcode at the start of `code` opens, END included; its own length without one.
size_t ScopeLength(Bytes code) {
  ByteReader in(code);
  Result<IfrOpcode> first = ReadIfrOpcode(in);
  if (!first.ok()) return 0;
  if (!first->opens_scope) return in.position();
  for (size_t depth = 1; depth > 0;) {
    Result<IfrOpcode> op = ReadIfrOpcode(in);
    if (!op.ok()) return code.size();
    if (op->code == ifr::kEnd) {
      --depth;
    } else if (op->opens_scope) {
      ++depth;
    }
  }
  return in.position();
}

// A failed expression: its header and its first operand (with that operand's own scope) are passed over.
size_t FailedLength(Bytes code) {
  ByteReader in(code);
  Result<IfrOpcode> header = ReadIfrOpcode(in);
  if (!header.ok()) return 0;
  const size_t at = in.position();
  return at + ScopeLength(code.subspan(at));
}

struct Held {
  bool holds = false;
  size_t length = 0;
};

}  // namespace

ConditionCode ConditionEvaluator::AccessOverride(ConditionCode code, uint32_t flags) const {
  const uint32_t access = (flags >> 1) & 3;
  if (access == 0 || access_level_ != AccessLevel::kUser) return code;
  switch (access) {
    case 2:
      return ConditionCode::kGreyedOut;
    case 3:
      return ConditionCode::kSuppressed;
    default:
      return ConditionCode::kNone;
  }
}

void ConditionEvaluator::RunStoragePass(const FormControl& control) {
  const SetupControl& r = control.record();
  const Bytes code = control.question_code();
  const ExpressionSite site{HandleOf(r.hii_handle), r.page_index, r.question_id, nullptr};
  ByteReader in(code);
  Result<IfrOpcode> question = ReadIfrOpcode(in);
  if (!question.ok() || !question->opens_scope) return;
  for (size_t depth = 1; depth > 0;) {
    Result<IfrOpcode> op = ReadIfrOpcode(in);
    if (!op.ok()) return;
    const Bytes rest = code.subspan(in.position());
    if (op->code == ifr::kRead) {
      Result<HiiValue> value = evaluator_.EvaluateStorageExpression(site, rest);
      if (value.ok() && !value->is(IfrType::kUndefined))
        (void)environment_.SetQuestionValue(r.page_index, r.question_id, *value);
    } else if (op->code == ifr::kWrite) {
      (void)evaluator_.EvaluateStorageExpression(site, rest);
    } else if (op->code == ifr::kDefault && !rest.empty() && rest[0] == ifr::kValue) {
      const size_t value_length = rest.size() >= 2 ? (rest[1] & ifr::kLengthMask) : 0;
      if (value_length >= ifr::kHeaderSize)
        (void)evaluator_.EvaluateStorageExpression(site, rest.subspan(value_length));
    }
    if (op->code == ifr::kEnd) {
      --depth;
    } else if (op->opens_scope) {
      ++depth;
    }
  }
}

ConditionCode ConditionEvaluator::Walk(const FormControl& control, Bytes package, size_t start,
                                       const uint8_t* own_question, uint32_t flags) {
  const SetupControl& r = control.record();
  const ExpressionSite site{HandleOf(r.hii_handle), r.page_index, r.question_id, nullptr};
  auto evaluate = [&](size_t at) -> Held {
    if (at >= package.size() || !IsConditionOpcode(package[at])) return {};
    Result<Evaluation> result = evaluator_.EvaluateIfrExpression(site, package.subspan(at));
    if (!result.ok()) return {false, FailedLength(package.subspan(at))};
    // Only the first value byte counts, whatever the result's type.
    return {result->result.value[0] != 0, result->length};
  };

  Held current = evaluate(start);
  const uint8_t first = package[start];
  if (current.holds && first != ifr::kGrayOutIf) return AccessOverride(CodeOf(first), flags);

  ConditionCode stack[kCodeStackDepth];
  size_t depth = 0;
  size_t overflow = 0;  // open scopes past the stack, which count as not holding
  size_t at = start;
  while (at < package.size()) {
    ByteReader in(package.subspan(at));
    Result<IfrOpcode> read = ReadIfrOpcode(in);
    if (!read.ok()) break;
    const IfrOpcode& op = *read;
    const size_t own = op.bytes.size();
    size_t advance = own;
    bool stop = false;
    ConditionCode scope_code = ConditionCode::kNone;
    if (op.code == ifr::kForm || op.code == ifr::kFormMap) {
      advance = current.length + own;
    } else if (IsConditionOpcode(op.code)) {
      scope_code = CodeOf(op.code);
      advance = current.length >= own ? current.length : own;
      stop = op.code == ifr::kInconsistentIf || op.code == ifr::kNoSubmitIf;
    } else if (op.code == ifr::kEnd) {
      if (overflow > 0) {
        --overflow;
      } else if (depth > 0) {
        --depth;
      }
    } else if (AddressOf(package.data() + at) == AddressOf(own_question)) {
      stop = true;
    } else if (op.opens_scope) {
      // Siblings are passed over whole; the END that closes them pops what is pushed for them below.
      const size_t whole = ScopeLength(package.subspan(at));
      advance = whole > ifr::kHeaderSize ? whole - ifr::kHeaderSize : own;
    }
    if (op.opens_scope) {
      if (depth < kCodeStackDepth) {
        stack[depth++] = current.holds ? scope_code : ConditionCode::kNone;
      } else {
        ++overflow;
      }
    }
    if (stop) break;
    at += advance;
    current = evaluate(at);
  }

  // From the innermost scope outward: suppression beats everything outside it; greying and the checks give way to
  // any code outside them.
  ConditionCode result = ConditionCode::kNone;
  while (depth > 0) {
    const ConditionCode outer = stack[--depth];
    if (result == ConditionCode::kNone) {
      result = outer;
    } else if (result == ConditionCode::kSuppressed || result == ConditionCode::kHidden) {
      // stays
    } else if (outer != ConditionCode::kNone) {
      result = outer;
    }
  }
  return AccessOverride(result, flags);
}

ConditionCode ConditionEvaluator::EvaluateConditions(const FormControl& control) {
  const SetupControl& r = control.record();
  if ((r.flags & control_flag::kStorageExpressions) != 0) RunStoragePass(control);
  const Bytes condition = control.condition_code();
  if (condition.empty()) return AccessOverride(ConditionCode::kNone, r.flags);
  const Bytes package = control.package();
  const size_t start = static_cast<size_t>(condition.data() - package.data());
  const Bytes question = control.question_code();
  return Walk(control, package, start, question.empty() ? nullptr : question.data(), r.flags);
}

ConditionCode ConditionEvaluator::EvaluateConditionsAt(const FormControl& control, const uint8_t* first_condition,
                                                       const uint8_t* stop) {
  const Bytes package = control.package();
  if (first_condition == nullptr || package.empty()) return ConditionCode::kNone;
  const uintptr_t begin = AddressOf(package.data());
  if (AddressOf(first_condition) < begin || AddressOf(first_condition) - begin >= package.size()) {
    return ConditionCode::kNone;
  }
  return Walk(control, package, AddressOf(first_condition) - begin, stop, /*flags=*/0);
}

bool ConditionEvaluator::FirstFailingCheck(uint32_t page_index, EngineKind kind, ConditionCode code,
                                           CheckMessages& messages) {
  Result<FormPage*> page = tables_.GetPage(page_index);
  if (!page.ok() || (*page)->record().hii_handle == 0) return false;
  for (uint32_t c = 0; c < (*page)->control_count(); ++c) {
    const uint32_t index = (*page)->control_index(c);
    if (index >= tables_.control_count()) continue;
    const FormControl& control = tables_.control_at(index);
    if (control.record().kind != kind || EvaluateConditions(control) != code) continue;
    // A check's record carries its error string where a question has its prompt. The check holds whether or not
    // its box could be shown, so the caller still refuses to go on.
    (void)messages.ShowCheckFailure(kind, HandleOf(control.record().hii_handle), control.record().prompt);
    return true;
  }
  return false;
}

bool ConditionEvaluator::CheckPageInconsistency(uint32_t page, CheckMessages& messages) {
  return FirstFailingCheck(page, EngineKind::kInconsistentIf, ConditionCode::kInconsistent, messages);
}

bool ConditionEvaluator::CheckNoSubmit(CheckMessages& messages) {
  for (uint32_t p = 0; p < tables_.page_count(); ++p) {
    if (FirstFailingCheck(p, EngineKind::kNoSubmitIf, ConditionCode::kNoSubmit, messages)) return true;
  }
  return false;
}

}  // namespace engine
