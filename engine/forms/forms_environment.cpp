#include "engine/forms/forms_environment.h"

#include <cstring>

#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"
#include "engine/forms/question_fields.h"

namespace engine {

using base::ByteReader;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uint32_t kMaxValueWidth = 8;

bool IsCheckKind(EngineKind kind) { return kind == EngineKind::kInconsistentIf || kind == EngineKind::kNoSubmitIf; }

uint64_t AddressOf(const uint8_t* at) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(at)); }

// Whether the scope of the opcode at the start of `code` holds a THIS.
bool ScopeHoldsThis(Bytes code) {
  ByteReader in(code);
  Result<IfrOpcode> first = ReadIfrOpcode(in);
  if (!first.ok() || !first->opens_scope) return false;
  for (size_t depth = 1; depth > 0;) {
    Result<IfrOpcode> op = ReadIfrOpcode(in);
    if (!op.ok()) return false;
    if (op->code == ifr::kThis) return true;
    if (op->code == ifr::kEnd) {
      --depth;
    } else if (op->opens_scope) {
      ++depth;
    }
  }
  return false;
}

}  // namespace

const FormControl* FormsEnvironment::FindQuestion(uint32_t page_index, uint16_t id, const uint8_t* check) const {
  auto page = tables_.GetPage(page_index);
  if (!page.ok()) return nullptr;
  const uint64_t handle = (*page)->record().hii_handle;
  for (uint32_t c = 0; c < (*page)->control_count(); ++c) {
    const uint32_t index = (*page)->control_index(c);
    if (index >= tables_.control_count()) continue;
    const FormControl& control = tables_.control_at(index);
    const SetupControl& r = control.record();
    if (r.question_id != id) continue;
    if (check != nullptr ? r.condition == AddressOf(check) : !IsCheckKind(r.kind)) return &control;
  }
  for (uint32_t p = 0; p < tables_.page_count(); ++p) {
    const FormPage& other = **tables_.GetPage(p);
    if (other.record().hii_handle != handle) continue;
    for (uint32_t c = 0; c < other.control_count(); ++c) {
      const std::optional<uint16_t> known = other.known_question_id(c);
      if (known && *known != id) continue;
      const uint32_t index = other.control_index(c);
      if (index < tables_.control_count() && tables_.control_at(index).record().question_id == id) {
        return &tables_.control_at(index);
      }
    }
  }
  return nullptr;
}

Result<QuestionReading> FormsEnvironment::ReadQuestion(uint32_t page_index, uint16_t id, const uint8_t* check) {
  const SetupPage* page = TRY(tables_.GetPageRecord(page_index));
  if (page->hii_handle == 0 || page->hii_handle == kRemovedPageHandle) return base::kNotFound;
  QuestionReading reading;
  const FormControl* control = FindQuestion(page_index, id, check);
  if (control == nullptr) return reading;  // a question id that no control has reads as 0

  if (IsCheckKind(control->record().kind)) {
    // THIS inside a check stands for the question that the check belongs to: the nearest one before it.
    if (!ScopeHoldsThis(control->condition_code())) return base::kUnsupported;
    const FormPage& holder = **tables_.GetPage(page_index);
    const FormControl* question = nullptr;
    for (uint32_t c = 0; c < holder.control_count(); ++c) {
      const uint32_t index = holder.control_index(c);
      if (index >= tables_.control_count()) continue;
      const FormControl& candidate = tables_.control_at(index);
      if (&candidate == control) break;
      if (!IsCheckKind(candidate.record().kind)) question = &candidate;
    }
    if (question == nullptr) return base::kUnsupported;
    const Bytes op = question->question_opcode();
    if (!op.empty() && op[0] == ifr::kString) {
      const uint32_t width = GetQuestionWidth(op);
      if (width == 0) return base::kNotStarted;
      base::Buffer stored = TRY(base::Buffer::Allocate(width));
      TRY(store_.Read(question->record().variable_index, GetQuestionOffset(op, tables_, question->record().hii_handle),
                      width, stored.data()));
      base::Text text = TRY(base::Text::WithLength(width / 2));
      std::memcpy(text.data(), stored.data(), (width / 2) * 2);
      text.TrimAtTerminator();
      if (text.empty()) return base::kNotStarted;
      reading.text = std::move(text);
      return reading;
    }
    if (question->record().question_id == id) return reading;
    return ReadQuestion(page_index, question->record().question_id, nullptr);
  }

  const Bytes op = control->question_opcode();
  if (op.empty()) return reading;
  uint32_t width = GetQuestionWidth(op);
  if (width > kMaxValueWidth) width = kMaxValueWidth;
  if (width == 0) return reading;
  uint64_t bits = 0;
  const uint32_t offset = GetQuestionOffset(op, tables_, control->record().hii_handle);
  if (store_.Read(control->record().variable_index, offset, width, reinterpret_cast<uint8_t*>(&bits)).ok()) {
    reading.value = HiiValue::Uint64(bits);
  }
  return reading;
}

