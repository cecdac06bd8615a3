// Short, human-readable texts of device paths, for the driver-health pages, made without the platform's device
// path text protocol: each node contributes a fixed piece ("PCI(1F|2)\", "HD(Part1,Sig...)"), ACPI and end nodes
// nothing. A device path may come from NVRAM, where an operating system can write it, so the walk is bounded: a
// node of type 0, one shorter than its header or one that runs past the buffer ends the text there, and a node too
// short for the fields its piece shows gets the generic piece.
#pragma once

#include <cstddef>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/support/pool.h"
#include "uefi/device_path.h"

namespace engine {

// The text is built in a fixed buffer of this many UCS-2 characters, terminator included; a longer text is cut.
inline constexpr size_t kDevicePathTextChars = 512;

// Writes the text of the path into `out` (size in characters, terminator included, at least 1) and returns the
// characters written before the terminator. Touches no firmware.
size_t FormatDevicePathText(base::Bytes path, std::span<char16_t> out);

// The text as a new pool string, which the caller frees; an empty one for a null path.
base::Result<PoolPtr<char16_t>> DevicePathToDisplayText(const uefi::DevicePathNode* path);

}  // namespace engine
