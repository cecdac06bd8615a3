// The IFR expression evaluator. Expressions are postfix opcode runs under the condition opcodes, VALUE, and the
// storage opcodes READ, WRITE and DEFAULT; this machine reads them through bounded readers, computes on a value
// stack of fixed depth, and reaches question values, strings and storage only through its environment.
//
// One evaluator serves the engine (one thread). Every entry point starts with an empty stack; a RULE_REF evaluates
// its rule above the operands of the expression that refers to it and leaves them as they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/forms/expression_environment.h"
#include "engine/forms/hii_value.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/result_strings.h"

namespace engine {

struct Evaluation {
  HiiValue result;
  size_t length = 0;  // from the start opcode to the first opcode after its expression (its END included)
};

class ExpressionEvaluator {
 public:
  static constexpr size_t kStackDepth = 256;  // values; a push beyond fails with kOutOfResources
  static constexpr size_t kRuleDepth = 8;     // RULE_REFs inside RULE_REFs; deeper fails with kOutOfResources

  explicit ExpressionEvaluator(ExpressionEnvironment& environment) : environment_(environment) {}

  // `code` starts at a SUPPRESS_IF, NO_SUBMIT_IF, INCONSISTENT_IF, GRAY_OUT_IF, DISABLE_IF or VALUE opcode and runs
  // to the end of its forms package. The expression ends at the first opcode that is not an expression opcode; an
  // END there belongs to it. Exactly one value must be left. Any other start opcode gives OTHER and length 0.
  base::Result<Evaluation> EvaluateIfrExpression(const ExpressionSite& site, base::Bytes code);

  // The expression of a READ, WRITE or DEFAULT's VALUE: `code` starts at its first opcode. Covers that opcode and,
  // when it opens a scope, everything up to its END. Operators whose operands are missing or of the wrong kind push
  // nothing; the result is the value left on top, UNDEFINED when none is.
  base::Result<HiiValue> EvaluateStorageExpression(const ExpressionSite& site, base::Bytes code);

  // The value of the first DEFAULT inside the question's scope that holds a VALUE expression; `question` starts at
  // the question opcode. kNotFound when the scope has none.
  base::Result<HiiValue> EvaluateDefaultExpression(const ExpressionSite& site, base::Bytes question);

  // -1, 0 or 1 for numbers (signed), the difference of the first differing characters for strings. Without a
  // formset only strings of the same id compare. kInvalidParameter for OTHER or UNDEFINED, a STRING against a
  // non-STRING, id 0 or a missing text.
  base::Result<int> CompareHiiValues(const HiiValue& left, const HiiValue& right, const uefi::HiiHandle* formset);

  ResultStrings& result_strings() { return strings_; }

 private:
  base::Result<HiiValue> RunExpression(const ExpressionSite& site, base::ByteReader& in);
  base::Result<bool> Apply(const ExpressionSite& site, const IfrOpcode& op);
  base::Result<bool> ApplyStorage(const ExpressionSite& site, const IfrOpcode& op, base::ByteReader& in, size_t& depth);
  base::Result<HiiValue> EvaluateRule(const ExpressionSite& site, uint8_t rule_id);

  base::Status Push(const HiiValue& value);
  base::Result<HiiValue> Pop();
  base::Result<base::Text> TextOf(const ExpressionSite& site, const HiiValue& value);
  base::Result<HiiValue> NewString(const ExpressionSite& site, base::Ucs2View text);
  base::Result<HiiValue> Read(const ExpressionSite& site, base::Result<QuestionReading> reading);

  ExpressionEnvironment& environment_;
  ResultStrings strings_;
  HiiValue stack_[kStackDepth];
  size_t top_ = 0;
  size_t base_ = 0;  // the running expression's bottom; a nested rule's stack starts above its caller's operands
  size_t rule_depth_ = 0;
};

}  // namespace engine
