// Boot Logo: how a driver that draws the boot logo tells the platform where it is, for the platform's own
// boot-logo ACPI table. A null picture tells it that no logo of its own is shown.
#pragma once

#include <cstdint>

#include "uefi/graphics_output.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct BootLogo {
  static constexpr Guid kGuid = MakeGuid("CDEA2BD3-FC25-4C1C-B97C-B31186064990");

  EfiStatus(EFIAPI* SetBootLogo)(BootLogo* self, BltPixel* picture, uint64_t x, uint64_t y, uint64_t width,
                                 uint64_t height);
};

}  // namespace uefi
