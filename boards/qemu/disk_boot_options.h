// Boot options for the disks that the board finds, as a motherboard's own boot manager would write them: one for
// each file system, where no option with the same path exists yet. A partition of a partitioned disk gets a short
// path that starts at its partition node and names the default boot file; a disk without a partition table (a USB
// stick) gets its full device path alone, and the default boot file is found on it when it boots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"

namespace board {

// The option path for a file system's device path: the short form for a partition, else the path as it is. The
// result goes to `out`; its size is returned. Touches no firmware.
base::Result<size_t> DiskOptionPath(base::Bytes device_path, std::span<uint8_t> out);

// The platform's own applications (its menu, its shell) are no boot options of this board: their options, whose
// paths start in a firmware volume, are deleted. Returns how many were.
size_t RemovePlatformApplications();

// Writes the missing options and appends them to BootOrder; returns how many were written.
size_t WriteDiskBootOptions();

}  // namespace board
