// How the question callbacks reach the rest of the engine and the graphical setup. A part that this build does not
// contain does nothing when asked: no front end to ask or leave a form, no page walk to submit or reload a page, no
// run-time updates pending, and no password encoding (passwords are stored as typed).
#pragma once

#include "engine/forms/question_callbacks.h"

namespace engine {

class CallbackLinks final : public CallbackNeighbours {
 public:
  void AskResetWithoutSaving() override {}
  void AskSaveAndExit() override {}
  void AskExitWithoutSaving() override {}
  void LeaveCurrentForm() override {}
  void SubmitPageValues(uint32_t) override {}
  void ReloadPageValues(uint32_t) override {}
  void ClearVisitedPages() override {}
  void DropRemovedPages() override {}
  bool IsEncodedPasswordStore(const FormControl&) override { return false; }
  void EncodePassword(base::MutableBytes) override {}
};

}  // namespace engine
