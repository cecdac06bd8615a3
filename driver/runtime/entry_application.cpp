// The entry of an application image: the firmware calls efi_main, the application's code starts at
// ApplicationEntry.
#include "base/status.h"
#include "driver/runtime/start.h"

extern "C++" base::Status ApplicationEntry(uefi::Handle image, uefi::SystemTable* system);

extern "C" EFIAPI uefi::EfiStatus efi_main(uefi::Handle image, uefi::SystemTable* system) {
  return runtime::Start(image, system, &ApplicationEntry);
}
