// The graphical setup as the engine sees it: the engine enters setup through this interface, and the layer that
// owns the pages (setup/, wired by driver/) supplies it. Without one the engine loads the forms and reports them,
// but shows nothing.
#pragma once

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
};

}  // namespace engine
