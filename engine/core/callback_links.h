// How the question callbacks reach the rest of the engine and the graphical setup: the page walk submits and
// reloads pages and keeps the visited list, and the run-time updates finish a removal. A driver's request to reset,
// to save and leave or to leave setup is the front end's exit question of the same name, asked as if its row had
// been chosen; without a front end nothing is asked. Passwords are not encoded here (they are stored as typed).
// Leaving the shown form goes to the front end when there is one.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/setup_front_end.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/question_callbacks.h"

namespace engine {

class CallbackLinks final : public CallbackNeighbours {
 public:
  explicit CallbackLinks(Engine& engine) : engine_(engine) {}

  void AskResetWithoutSaving() override { Ask(kResetWithoutSaving); }
  void AskSaveAndExit() override { Ask(kSaveAndExit); }
  void AskExitWithoutSaving() override { Ask(kExitWithoutSaving); }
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
  // The front end's exit actions that the requests name.
  static constexpr uint16_t kSaveAndExit = 1;
  static constexpr uint16_t kExitWithoutSaving = 2;
  static constexpr uint16_t kResetWithoutSaving = 10;

  void Ask(uint16_t exit_action) {
    if (SetupFrontEnd* front_end = engine_.front_end()) (void)front_end->RunExitAction(exit_action);
  }

  Engine& engine_;
};

}  // namespace engine
