#include "engine/text_frontend/live_forms.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "engine/forms/question_callbacks.h"
#include "engine/passwords/passwords.h"
#include "engine/variables/save_actions.h"
#include "engine/variables/variable_cache.h"

namespace engine {

base::Result<base::Text> LiveFormsServices::String(uint64_t hii_handle, uint16_t id) {
  const uefi::HiiHandle handle = hii_handle == 0 ? engine_.hii_handle() : HandleOf(hii_handle);
  return engine_.strings().GetHiiString(handle, id);
}

bool LiveFormsServices::IsSuppressed(base::Bytes condition) {
  base::Result<Evaluation> result = engine_.forms().evaluator().EvaluateIfrExpression(ExpressionSite{}, condition);
  return result.ok() && result->result.value[0] != 0;
}

ConditionCode LiveFormsServices::Condition(const FormControl& control) {
  // The template row of a list (boot options, formsets, boot entries) stands for the entries; it is no row itself.
  if (engine_.forms().walk().GetConditionValue(control) == 0xFFFF) return ConditionCode::kSuppressed;
  return engine_.forms().conditions().EvaluateConditions(control);
}

base::Status LiveFormsServices::ReadVariable(uint32_t index, uint32_t offset, uint32_t width, uint8_t* out) {
  return engine_.variables().ReadCachedValue(index, offset, width, out, Defaults::kCurrent);
}

base::Status LiveFormsServices::WriteVariable(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value) {
  return engine_.variables().SetCachedValue(index, offset, width, value);
}

base::Result<uefi::Time> LiveFormsServices::ReadDateTime(const FormControl& control) {
  return engine_.forms().walk().GetDateTimeQuestionValue(control);
}

base::Status LiveFormsServices::WriteDateTime(const FormControl& control, const uefi::Time& time) {
  return engine_.forms().walk().SetDateTimeQuestionValue(control, time);
}

base::Status LiveFormsServices::QuestionChanged(const FormControl&, uint32_t index) {
  return engine_.questions().CallQuestionCallback(index, CallbackAction::kChanging);
}

base::Status LiveFormsServices::RunAction(const FormControl& control, uint32_t index) {
  const base::Status routed = engine_.forms().walk().RouteActionConfig(&control);
  if ((control.record().flags & control_flag::kCallback) == 0) return routed;
  return engine_.questions().CallQuestionCallback(index, CallbackAction::kChanging);
}

base::Result<base::Buffer> LiveFormsServices::EncodePassword(const FormControl& control, base::Buffer plain) {
  if (!engine_.forms().walk().IsEncodedPasswordStore(control)) return plain;
  // The text as typed, up to its terminator, encoded the way the store keeps it.
  base::Buffer text = TRY(base::Buffer::Allocate(plain.size() + sizeof(char16_t)));
  std::copy_n(plain.data(), plain.size(), text.data());
  plain.Wipe();
  base::Result<base::Buffer> encoded =
      ::engine::EncodePassword(engine_, reinterpret_cast<const char16_t*>(text.data()), plain.size());
  text.Wipe();
  return encoded;
}

base::Status LiveFormsServices::SaveValues() {
  const base::Status saved = engine_.saves().SaveChanges();
  if (saved == base::kSuccess) engine_.saves().values_saved = true;
  return saved;
}

base::Status LiveFormsServices::DiscardValues() { return engine_.saves().ReloadSavedValues(false); }

LiveForms::LiveForms(Engine& engine) : services_(engine), forms_(engine.tables().live(), services_) {}

}  // namespace engine
