// Any bytes as an IFR expression, through each entry point of the evaluator, against an environment whose
// questions, strings and storage hold a little of everything. The first byte picks the entry point; rules are
// the input itself, so RULE_REF can recurse. The evaluator must end with a value or a status, within its bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/forms/expression_evaluator.h"
#include "tests/unit/engine/forms/expression_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> code(data + 1, data + size);
  engine::testing::FakeEnvironment env;
  env.questions[1] = 5;
  env.questions[2] = 0x105;
  env.text_questions[3] = u"typed";
  env.strings[1] = u"abc::def";
  env.strings[2] = u"::";
  env.strings[3] = u"0x1F";
  env.strings[4] = u"";
  env.strings[5] = u"az09";
  for (uint8_t rule = 0; rule < 4; ++rule) env.rules[rule] = code;
  env.storage[{1, 0}] = 0x0102030405060708;

  engine::ExpressionEvaluator evaluator(env);
  engine::ExpressionSite site;
  site.question_id = 1;
  const base::Bytes bytes(code.data(), code.size());
  switch (data[0] % 3) {
    case 0: {
      base::Result<engine::Evaluation> done = evaluator.EvaluateIfrExpression(site, bytes);
      if (done.ok() && done->length > bytes.size()) __builtin_trap();
      break;
    }
    case 1:
      (void)evaluator.EvaluateStorageExpression(site, bytes);
      break;
    default:
      (void)evaluator.EvaluateDefaultExpression(site, bytes);
      break;
  }
  // Strings made by one evaluation stay within the bound on what it may hold.
  if (env.strings_added > engine::ResultStrings::kStringsPerEvaluation) __builtin_trap();
  return 0;
}
