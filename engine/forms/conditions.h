// Whether a control is shown, greyed out, or blocks leaving its form: the condition scopes that enclose it are
// evaluated against the current values, folded from the innermost outward into one code, and the logged-in user's
// access level may override the result. Nothing is cached: every call evaluates again.
#pragma once

#include <cstdint>

#include "engine/core/post_state.h"
#include "engine/forms/condition_code.h"
#include "engine/forms/expression_evaluator.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/forms_environment.h"

namespace engine {

// Shows the error text of a failed check; false when no box could be shown.
class CheckMessages {
 public:
  virtual ~CheckMessages() = default;
  virtual bool ShowCheckFailure(EngineKind check, uefi::HiiHandle formset, uint16_t error_string) = 0;
};

class ConditionEvaluator {
 public:
  // Open scopes that one walk keeps codes for; deeper ones count as not holding.
  static constexpr size_t kCodeStackDepth = 50;

  ConditionEvaluator(FormTables& tables, ExpressionEvaluator& evaluator, FormsEnvironment& environment,
                     const AccessLevel& access_level)
      : tables_(tables), evaluator_(evaluator), environment_(environment), access_level_(access_level) {}

  ConditionCode EvaluateConditions(const FormControl& control);
  // The code of an option or other opcode inside the control, from `first_condition` up to `stop`.
  ConditionCode EvaluateConditionsAt(const FormControl& control, const uint8_t* first_condition, const uint8_t* stop);

  // The first INCONSISTENT_IF check of the page that holds: its text is shown; true then, also when the box could
  // not be shown.
  bool CheckPageInconsistency(uint32_t page, CheckMessages& messages);
  // The first NO_SUBMIT_IF check of any page that holds: its text is shown; true then, as above.
  bool CheckNoSubmit(CheckMessages& messages);

 private:
  void RunStoragePass(const FormControl& control);
  ConditionCode Walk(const FormControl& control, base::Bytes package, size_t start, const uint8_t* own_question,
                     uint32_t flags);
  ConditionCode AccessOverride(ConditionCode code, uint32_t flags) const;
  bool FirstFailingCheck(uint32_t page, EngineKind kind, ConditionCode code, CheckMessages& messages);

  FormTables& tables_;
  ExpressionEvaluator& evaluator_;
  FormsEnvironment& environment_;
  const AccessLevel& access_level_;
};

}  // namespace engine
