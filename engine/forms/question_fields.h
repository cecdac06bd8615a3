// Fields of the question opcode that a control points at: prompt, help and title ids, numeric bounds and step, the
// width and offset of the stored value, and the list of options under the question. Opcodes come from other
// drivers' forms, so a field that lies beyond an opcode's own length reads as 0 and every walk stays inside the
// code it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/array.h"
#include "base/bytes.h"
#include "base/result.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/records.h"
#include "resources/strings/string_ids.h"

namespace engine {

namespace question {
inline constexpr size_t kPrompt = 2;
inline constexpr size_t kHelp = 4;
inline constexpr size_t kQuestionId = 6;
inline constexpr size_t kVarStoreId = 8;
inline constexpr size_t kVarOffset = 10;
inline constexpr size_t kFlags = 12;
inline constexpr size_t kHeaderEnd = 13;  // the opcode's own fields start here (ONE_OF, NUMERIC: their flags)
inline constexpr uint8_t kCallbackFlag = 0x04;
inline constexpr uint8_t kSizeMask = 0x03;  // ONE_OF and NUMERIC flags: 0 one byte, 1 two, 2 four, 3 eight
}  // namespace question

// The first `opcode[1] & 0x7F` bytes at `start`: the opcode as its header measures it.
base::Bytes OpcodeBytes(const uint8_t* start);

uint16_t GetQuestionPrompt(base::Bytes opcode);
uint16_t GetQuestionHelp(base::Bytes opcode);
uint16_t GetTitleStringId(base::Bytes opcode);
uint64_t GetQuestionMinimum(base::Bytes opcode);
uint64_t GetQuestionMaximum(base::Bytes opcode);
uint64_t GetQuestionStep(base::Bytes opcode);
// Bytes of the stored value; 0 for an opcode that stores nothing.
uint32_t GetQuestionWidth(base::Bytes opcode);
uint16_t GetQuestionId(base::Bytes opcode);
uint16_t GetQuestionVarStoreId(base::Bytes opcode);
uint8_t GetQuestionFlags(base::Bytes opcode);
// True for the opcodes that carry the common question header.
bool IsQuestionOpcode(uint8_t code);

// The offset of the question's value in its variable: the u16 at byte 10, or 0 when the question's varstore is a
// name/value store of the given formset (such a store holds one value per name, at its start).
uint32_t GetQuestionOffset(base::Bytes opcode, const FormTables& tables, uint64_t hii_handle);

// Decides whether a ONE_OF_OPTION under a SUPPRESS_IF is hidden; `condition` is the SUPPRESS_IF's code to the end of
// its forms package.
class OptionConditions {
 public:
  virtual ~OptionConditions() = default;
  virtual bool IsSuppressed(base::Bytes condition) = 0;
};

struct QuestionOption {
  uint16_t text = 0;
  uint64_t value = 0;
  uint8_t type = 0;  // the ONE_OF_OPTION's value type
};

struct QuestionOptionList {
  base::Array<QuestionOption> items;  // grows by 10
  size_t count = 0;
};

// The options of the question that starts `code` (which runs to the end of its forms package), in order, leaving
// out those that a SUPPRESS_IF inside the question hides. The walk ends with the question's scope or at the first
// malformed opcode. kOutOfResources when the list cannot grow.
base::Result<QuestionOptionList> CollectOptions(base::Bytes code, OptionConditions& conditions);

// A control's choices as a front end shows them: a CHECKBOX has the engine's "Disabled" (0) and "Enabled" (1)
// whatever its opcodes hold; any other question its options. A question that asks for a callback says so and gives
// its id.
struct ControlOptions {
  bool engine_strings = false;  // the texts are the engine's own (a CHECKBOX), not the formset's
  QuestionOptionList list;
  bool callback = false;
  uint16_t question_id = 0;
};
base::Result<ControlOptions> GetControlOptions(base::Bytes code, OptionConditions& conditions);

// Value type (0 UINT8 .. 3 UINT64) and byte width of the first option that is not suppressed.
struct OptionWidth {
  uint8_t type;
  uint8_t width;
};
std::optional<OptionWidth> GetOptionValueWidth(base::Bytes code, OptionConditions& conditions);

// The value that the EQ_ID_VAL under the SUPPRESS_IF enclosing `position` tests; `code` starts at a SUPPRESS_IF and
// runs to the end of its package. -1 when the position is not inside it or no such EQ_ID_VAL exists.
int32_t GetSuppressIfValue(base::Bytes code, size_t position);

}  // namespace engine
