// The flash driver that the board's capsules carry: a boot-service driver that the flash tool loads from a
// capsule once the running firmware's driver has accepted the capsule. It publishes FlashProtocol for the
// firmware it came with and writes that firmware into the flash part. It checks no signature: the resident driver
// vouched for the capsule before this one was loaded. Unloading it takes its protocol away again.
#include "boards/qemu/debug_log.h"
#include "boards/qemu/flash_driver.h"
#include "uefi/firmware.h"
#include "uefi/loaded_image.h"

#ifndef QUOR_CAPSULE_VERSION_MINOR
#error "the capsule's firmware version is a build setting"
#endif

namespace board {
namespace {

constexpr FlashIdentity kIdentity = {QUOR_BOARD_MODEL, QUOR_FIRMWARE_VERSION_MAJOR, QUOR_CAPSULE_VERSION_MINOR,
                                     QUOR_CAPSULE_RELEASE_DATE};

base::Result<void> AnyImage(base::Bytes) { return {}; }

FlashDriver driver(kIdentity, AnyImage);
uefi::Handle handle = nullptr;

EFIAPI uefi::EfiStatus Unload(uefi::Handle) {
  const uefi::EfiStatus s =
      uefi::Boot().UninstallProtocolInterface(handle, &protocols::FlashProtocol::kGuid, &driver.protocol());
  if (s == 0) LogLine("capsule driver").Text("unloaded");
  return s;
}

}  // namespace
}  // namespace board

base::Status DriverEntry(uefi::Handle image, uefi::SystemTable*) {
  TRY(base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(
      &board::handle, &protocols::FlashProtocol::kGuid, uefi::InterfaceType::kNative, &board::driver.protocol()))));
  if (base::Result<uefi::LoadedImage*> loaded = uefi::HandleProtocol<uefi::LoadedImage>(image)) {
    (*loaded)->Unload = board::Unload;
  }
  board::LogLine("capsule driver")
      .Text("started, version ")
      .Text(board::kIdentity.version_major)
      .Text(board::kIdentity.version_minor);
  return base::kSuccess;
}
