#include "engine/core/signals.h"

#include "uefi/firmware.h"

namespace engine {

void SignalGuidEvent(const uefi::Guid& guid) {
  uefi::Handle handle = nullptr;
  if (uefi::Boot().InstallProtocolInterface(&handle, &guid, uefi::InterfaceType::kNative, nullptr) == 0) {
    uefi::Boot().UninstallProtocolInterface(handle, &guid, nullptr);
  }
}

}  // namespace engine
