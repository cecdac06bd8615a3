#include "engine/boot/legacy_groups.h"

namespace engine {

base::Result<LegacyGroup> ReadLegacyGroup(base::Bytes value, size_t offset) {
  if (offset + kLegacyGroupHeader > value.size()) return base::kVolumeCorrupted;
  base::ByteReader in(value.subspan(offset));
  LegacyGroup group;
  group.offset = offset;
  group.type = TRY(in.Le32());
  const uint16_t length = TRY(in.Le16());
  // The length counts itself and the words; it must be even and leave the group inside the value.
  if (length < 2 || length % 2 != 0 || length >= value.size()) return base::kVolumeCorrupted;
  group.count = length / 2 - 1;
  base::Result<base::Bytes> words = in.Take(2 * group.count);
  if (!words) return base::kVolumeCorrupted;
  group.words = *words;
  return group;
}

}  // namespace engine
