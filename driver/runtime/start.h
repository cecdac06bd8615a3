// What every image's entry does before its own code runs, and the way a fatal error stops it.
#pragma once

#include "base/status.h"
#include "uefi/system_table.h"
#include "uefi/types.h"

namespace runtime {

using ImageMain = base::Status (*)(uefi::Handle image, uefi::SystemTable* system);

// Applies the image's relocations, binds the firmware, runs the static constructors and calls main. An image
// whose relocations are not all relative fails with kLoadError before any of its own code runs.
uefi::EfiStatus Start(uefi::Handle image, uefi::SystemTable* system, ImageMain main);

// Prints the message on the console and stops the processor; for failures that leave nothing to return to.
[[noreturn]] void Fatal(const char* message);

}  // namespace runtime
