#include "engine/forms/special_boot_target.h"

#include "engine/forms/records.h"

namespace engine {

using base::ByteReader;
using base::Result;
using base::Status;

Result<SpecialBootTarget> ParseSpecialBootTarget(uint32_t flags, base::Bytes tail) {
  constexpr Status kDamaged = base::kVolumeCorrupted;
  ByteReader in(tail);
  SpecialBootTarget target;
  if ((flags & special_flag::kBootFirmwareFile) != 0) {
    Result<base::Bytes> name = in.Take(sizeof(uefi::Guid));
    if (!name.ok()) return kDamaged;
    target.file = uefi::GuidFromBytes(name->data());
  }
  if ((flags & special_flag::kBootRemovablePaths) != 0) {
    // The units need not be aligned in the image: counted first, then copied one by one.
    const size_t start = in.position();
    size_t length = 0;
    for (;; ++length) {
      if (length > kMostSpecialPathChars) return kDamaged;
      Result<uint16_t> unit = in.Le16();
      if (!unit.ok()) return kDamaged;
      if (*unit == 0) break;
    }
    target.paths = TRY(base::Text::WithLength(length));
    for (size_t i = 0; i < length; ++i) {
      target.paths.data()[i] = static_cast<char16_t>(tail[start + 2 * i] | (tail[start + 2 * i + 1] << 8));
    }
  }
  return target;
}

}  // namespace engine
