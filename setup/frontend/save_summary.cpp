#include "setup/frontend/save_summary.h"

#include "setup/frontend/dialog_session.h"

namespace setup {

SaveSummary::~SaveSummary() {
  ReleaseDialogTree(summary_.root);
  summary_ = {};
}

// The summary page is not built yet: F10 shows nothing.
void SaveSummary::Show() {}

}  // namespace setup
