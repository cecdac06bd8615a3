// How the question callbacks reach the rest of the engine and the graphical setup: the page walk submits and
// reloads pages and keeps the visited list, and the run-time updates finish a removal. A part that this build does
// not contain does nothing when asked: no front end to ask a question, and no password encoding (passwords are
// stored as typed). Leaving the shown form goes to the front end when there is one.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/setup_front_end.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/question_callbacks.h"

namespace engine {

class CallbackLinks final : public CallbackNeighbours {
 public:
  explicit CallbackLinks(Engine& engine) : engine_(engine) {}

  void AskResetWithoutSaving() override {}
  void AskSaveAndExit() override {}
  void AskExitWithoutSaving() override {}
  void LeaveCurrentForm() override {
    if (SetupFrontEnd* front_end = engine_.front_end()) (void)front_end->LeaveCurrentForm();
  }
  void SubmitPageValues(uint32_t page) override { (void)engine_.forms().walk().SubmitPageValues(page); }
  void ReloadPageValues(uint32_t page) override { (void)engine_.forms().walk().ReloadPageValues(page); }
  void ClearVisitedPages() override { engine_.forms().walk().ClearVisitedPages(); }
  void DropRemovedPages() override { (void)engine_.forms().updates().DropRemovedPages(); }
  bool IsEncodedPasswordStore(const FormControl& control) override {
    return engine_.forms().walk().IsEncodedPasswordStore(control);
  }
  void EncodePassword(base::MutableBytes) override {}

 private:
  Engine& engine_;
};

}  // namespace engine
