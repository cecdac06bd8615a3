// The system configuration table and the hand-off block list.
#pragma once

#include <cstddef>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"
#include "uefi/hob.h"

namespace engine {

// The table of the first configuration-table entry with this GUID; null when there is none.
void* FindConfigTable(const uefi::Guid& guid);

// Moves *hob to the next UEFI capsule block after the one it points at. kNotFound at the end-of-list block, and
// also at a block too short to step over (the list is broken there); kInvalidParameter for null.
base::Status FindNextCapsuleHob(const uefi::HobHeader** hob);

// The same over a list of known size: the offset of the next capsule block after the one at `offset`.
base::Result<size_t> FindNextCapsuleHob(base::Bytes list, size_t offset);

}  // namespace engine
