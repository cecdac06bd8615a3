// The variables that the board's firmware image carries for NVRAM (tools/forms/nvram_defaults.py makes them into a
// raw file of the board's volume): the StdDefaults and MfgDefaults stores, which must match the build, and every
// variable of the setup data at its full size from the standard defaults, written only where none is stored. The
// launcher applies them after the volume is published and before the driver is dispatched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace board {

inline constexpr uefi::Guid kNvramDefaultsFileGuid = uefi::MakeGuid("ECB6A494-85DA-4F46-9DD6-0FD10333C2FA");

enum class DefaultPolicy : uint8_t {
  kKeepStored,     // written only when missing: the user's settings survive
  kMatchTheBuild,  // written when missing or when the stored value or attributes differ
};

struct NvramDefault {
  static constexpr size_t kLongestName = 64;  // characters, with the terminator

  DefaultPolicy policy;
  char16_t name[kLongestName];
  uint32_t attributes;
  uefi::Guid vendor;
  base::Bytes data;  // a view into the image
};

struct NvramDefaults {
  static constexpr size_t kMostRecords = 64;

  NvramDefault records[kMostRecords];
  size_t count = 0;
};

// Checks the whole image first: any record that does not fit, a name without its terminator, attributes other than
// non-volatile, boot-service and runtime access (boot-service access required), or bytes after the last record fail
// it with EFI_VOLUME_CORRUPTED, and nothing is written.
base::Result<void> ParseNvramDefaults(base::Bytes image, NvramDefaults& out);

struct AppliedDefaults {
  size_t written = 0;
  size_t failed = 0;
};

// Writes what is missing or must match the build through the runtime services, and logs each variable written.
AppliedDefaults ApplyNvramDefaults(const NvramDefaults& defaults);

}  // namespace board
