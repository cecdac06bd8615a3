// The page on which a PASSWORD question of the forms is changed: the current password (when one is set), the new
// one twice, "Ok" and "Cancel". The typed texts live only in the dialog and are wiped after every "Ok" and
// "Cancel"; whether a password is set is asked afresh at every check, so that the current one is never skipped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"

namespace setup {

class DialogSession;

// What a check of the three fields found.
enum class PasswordCheck : uint8_t {
  kNothing = 0,
  kStored = 1,
  kClearRequest = 2,
  kInvalid = 3,
  kWrongCurrent = 4,
  kNotStored = 5,  // the rules held, but the store refused the password
};

class PasswordDialog {
 public:
  explicit PasswordDialog(DialogSession& session) : session_(session) {}
  ~PasswordDialog();
  PasswordDialog(const PasswordDialog&) = delete;
  PasswordDialog& operator=(const PasswordDialog&) = delete;

  PageItemNode* root() const { return tree_.root; }
  // Builds the page afresh, binds it to the control and shows it.
  void Open(const ItemRecord& control);
  // A character typed into one of the fields (the field's record), or Backspace.
  void Key(const ItemRecord& field, char16_t c, uint32_t action);
  // The same for the field that has the focus; Backspace arrives as its character.
  void KeyInFocusedField(char16_t c);
  PasswordCheck Check();
  void OnOk();
  void OnCancel();
  // Clears the password of the bound control; false when it could not be cleared (and the dialog has said so).
  bool ClearBoundPassword();
  // Binds the page again to the same control and shows it.
  void Reopen();

  // The typed texts, for the tests' eyes.
  const std::u16string& typed(int field) const { return texts_[field]; }

 private:
  void Bind(const ItemRecord& control);
  void Wipe();
  void Back();
  int FieldOf(const ItemRecord& record) const;

  DialogSession& session_;
  PageTree tree_;
  std::unique_ptr<ItemRecord> bound_;
  std::array<std::u16string, 3> texts_;
};

uint64_t OnPasswordOk(uint64_t record, uint64_t detail);
uint64_t OnPasswordCancel(uint64_t record, uint64_t detail);

}  // namespace setup
