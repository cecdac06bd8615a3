#include "setup/frontend/password_dialog.h"

#include "setup/frontend/dialog_session.h"

namespace setup {

PasswordDialog::~PasswordDialog() {
  ReleaseDialogTree(tree_.root);
  tree_ = {};
}

// The password page is not built yet: no control is ever bound, so the questions that lead here are never asked.
bool PasswordDialog::ClearBoundPassword() { return false; }
void PasswordDialog::Reopen() {}

}  // namespace setup
