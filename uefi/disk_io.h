// The Disk I/O protocol, known here by its GUID only.
#pragma once

#include "uefi/guid.h"

namespace uefi {

struct DiskIo {
  static constexpr Guid kGuid = MakeGuid("CE345171-BA0B-11D2-8E4F-00A0C969723B");
};

}  // namespace uefi
