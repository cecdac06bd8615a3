#include "boards/qemu/boot_flow_image_device.h"

#include "boards/qemu/debug_log.h"
#include "boards/qemu/switches.h"
#include "protocols/boot_phase.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace board {
namespace {

constexpr uefi::Guid kBadgeFile = uefi::MakeGuid("63819805-67BB-46EF-AA8D-1524A19A01E4");
constexpr uint64_t kPosition = 40;

uefi::Handle image_handle = nullptr;
void* picture = nullptr;  // read from the volume on the first request, kept for the boot

void* ReadPicture() {
  if (picture != nullptr) return picture;
  base::Result<uefi::HandleBuffer> volumes = uefi::LocateHandles<uefi::FirmwareVolume2>();
  if (!volumes.ok()) return nullptr;
  for (uefi::Handle handle : volumes->handles()) {
    base::Result<uefi::FirmwareVolume2*> volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(handle);
    if (!volume.ok()) continue;
    uint64_t size = 0;
    uint32_t authentication = 0;
    if ((*volume)->ReadSection(*volume, &kBadgeFile, uefi::section::kRaw, 0, &picture, &size, &authentication) == 0) {
      return picture;
    }
    picture = nullptr;
  }
  return nullptr;
}

uefi::EfiStatus EFIAPI Finish(protocols::BootFlowImage*) {
  LogLine("board").Text("boot-flow image finished");
  return 0;
}

uefi::EfiStatus EFIAPI GetImage(protocols::BootFlowImage*, uint64_t* x, uint64_t* y, void** image) {
  if (x == nullptr || y == nullptr || image == nullptr) return base::kInvalidParameter.raw();
  *x = kPosition;
  *y = kPosition;
  *image = ReadPicture();
  return *image != nullptr ? 0 : base::kNotFound.raw();
}

protocols::BootFlowImage device{Finish, GetImage};

}  // namespace

base::Result<void> BootFlowImageDevice::Install() {
  if (Switches::Find(u"boot-flow-image") != std::u16string_view(u"on")) return base::kNotStarted;
  return base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(
      &image_handle, &protocols::BootFlowImage::kGuid, uefi::InterfaceType::kNative, &device)));
}

void BootFlowImageDevice::Uninstall() {
  if (image_handle != nullptr) {
    uefi::Boot().UninstallProtocolInterface(image_handle, &protocols::BootFlowImage::kGuid, &device);
    image_handle = nullptr;
  }
  uefi::PoolFree(picture);
  picture = nullptr;
}

}  // namespace board
