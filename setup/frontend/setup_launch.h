// The road from the engine's entry into setup to a running GUI and back: the screen mode, the pointer device, one
// visit's session (the toolkit's singletons, fonts, pages and main loop), the teardown and the reset when one was
// asked for. Leaving without a reset returns to the engine's boot phase.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "engine/core/setup_front_end.h"
#include "uefi/graphics_output.h"

namespace setup {

// The graphical setup that the driver hands the engine. It keeps nothing from one visit to the next.
class GraphicalSetup final : public engine::SetupFrontEnd {
 public:
  base::Status RunGraphicalSetup(engine::Engine& engine) override;
  bool RunExitAction(uint16_t id) override;
  // Goes to the visit that runs now; kUnsupported between visits.
  base::Status LeaveCurrentForm() override;
  void RebindFormPages() override;
  uint64_t visits() const { return visits_; }

 private:
  uint64_t visits_ = 0;
};

// Sets the first mode 1024 pixels wide (any height), asking the modes in turn and stopping at the first query that
// fails; the current mode stays when none is.
void SelectGopMode(uefi::GraphicsOutput& gop);

// The end of a visit that brought the engine's side of setup up: every question with a callback is told its form
// closes, and the engine releases its caches and clears the text console, so that the next visit starts afresh.
void SetupEngineUnload(engine::Engine& engine);

// Hook 0xFFFF001E, then the reset: through port 0xCF9 when its bit 3 reads set, else the firmware's cold reset.
// Returns only where the firmware lets a reset return (the fake firmware records it).
void ResetAfterSetup(engine::Engine& engine);

}  // namespace setup
