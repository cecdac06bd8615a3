// The driver's own entry: brings the engine up with this build's hook table. The engine then lives for the rest of
// the boot; firmware never runs the image's destructors.
#include <new>

#include "base/result.h"
#include "driver/hook_table.h"
#include "engine/core/engine.h"
#include "net/update_client.h"
#include "protocols/board_hardware.h"
#include "setup/frontend/setup_launch.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/system_table.h"

namespace {
engine::Engine* running_engine = nullptr;
setup::GraphicalSetup graphical_setup;
uefi::Handle update_client_handle = nullptr;

// The chipset registers and processor identity that the board answers in place of the machine.
void UseBoardHardware() {
  base::Result<protocols::BoardHardwareProtocol*> board = uefi::LocateProtocol<protocols::BoardHardwareProtocol>();
  if (!board.ok()) return;
  auto* forwarder = new (std::nothrow) protocols::BoardHardwareForwarder(**board, uefi::Hardware());
  if (forwarder != nullptr) uefi::SetHardware(forwarder);
}
}  // namespace

base::Status DriverEntry(uefi::Handle image, uefi::SystemTable*) {
  UseBoardHardware();
  base::Result<std::unique_ptr<engine::Engine>> started = engine::Engine::Start(driver::BuildHookTable(), image);
  if (!started.ok()) return started.status();
  running_engine = std::move(*started).release();
  running_engine->set_front_end(&graphical_setup);
  // The update client's protocols are there from the start, for the board's tools; the update screens install
  // them again on the same handle before each attempt, which changes nothing.
  base::Result<uefi::Handle> client = net::InstallUpdateClient(image, nullptr);
  if (client.ok()) update_client_handle = *client;
  return base::kSuccess;
}
