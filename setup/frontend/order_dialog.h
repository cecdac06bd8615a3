// The page on which the entries of an ordered list are put in order: the question's prompt as its title, the
// entries one per line, a "+" and a "-" button, "Ok" and "Cancel". Plus (the key or the button) moves the current
// entry one place towards the top and minus one place towards the bottom; a click makes an entry the current one.
// Enter or "Ok" hands the new order to whoever opened the page; "Cancel" and Escape change nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"

namespace gui {
class ListBox;
}

namespace setup {

class DialogSession;

class OrderDialog {
 public:
  // The new order: for each place, the index of the entry that was given at that place.
  using Done = std::function<void(std::span<const uint16_t> order)>;

  explicit OrderDialog(DialogSession& session) : session_(session) {}
  ~OrderDialog();
  OrderDialog(const OrderDialog&) = delete;
  OrderDialog& operator=(const OrderDialog&) = delete;

  // Builds the page afresh over the page that dialogs return to and shows it with the first entry current.
  void Open(std::u16string_view title, std::vector<std::u16string> entries, Done done);
  // The buttons: the current entry one place up or down.
  void Move(bool toward_top);
  void OnOk();
  void OnCancel();

  PageItemNode* root() const { return tree_.root; }
  // The order shown now; empty while the page is not shown.
  std::vector<uint16_t> order() const;

 private:
  gui::ListBox* List() const;
  void Back();

  DialogSession& session_;
  PageTree tree_;
  ListPayload entries_;
  StringSlot title_;
  Done done_;
};

uint64_t OnOrderOk(uint64_t record, uint64_t detail);
uint64_t OnOrderCancel(uint64_t record, uint64_t detail);
uint64_t OnOrderUp(uint64_t record, uint64_t detail);
uint64_t OnOrderDown(uint64_t record, uint64_t detail);

}  // namespace setup
