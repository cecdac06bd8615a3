// The engine behind the text-mode setup screen: its live form tables, strings, conditions, value caches, the clock
// and the question callbacks, the saves and the discards. Nothing starts the text-mode screen on its own; whoever
// runs it builds one of these over the engine and hands its forms to the application.
#pragma once

#include "engine/text_frontend/text_frontend.h"

namespace engine {

class Engine;

class LiveFormsServices final : public TablesServices {
 public:
  explicit LiveFormsServices(Engine& engine) : engine_(engine) {}
  base::Result<base::Text> String(uint64_t hii_handle, uint16_t id) override;
  bool IsSuppressed(base::Bytes condition) override;
  ConditionCode Condition(const FormControl& control) override;
  base::Status ReadVariable(uint32_t index, uint32_t offset, uint32_t width, uint8_t* out) override;
  base::Status WriteVariable(uint32_t index, uint32_t offset, uint32_t width, const uint8_t* value) override;
  base::Result<uefi::Time> ReadDateTime(const FormControl& control) override;
  base::Status WriteDateTime(const FormControl& control, const uefi::Time& time) override;
  base::Status QuestionChanged(const FormControl& control, uint32_t index) override;
  base::Status RunAction(const FormControl& control, uint32_t index) override;
  base::Result<base::Buffer> EncodePassword(const FormControl& control, base::Buffer plain) override;
  base::Status SaveValues() override;
  base::Status DiscardValues() override;

 private:
  Engine& engine_;
};

// The forms of the engine's live tables, as the text-mode application reads them.
class LiveForms {
 public:
  explicit LiveForms(Engine& engine);
  FrontEndForms& forms() { return forms_; }

 private:
  LiveFormsServices services_;
  TablesForms forms_;
};

}  // namespace engine