Result<QuestionReading> FormsEnvironment::QuestionValue(const ExpressionSite& site, uint16_t id) {
  return ReadQuestion(site.page_index, id, site.check);
}

Result<QuestionReading> FormsEnvironment::QuestionValueAt(const ExpressionSite& site, const QuestionPlace& place,
                                                          uint16_t id) {
  std::optional<uint32_t> page;
  if (place.formset) {
    for (uint32_t p = 0; p < tables_.page_count() && !page; ++p) {
      const SetupPage& record = **tables_.GetPageRecord(p);
      const PageIdInfo* identity = tables_.PageIdentity(p);
      if (record.hii_handle != 0 && identity != nullptr && identity->formset == *place.formset) page = p;
    }
  } else if (place.device_path_string != 0) {
    Result<base::Text> wanted = text_.StringText(site.formset, place.device_path_string);
    for (uint32_t p = 0; wanted.ok() && p < tables_.page_count(); ++p) {
      const SetupPage& record = **tables_.GetPageRecord(p);
      if (record.hii_handle == 0 || record.parent_index != 0 || record.hii_handle == kRemovedPageHandle) continue;
      Result<base::Text> path = text_.DevicePathText(HandleOf(record.hii_handle));
      if (!path.ok() || path->view() != wanted->view()) continue;
      if (page) return base::kInvalidParameter;  // several drivers answer to the path
      page = p;
    }
  }
  return ReadQuestion(page.value_or(site.page_index), id, nullptr);
}

Result<Bytes> FormsEnvironment::RuleExpression(const ExpressionSite& site, uint8_t rule_id) {
  const FormPage* page = TRY(tables_.GetPage(site.page_index));
  for (uint32_t c = 0; c < page->control_count(); ++c) {
    const uint32_t index = page->control_index(c);
    if (index >= tables_.control_count()) continue;
    const FormControl& control = tables_.control_at(index);
    if (control.record().kind == EngineKind::kRule && control.record().question_id == rule_id) {
      const Bytes code = control.condition_code();
      if (!code.empty()) return code;
    }
  }
  return base::kNotFound;
}

std::optional<uint32_t> FormsEnvironment::VariableOf(uefi::HiiHandle formset, uint16_t varstore_id) const {
  for (uint32_t i = 0; i < tables_.variable_count(); ++i) {
    const SetupVariable& v = tables_.variable(i);
    if (v.hii_handle == HandleValue(formset) && v.varstore_id == varstore_id) return i;
  }
  return std::nullopt;
}

Result<uint64_t> FormsEnvironment::ReadStorage(const ExpressionSite& site, uint16_t varstore_id, uint16_t offset,
                                               uint8_t width) {
  const std::optional<uint32_t> variable = VariableOf(site.formset, varstore_id);
  if (!variable || width == 0 || width > kMaxValueWidth) return base::kNotFound;
  uint64_t bits = 0;
  TRY(store_.Read(*variable, offset, width, reinterpret_cast<uint8_t*>(&bits)));
  return bits;
}

Status FormsEnvironment::WriteStorage(const ExpressionSite& site, uint16_t varstore_id, uint16_t offset, uint8_t width,
                                      uint64_t value) {
  const std::optional<uint32_t> variable = VariableOf(site.formset, varstore_id);
  if (!variable || width == 0 || width > kMaxValueWidth) return base::kNotFound;
  return store_.Write(*variable, offset, width, reinterpret_cast<const uint8_t*>(&value));
}

Status FormsEnvironment::SetQuestionValue(uint32_t page_index, uint16_t id, const HiiValue& value) {
  const SetupPage* page = TRY(tables_.GetPageRecord(page_index));
  if (page->hii_handle == 0) return base::kNotFound;
  const FormControl* control = FindQuestion(page_index, id, nullptr);
  if (control == nullptr) return base::kSuccess;
  const Bytes op = control->question_opcode();
  if (op.empty()) return base::kSuccess;
  uint32_t width = GetQuestionWidth(op);
  if (width > kMaxValueWidth) width = kMaxValueWidth;
  if (width == 0) return base::kSuccess;
  return store_.Write(control->record().variable_index, GetQuestionOffset(op, tables_, control->record().hii_handle),
                      width, value.value);
}

}  // namespace engine
