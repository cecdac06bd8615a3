// The dialogs of a visit to the graphical setup, on the visit's own display, pages and engine: what they show and
// return to comes from the setup pages, what they save and discard goes to the engine, and for as long as they
// live the POST services' message box, pop-up menu and progress box are theirs.
#pragma once

#include <memory>
#include <optional>

#include "setup/frontend/dialog_session.h"

namespace setup {

class SetupSession;

class SetupDialogs {
 public:
  explicit SetupDialogs(SetupSession& session);
  ~SetupDialogs();
  SetupDialogs(const SetupDialogs&) = delete;
  SetupDialogs& operator=(const SetupDialogs&) = delete;

  // Builds the dialogs that live for the visit and takes the POST services' members over.
  void Start();
  DialogSession& dialogs() { return dialogs_; }

 private:
  class Host;
  class Actions;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Actions> actions_;
  DialogSession dialogs_;
  std::optional<PostServicesLoan> loan_;
};

}  // namespace setup
