// Services over the live tables for reading, writing and refreshing question values: controls by page, the page
// walks that write a page's edits to their variables or take them back (following submenu links once each), value
// sizes, date and time questions in the clock or a variable, a question re-read from its store, the probes of what a
// SUPPRESS_IF or GRAY_OUT_IF compares, defaults by default id, and HII string and hex-text helpers.
#pragma once

#include <cstdint>
#include <optional>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/list.h"
#include "base/result.h"
#include "base/ucs2.h"
#include "engine/forms/form_tables.h"
#include "uefi/types.h"

namespace engine {

class Engine;

// The one build-time row of passwords whose storage is encoded; all zero as delivered.
struct EncodedPasswordRow {
  uefi::Guid formset{};
  uint32_t question_id = 0;
  uint8_t encoded = 0;
};

// What a condition compares, as the option-list builders ask for it.
struct ConditionProbe {
  const uint8_t* opcode = nullptr;  // the EQ_ID_VAL or EQ_ID_VAL_LIST
  uint32_t variable_index = 0;
  uint32_t guid_record = 0;  // the setup data's GUID-list record of the variable's GUID
};

class PageWalk {
 public:
  static constexpr uint16_t kNoConditionValue = 0xFFFE;

  explicit PageWalk(Engine& engine) : engine_(engine) {}

  // Controls by page.
  base::Result<FormControl*> GetPageControl(uint32_t page, uint32_t position);
  base::Result<uint32_t> GetPageControlCount(uint32_t page);
  base::Result<uint32_t> FindControlByQuestionId(uint32_t page, uint16_t question_id);

  // The pages a walk has entered, so that submenu cycles end.
  bool IsPageVisited(uint32_t page) const;
  void MarkPageVisited(uint32_t page);
  void ClearVisitedPages() { visited_.Truncate(0); }

  // The page's current values, and those of the pages its submenu links lead to, into their variables (Submit) or
  // back from them (Reload). Returns the last status.
  base::Status SubmitPageValues(uint32_t page);
  base::Status ReloadPageValues(uint32_t page);

  // Question values.
  uint32_t GetQuestionValueSize(const FormControl& control) const;
  bool IsEncodedPasswordStore(const FormControl& control) const;
  base::Result<uefi::Time> GetDateTimeQuestionValue(const FormControl& control);
  base::Status SetDateTimeQuestionValue(const FormControl& control, const uefi::Time& time);
  base::Status RefreshControlFromStore(uint32_t control_index);
  // Copies the control's condition start to its question opcode, with room for `extra` 28-byte entries and 40
  // bytes more behind it, and points the control at the copy; returns the copy's question address.
  base::Result<uint8_t*> CloneControlOpcodes(uint32_t extra, FormControl& control);
  base::Status NotifyQuestionChanged(uefi::HiiHandle formset, uint16_t question_id, uint64_t value);
  base::Status RouteActionConfig(const FormControl* control);

  // Condition probes.
  uint32_t FindConditionVarIndex(const FormControl& control) const;
  std::optional<ConditionProbe> FindConditionOpcode(const FormControl& control, uint32_t variable_index) const;
  uint16_t GetConditionValue(const FormControl& control) const;
  // The same, and the GUID-list record of the compared variable: a template control of a list of entries compares
  // 0xFFFF with a variable whose record names the list's kind. No record: kind 0.
  uint16_t GetConditionValue(const FormControl& control, SpecialVariableRecord& special) const;

  // Defaults of one default id for every control of the control's page.
  base::Status LoadPageDefaultsById(const FormControl& control, uint16_t default_id);

  // HII strings.
  uint64_t GetStringColumns(uefi::HiiHandle formset, uint16_t id);
  uint64_t GetMultiLineColumns(base::Ucs2View text);
  uint16_t SetStringInAllLanguages(uefi::HiiHandle formset, uint16_t id, const char16_t* text);
  void ClearStringInAllLanguages(uefi::HiiHandle formset, uint16_t id);

  EncodedPasswordRow encoded_password_row;

 private:
  base::Status WalkPage(uint32_t page, bool submit);
  base::Status WriteStored(uint32_t index, base::Bytes data);
  uint32_t StoredWidth(const FormControl& control) const;
  std::optional<uint32_t> ConditionVarIndexFrom(const FormControl& control, size_t condition_offset) const;

  Engine& engine_;
  base::List<uint32_t> visited_;
};

// Hex text into a buffer, the last digit in the low nibble of byte 0; a buffer that is too small is replaced by
// one of the needed size.
base::Status HexStringToBufferAlloc(base::Buffer& buffer, base::Ucs2View text);
// Up to 8 bytes as HexStringToBufferAlloc (and success whatever happened); larger values four digits per 16-bit
// unit, in a buffer of at least `minimum` bytes.
base::Status HexStringToBufferMin(base::Buffer& buffer, base::Ucs2View text, size_t minimum);

}  // namespace engine
