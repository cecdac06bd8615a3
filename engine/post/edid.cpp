#include "engine/post/edid.h"

namespace engine {

namespace {

constexpr size_t kFeatureSupport = 24;
constexpr uint8_t kPreferredTimingIsNative = 0x02;
constexpr size_t kFirstTiming = 54;

}  // namespace

base::Result<Extent> EdidNativeSize(base::Bytes edid) {
  if (edid.size() < kEdidBlockSize) return base::kBadBufferSize;
  if ((edid[kFeatureSupport] & kPreferredTimingIsNative) == 0) return Extent{};
  const uint8_t* timing = edid.data() + kFirstTiming;
  const uint64_t width = uint64_t{timing[4]} >> 4 << 8 | timing[2];
  const uint64_t height = uint64_t{timing[7]} >> 4 << 8 | timing[5];
  return Extent{width, height};
}

void ModeChoice::Consider(uint32_t mode, Extent size, Extent native) {
  const bool has_native = native.width != 0 || native.height != 0;
  if (has_native && size.width == native.width && size.height == native.height) exact = mode;
  if (has_native && native.width * size.height == native.height * size.width) same_aspect = mode;
  if (size.width == 1024 && size.height == 768) standard = mode;
}

uint32_t ModeChoice::Chosen(Extent native) const {
  const bool has_native = native.width != 0 || native.height != 0;
  if (has_native && exact != kNone) return exact;
  if (has_native && same_aspect != kNone) return same_aspect;
  return standard;
}

}  // namespace engine
