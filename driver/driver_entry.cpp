// The driver's own entry: brings the engine up with this build's hook table. The engine then lives for the rest of
// the boot; firmware never runs the image's destructors.
#include "base/result.h"
#include "driver/hook_table.h"
#include "engine/core/engine.h"
#include "uefi/system_table.h"

namespace {
engine::Engine* running_engine = nullptr;
}  // namespace

base::Status DriverEntry(uefi::Handle image, uefi::SystemTable*) {
  base::Result<std::unique_ptr<engine::Engine>> started = engine::Engine::Start(driver::BuildHookTable(), image);
  if (!started.ok()) return started.status();
  running_engine = std::move(*started).release();
  return base::kSuccess;
}
