#include "setup/frontend/setup_launch.h"

#include "engine/core/engine.h"
#include "engine/forms/question_callbacks.h"
#include "engine/support/status_report.h"
#include "gui/graphics/font.h"
#include "protocols/pointer_device.h"
#include "setup/frontend/confirm_dialog.h"
#include "setup/frontend/dialog_session.h"
#include "setup/frontend/setup_session.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/pool_figures.h"

namespace setup {
namespace {

constexpr uint32_t kDesignWidth = 1024;
constexpr uint16_t kResetControlPort = 0xCF9;
constexpr uint8_t kResetControlBit = 0x08;
constexpr uint8_t kFullReset = 0x0E;
// Polling mode of the pointer device while the GUI reads it.
constexpr uint32_t kPointerPolling = 2;

uefi::GraphicsOutput* FindScreen(engine::Engine& engine) {
  if (uefi::GraphicsOutput* gop = engine.screen()) return gop;
  base::Result<uefi::GraphicsOutput*> located = uefi::LocateProtocol<uefi::GraphicsOutput>();
  return located.ok() ? *located : nullptr;
}

// The screen goes black as the GUI leaves it, so the next screen starts from a clean one.
void ClearScreen(uefi::GraphicsOutput& gop, uint32_t width, uint32_t height) {
  uefi::BltPixel black = {};
  gop.Blt(&gop, &black, uefi::BltOperation::kVideoFill, 0, 0, 0, 0, width, height, 0);
}

}  // namespace

void SelectGopMode(uefi::GraphicsOutput& gop) {
  for (uint32_t mode = 0;; ++mode) {
    uint64_t size = 0;
    uefi::GraphicsOutputModeInformation* info = nullptr;
    if (gop.QueryMode(&gop, mode, &size, &info) != 0 || info == nullptr) return;
    const uint32_t width = info->HorizontalResolution;
    uefi::Boot().FreePool(info);
    if (width == kDesignWidth) {
      gop.SetMode(&gop, mode);
      return;
    }
  }
}

void SetupEngineUnload(engine::Engine& engine) {
  if (engine.has_tables()) engine.questions().CallAllQuestionCallbacks(engine::CallbackAction::kFormClose);
  (void)engine.Unload(base::kSuccess);
  engine::DebugLine(u"Setup: engine state released\n");
}

void ResetAfterSetup(engine::Engine& engine) {
  engine.hooks().Call(engine, engine::Hook::kBeforeSetupReset, nullptr);
  uefi::HardwareAccess& hardware = uefi::Hardware();
  if ((hardware.In8(kResetControlPort) & kResetControlBit) != 0) {
    hardware.Out8(kResetControlPort, kFullReset);
    return;
  }
  uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr);
}

bool GraphicalSetup::RunExitAction(uint16_t id) {
  DialogSession* session = DialogSession::Current();
  return session != nullptr && setup::RunExitAction(*session, id);
}

base::Status GraphicalSetup::RunGraphicalSetup(engine::Engine& engine) {
  uefi::GraphicsOutput* gop = FindScreen(engine);
  if (gop == nullptr) return base::kNotFound;
  SelectGopMode(*gop);
  if (gop->Mode == nullptr || gop->Mode->Info == nullptr) return base::kNotFound;
  LaunchDevices devices;
  devices.gop = gop;
  devices.width = gop->Mode->Info->HorizontalResolution;
  devices.height = gop->Mode->Info->VerticalResolution;

  base::Result<protocols::PointerDevice*> pointer = uefi::LocateProtocol<protocols::PointerDevice>();
  if (!pointer.ok()) {
    engine::DebugLine(u"Setup: no pointer device\n");
    return base::kNotFound;
  }
  protocols::PointerDevice* device = *pointer;
  device->SetBounds(device, 0, 0, devices.width, devices.height);
  device->SetMode(device, protocols::kPointerSetupMode);
  device->SetPolling(device, kPointerPolling);
  devices.pointer = device;

  base::Status result = base::kSuccess;
  bool engine_started = false;
  uefi::ResetPoolPeak();
  ++visits_;
  {
    base::Result<std::unique_ptr<SetupSession>> session = SetupSession::Create(engine, devices);
    if (!session.ok()) {
      result = session.status();
    } else {
      engine::DebugLine(u"Setup: %dx%d, %d fonts\n", devices.width, devices.height,
                        static_cast<uint32_t>((*session)->fonts_loaded()));
      result = (*session)->Run();
      engine_started = (*session)->pages().engine_started();
    }
  }
  ClearScreen(*gop, devices.width, devices.height);
  device->Release(device);
  // The engine's side of setup was brought up for this visit: what it built goes, and the next visit builds it
  // again.
  if (engine_started) SetupEngineUnload(engine);
  // What a visit leaves behind, for the benchmarks: setup entered again must not grow it.
  const uefi::PoolFigures& pool = uefi::DriverPoolFigures();
  engine::DebugLine(u"Setup: visit %ld left, pool in use %ld, peak %ld\n", visits_, pool.in_use, pool.peak);
  if (engine.post().reset_on_exit != 0) ResetAfterSetup(engine);
  return result;
}

base::Status GraphicalSetup::LeaveCurrentForm() {
  SetupSession* session = SetupSession::Current();
  if (session == nullptr) return base::kUnsupported;
  return session->pages().LeaveCurrentForm();
}

void GraphicalSetup::RebindFormPages() {
  if (SetupSession* session = SetupSession::Current()) session->pages().RebindFormPages();
}

}  // namespace setup
