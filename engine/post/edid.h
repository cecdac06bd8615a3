// The monitor's EDID as the graphics mode choice reads it: its native (preferred) size.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/post/logo_geometry.h"

namespace engine {

inline constexpr size_t kEdidBlockSize = 128;

// The size of the first detailed timing when the feature byte says that it is the preferred one; 0 x 0 when it
// does not. kBadBufferSize for a record shorter than one EDID block.
base::Result<Extent> EdidNativeSize(base::Bytes edid);

// The mode to choose among the output's modes, by its native size: the last mode of exactly that size, else the
// last of the same aspect, else the last 1024 x 768 one; without a native size the 1024 x 768 one.
struct ModeChoice {
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t exact = kNone;
  uint32_t same_aspect = kNone;
  uint32_t standard = kNone;

  void Consider(uint32_t mode, Extent size, Extent native);
  uint32_t Chosen(Extent native) const;
};

}  // namespace engine
