// The device groups of LegacyDevOrder: one group per legacy boot option, {u32 BBS device type, u16 length, then
// length / 2 - 1 device words}, a group taking 4 + length bytes. A device word holds the BBS table index in its low
// byte; 0xFF in the high byte marks the device disabled. The value comes from NVRAM, so every walk is bounded by it:
// a group whose length is 0, odd, not below the size of the whole value, or past its end makes the value malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/list.h"
#include "base/result.h"

namespace engine {

inline constexpr size_t kLegacyGroupHeader = 6;  // type and length
inline constexpr uint16_t kDisabledDeviceMark = 0xFF00;

struct LegacyGroup {
  size_t offset = 0;  // of the group in the value
  uint32_t type = 0;
  size_t count = 0;  // device words
  base::Bytes words;

  uint16_t word(size_t i) const { return static_cast<uint16_t>(words[2 * i] | words[2 * i + 1] << 8); }
  size_t size() const { return kLegacyGroupHeader + 2 * count; }
};

// Calls `visit` for each group in order; `visit` returns false to stop. kVolumeCorrupted at a malformed group, the
// groups before it having been visited.
template <typename Visit>
base::Status ForEachLegacyGroup(base::Bytes value, Visit visit);

// The words of a group with every disabled device behind the enabled ones, in their order otherwise. A disabled
// word is enabled again unless `stays_disabled(index)` holds for its BBS index.
template <typename StaysDisabled>
void ArrangeGroupWords(std::span<uint16_t> words, StaysDisabled stays_disabled);

// Fits a default LegacyDevOrder to the present groups: for each stored group, the first default group of its type
// (for which `matches(stored, candidate)` holds as well). kNotFound when the sizes differ or either value is
// malformed; when the fitted groups do not fill the stored size, a copy of the stored value.
template <typename Matches>
base::Result<base::Buffer> FitLegacyDevOrder(base::Bytes stored, base::Bytes defaults, Matches matches);

// The stored form of one cached group: its header and words for `devices`, where each device not among the
// words takes the first placeholder word as a disabled word. Touches no firmware; false for a group too short.
struct BbsGroupSave {
  size_t size = 0;                      // bytes written to `stored` and `shown`
  base::List<uint16_t> newly_disabled;  // BBS indexes given a disabled word
};
base::Result<BbsGroupSave> StoreBbsGroup(base::Bytes cached, size_t offset, std::span<const uint16_t> devices,
                                         uint16_t placeholder, base::MutableBytes stored, base::MutableBytes shown);

// --- Implementation ---

base::Result<LegacyGroup> ReadLegacyGroup(base::Bytes value, size_t offset);

template <typename Visit>
base::Status ForEachLegacyGroup(base::Bytes value, Visit visit) {
  size_t offset = 0;
  while (offset < value.size()) {
    base::Result<LegacyGroup> group = ReadLegacyGroup(value, offset);
    if (!group) return group.status();
    if (!visit(*group)) return base::kSuccess;
    offset += group->size();
  }
  return base::kSuccess;
}

template <typename StaysDisabled>
void ArrangeGroupWords(std::span<uint16_t> words, StaysDisabled stays_disabled) {
  for (uint16_t& word : words) {
    if ((word & kDisabledDeviceMark) == kDisabledDeviceMark && !stays_disabled(static_cast<uint8_t>(word))) {
      word = static_cast<uint8_t>(word);
    }
  }
  auto disabled = [](uint16_t word) { return (word & kDisabledDeviceMark) == kDisabledDeviceMark; };
  for (size_t at = 0; at < words.size(); ++at) {
    if (!disabled(words[at])) continue;
    size_t next = at + 1;
    while (next < words.size() && disabled(words[next])) ++next;
    if (next == words.size()) break;
    const uint16_t held = words[at];
    words[at] = words[next];
    words[next] = held;
  }
}

template <typename Matches>
base::Result<base::Buffer> FitLegacyDevOrder(base::Bytes stored, base::Bytes defaults, Matches matches) {
  if (stored.empty() || defaults.size() != stored.size()) return base::kNotFound;
  // A malformed value fits nothing.
  if (ForEachLegacyGroup(defaults, [](const LegacyGroup&) { return true; }).IsError()) return base::kNotFound;
  base::Buffer fitted = TRY(base::Buffer::Allocate(stored.size()));
  size_t filled = 0;
  bool overfull = false;
  const base::Status walked = ForEachLegacyGroup(stored, [&](const LegacyGroup& present) {
    std::optional<LegacyGroup> found;
    (void)ForEachLegacyGroup(defaults, [&](const LegacyGroup& candidate) {
      if (candidate.type != present.type || !matches(present, candidate)) return true;
      found = candidate;
      return false;
    });
    if (!found) return true;
    if (filled + found->size() > fitted.size()) {
      overfull = true;
      return false;
    }
    std::memcpy(fitted.data() + filled, defaults.data() + found->offset, found->size());
    filled += found->size();
    return true;
  });
  if (walked.IsError()) return base::kNotFound;
  if (overfull || filled != stored.size()) return base::Buffer::CopyOf(stored);
  return fitted;
}

}  // namespace engine
