// What the entries of a special list boot, as the setup data's GUID record names it behind its 24 bytes
// (special_flag in records.h). Touches no firmware, so that it can be fuzzed with the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "uefi/guid.h"

namespace engine {

// What a GUID record's entries boot: the firmware file named behind the record (special_flag::kBootFirmwareFile),
// and the '|'-separated file paths after it (special_flag::kBootRemovablePaths), without their terminator.
struct SpecialBootTarget {
  std::optional<uefi::Guid> file;
  base::Text paths;
};

// The longest path list a record may carry, in characters.
inline constexpr size_t kMostSpecialPathChars = 1024;

// Reads what the record's flags say lies in `tail`, the bytes behind the record. kVolumeCorrupted when a part the
// flags name is missing, unterminated or longer than kMostSpecialPathChars.
base::Result<SpecialBootTarget> ParseSpecialBootTarget(uint32_t flags, base::Bytes tail);

}  // namespace engine
