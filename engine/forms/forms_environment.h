// The expression evaluator's view of the engine: question values found by id over the live tables and read from
// the current-value cache, rules among a page's controls, and storage by varstore id. Texts, case and pattern
// matching come from the engine's HII strings through a small interface of their own.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "engine/forms/expression_environment.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/hii_value.h"

namespace engine {

// Where question values live: the current-value cache, by variable index, offset and width.
class QuestionStore {
 public:
  virtual ~QuestionStore() = default;
  virtual base::Status Read(uint32_t variable, uint32_t offset, uint32_t width, uint8_t* out) = 0;
  virtual base::Status Write(uint32_t variable, uint32_t offset, uint32_t width, const uint8_t* value) = 0;
};

// The text services of expressions.
class TextServices {
 public:
  virtual ~TextServices() = default;
  virtual base::Result<base::Text> StringText(uefi::HiiHandle formset, uint16_t id) = 0;
  virtual base::Result<uint16_t> SetString(uefi::HiiHandle formset, uint16_t id, base::Ucs2View text) = 0;
  virtual base::Status ChangeCase(LetterCase to, base::Text& text) = 0;
  virtual base::Result<bool> MetaiMatch(base::Ucs2View string, base::Ucs2View pattern) = 0;
  // The driver device path of a formset as text, for questions and pages named by device path.
  virtual base::Result<base::Text> DevicePathText(uefi::HiiHandle formset) = 0;
};

class FormsEnvironment final : public ExpressionEnvironment {
 public:
  FormsEnvironment(FormTables& tables, QuestionStore& store, TextServices& text)
      : tables_(tables), store_(store), text_(text) {}

  base::Result<QuestionReading> QuestionValue(const ExpressionSite& site, uint16_t id) override;
  base::Result<QuestionReading> QuestionValueAt(const ExpressionSite& site, const QuestionPlace& place,
                                                uint16_t id) override;
  base::Result<base::Bytes> RuleExpression(const ExpressionSite& site, uint8_t rule_id) override;
  base::Result<base::Text> StringText(uefi::HiiHandle formset, uint16_t id) override {
    return text_.StringText(formset, id);
  }
  base::Result<uint16_t> SetString(uefi::HiiHandle formset, uint16_t id, base::Ucs2View text) override {
    return text_.SetString(formset, id, text);
  }
  base::Status ChangeCase(LetterCase to, base::Text& text) override { return text_.ChangeCase(to, text); }
  base::Result<bool> MetaiMatch(base::Ucs2View string, base::Ucs2View pattern) override {
    return text_.MetaiMatch(string, pattern);
  }
  base::Result<uint64_t> ReadStorage(const ExpressionSite& site, uint16_t varstore_id, uint16_t offset,
                                     uint8_t width) override;
  base::Status WriteStorage(const ExpressionSite& site, uint16_t varstore_id, uint16_t offset, uint8_t width,
                            uint64_t value) override;

  // Writes the value's first bytes (the question's width, at most 8) at the question's place; kNotFound for a page
  // without forms, success without effect when no control has the id.
  base::Status SetQuestionValue(uint32_t page, uint16_t id, const HiiValue& value);

  // The control that a lookup of `id` from `page` finds: on the page (a check's own control while that check is
  // evaluated), else on any page of the same formset. Null when none has it.
  const FormControl* FindQuestion(uint32_t page, uint16_t id, const uint8_t* check) const;

 private:
  base::Result<QuestionReading> ReadQuestion(uint32_t page, uint16_t id, const uint8_t* check);
  std::optional<uint32_t> VariableOf(uefi::HiiHandle formset, uint16_t varstore_id) const;

  FormTables& tables_;
  QuestionStore& store_;
  TextServices& text_;
};

}  // namespace engine
