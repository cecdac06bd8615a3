// The list of the settings changed since setup was entered, shown before they are saved and left with a reset,
// and the change log: every summary that found changes adds a time-stamped block, which the save writes to the
// variable BiosEventLog; the "Last modified" page lists what the last save stored.
#pragma once

#include <cstdint>

#include "setup/frontend/dialog_host.h"
#include "setup/frontend/page_rows.h"

namespace setup {

class DialogSession;

class SaveSummary {
 public:
  explicit SaveSummary(DialogSession& session) : session_(session) {}
  ~SaveSummary();
  SaveSummary(const SaveSummary&) = delete;
  SaveSummary& operator=(const SaveSummary&) = delete;

  PageItemNode* root() const { return summary_.root; }
  // Builds the summary afresh and shows it with the focus on "Ok".
  void Show();

 private:
  [[maybe_unused]] DialogSession& session_;
  PageTree summary_;
};

}  // namespace setup
