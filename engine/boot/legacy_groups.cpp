#include "engine/boot/legacy_groups.h"

#include <cstring>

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

namespace {

uint16_t WordAt(base::Bytes value, size_t at) { return static_cast<uint16_t>(value[at] | (value[at + 1] << 8)); }

}  // namespace

base::Result<BbsGroupSave> StoreBbsGroup(base::Bytes cached, size_t offset, std::span<const uint16_t> devices,
                                         uint16_t placeholder, base::MutableBytes stored, base::MutableBytes shown) {
  const LegacyGroup group = TRY(ReadLegacyGroup(cached, offset));
  if (devices.size() > group.count) return base::kVolumeCorrupted;
  BbsGroupSave save;
  save.size = kLegacyGroupHeader + 2 * devices.size();
  if (save.size > stored.size() || save.size > shown.size()) return base::kBufferTooSmall;
  std::memcpy(stored.data(), cached.data() + offset, save.size);
  std::memcpy(shown.data(), cached.data() + offset, save.size);
  const auto word = [&](size_t i) { return WordAt(base::Bytes(stored.data(), save.size), kLegacyGroupHeader + 2 * i); };
  for (const uint16_t device : devices) {
    bool listed = false;
    for (size_t i = 0; i < devices.size(); ++i) listed = listed || word(i) == device;
    if (listed) continue;
    // A device that the cache shows disabled takes the first placeholder word, marked disabled.
    for (size_t i = 0; i < devices.size(); ++i) {
      if (word(i) != placeholder) continue;
      const auto marked = static_cast<uint16_t>(kDisabledDeviceMark | static_cast<uint8_t>(device));
      std::memcpy(stored.data() + kLegacyGroupHeader + 2 * i, &marked, 2);
      TRY(save.newly_disabled.Append(device));
      break;
    }
  }
  return save;
}

}  // namespace engine
