// The entry of a boot-service driver image: the firmware calls efi_main, the driver's code starts at DriverEntry.
#include "base/status.h"
#include "driver/runtime/start.h"

extern "C++" base::Status DriverEntry(uefi::Handle image, uefi::SystemTable* system);

extern "C" EFIAPI uefi::EfiStatus efi_main(uefi::Handle image, uefi::SystemTable* system) {
  return runtime::Start(image, system, &DriverEntry);
}
