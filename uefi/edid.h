// EDID Discovered: the EDID that the graphics driver read from the monitor, on the Graphics Output's handle.
#pragma once

#include <cstdint>

#include "uefi/guid.h"

namespace uefi {

struct EdidDiscovered {
  static constexpr Guid kGuid = MakeGuid("BD8C1056-9F36-44EC-92A8-A6337F817986");

  uint32_t SizeOfEdid;
  uint8_t* Edid;
};

}  // namespace uefi
