// OEM Badging: images that a board adds to the boot logo, each with its format, placement and offsets.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

enum class BadgingFormat : uint32_t { kBmp, kJpeg, kPcx, kGif, kTiff };

struct OemBadging {
  static constexpr Guid kGuid = MakeGuid("170E13C0-BF1B-4218-871D-2ABDC6F887BC");

  // Instance counts up from 0; the image is the caller's to free. The attribute is a placement code (0-8, 9 custom).
  EfiStatus(EFIAPI* GetImage)(OemBadging* self, uint32_t* instance, BadgingFormat* format, uint8_t** image_data,
                              uint64_t* image_size, uint32_t* attribute, uint64_t* x, uint64_t* y);
};

}  // namespace uefi
