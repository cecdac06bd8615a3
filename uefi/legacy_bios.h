// Legacy BIOS: the compatibility module's services. Only its presence matters to the driver; this platform has
// none.
#pragma once

#include "uefi/guid.h"

namespace uefi {

struct LegacyBios {
  static constexpr Guid kGuid = MakeGuid("DB9A1E3D-45CB-4ABB-853B-E5387FDB2E2D");
};

}  // namespace uefi
