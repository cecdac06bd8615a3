// The graphical setup as the engine sees it: the engine enters setup through this interface, and the layer that
// owns the pages (setup/, wired by driver/) supplies it. Without one the engine loads the forms and reports them,
// but shows nothing.
#pragma once

#include <cstdint>

#include "base/result.h"

namespace engine {

class Engine;

class SetupFrontEnd {
 public:
  virtual ~SetupFrontEnd() = default;
  // One visit to the graphical setup, from the screen mode to the teardown; a reset asked for on the way happens
  // inside and does not return. kNotFound when there is no screen or no pointer device: nothing was shown and
  // the boot phase goes on as if setup had been left.
  virtual base::Status RunGraphicalSetup(Engine& engine) = 0;
  // The exit action of the graphical setup whose id is `id` (save and exit, load defaults, ...), run while a visit
  // is shown; false when none has that id or no visit runs.
  virtual bool RunExitAction(uint16_t id) {
    (void)id;
    return false;
  }
  // A question callback asked to leave its form (submit-and-exit or discard-and-exit): the front end goes back to
  // the form's parent or asks whether to leave setup. kUnsupported when no form is shown that could be left.
  virtual base::Status LeaveCurrentForm() { return base::kUnsupported; }
  // The forms changed while setup is shown (a formset added, re-parsed or removed at run time): the rows shown
  // are pointed at the controls of the tables as they are now.
  virtual void RebindFormPages() {}
};

}  // namespace engine
