// The page on which a PASSWORD question of the forms is changed: the current password (when one is set), the new
// one twice, "Ok" and "Cancel". The typed texts live only in the fields' buffers and the check's copies, and are
// wiped after every "Ok" and "Cancel".
#pragma once

#include <cstdint>

#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"

namespace setup {

class DialogSession;

class PasswordDialog {
 public:
  explicit PasswordDialog(DialogSession& session) : session_(session) {}
  ~PasswordDialog();
  PasswordDialog(const PasswordDialog&) = delete;
  PasswordDialog& operator=(const PasswordDialog&) = delete;

  PageItemNode* root() const { return tree_.root; }

  // Clears the password of the control that the dialog is bound to; false when it could not be cleared (and the
  // dialog has said so).
  bool ClearBoundPassword();
  // Binds the dialog again to the same control and shows it.
  void Reopen();

 private:
  [[maybe_unused]] DialogSession& session_;
  PageTree tree_;
};

}  // namespace setup
