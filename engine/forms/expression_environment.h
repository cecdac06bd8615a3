// What the expression evaluator needs of the rest of the engine. The evaluator itself only reads opcode bytes and
// computes; question values, strings, storage and rules are reached through this interface, which the engine
// implements over its form tables, variable caches and HII strings.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "engine/forms/hii_value.h"
#include "uefi/guid.h"
#include "uefi/hii.h"

namespace engine {

// Where an expression is evaluated: the control it belongs to.
struct ExpressionSite {
  uefi::HiiHandle formset = nullptr;  // strings of STRING values live here
  uint16_t page_index = 0;            // question lookups start on this page
  uint16_t question_id = 0;           // what THIS names
  // While an INCONSISTENT_IF or NO_SUBMIT_IF is evaluated: the address of that opcode. A question lookup then
  // prefers, on the site's page, the check control whose first condition is this opcode. Null otherwise.
  const uint8_t* check = nullptr;
};

// A question's current value as a lookup finds it.
struct QuestionReading {
  // The stored bits (at most 8 bytes, little-endian) as a UINT64; UINT64 0 when no control has the id.
  HiiValue value = HiiValue::Uint64(0);
  // Set instead when the value is the stored text of a STRING question (THIS inside a check that follows one);
  // the evaluator turns it into a result string.
  std::optional<base::Text> text;
};

// Where QUESTION_REF3 looks for its question besides the current page.
struct QuestionPlace {
  std::optional<uefi::Guid> formset;  // the first page of this formset
  uint16_t device_path_string = 0;    // else, when not 0: the top-level page whose driver's device path is this text
};

enum class LetterCase : uint8_t { kLower, kUpper };

class ExpressionEnvironment {
 public:
  virtual ~ExpressionEnvironment() = default;

  // The value of question `id` as seen from the site; kNotFound when the site's page has no HII handle,
  // kUnsupported or kNotStarted for a check's THIS that has no question to stand for.
  virtual base::Result<QuestionReading> QuestionValue(const ExpressionSite& site, uint16_t id) = 0;
  // The same, looked up on the page `place` names (the site's page when none matches). An error when several
  // pages match.
  virtual base::Result<QuestionReading> QuestionValueAt(const ExpressionSite& site, const QuestionPlace& place,
                                                        uint16_t id) = 0;

  // The expression of the RULE with this id among the controls of the site's page: the bytes from its first
  // expression opcode to the end of its forms package. kNotFound when there is none.
  virtual base::Result<base::Bytes> RuleExpression(const ExpressionSite& site, uint8_t rule_id) = 0;

  // The text of a string of the formset in the user's language; kNotFound when the id names no text.
  virtual base::Result<base::Text> StringText(uefi::HiiHandle formset, uint16_t id) = 0;
  // Gives string `id` of the formset this text in every language, or with id 0 adds a new string; returns the id.
  virtual base::Result<uint16_t> SetString(uefi::HiiHandle formset, uint16_t id, base::Ucs2View text) = 0;

  // The collation protocol's StrLwr / StrUpr and MetaiMatch; kUnsupported without one.
  virtual base::Status ChangeCase(LetterCase to, base::Text& text) = 0;
  virtual base::Result<bool> MetaiMatch(base::Ucs2View string, base::Ucs2View pattern) = 0;

  // Storage expressions: `width` bytes (1 to 8) at `offset` of the variable that the formset's varstore id names,
  // read from or written to the current-value cache. kNotFound when the varstore names no engine variable.
  virtual base::Result<uint64_t> ReadStorage(const ExpressionSite& site, uint16_t varstore_id, uint16_t offset,
                                             uint8_t width) = 0;
  virtual base::Status WriteStorage(const ExpressionSite& site, uint16_t varstore_id, uint16_t offset, uint8_t width,
                                    uint64_t value) = 0;
};

}  // namespace engine
