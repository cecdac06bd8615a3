// Any bytes as a question and what follows it: the field readers stay inside the opcode, and the option walks and
// the SUPPRESS_IF probe inside the code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/forms/question_fields.h"

namespace {
struct EveryOther : engine::OptionConditions {
  bool IsSuppressed(base::Bytes condition) override { return (condition.size() & 1) != 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes code(data, size);
  if (size >= 2) {
    const size_t length = data[1] & 0x7F;
    if (length <= size) {
      const base::Bytes op = engine::OpcodeBytes(data);
      (void)engine::GetQuestionPrompt(op);
      (void)engine::GetQuestionHelp(op);
      (void)engine::GetTitleStringId(op);
      (void)engine::GetQuestionMinimum(op);
      (void)engine::GetQuestionMaximum(op);
      (void)engine::GetQuestionStep(op);
      (void)engine::GetQuestionWidth(op);
    }
  }
  EveryOther conditions;
  auto options = engine::CollectOptions(code, conditions);
  if (options && options->count > options->items.size()) std::abort();
  (void)engine::GetOptionValueWidth(code, conditions);
  if (size > 0) (void)engine::GetSuppressIfValue(code, data[size - 1]);
  return 0;
}
