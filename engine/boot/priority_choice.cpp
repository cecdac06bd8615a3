#include "engine/boot/priority_choice.h"

#include <algorithm>

namespace engine {

base::Result<base::Buffer> ApplyPriorityChoice(base::Bytes order, uint32_t offset, uint16_t chosen, size_t count,
                                               uint16_t disabled) {
  base::Buffer copy = TRY(base::Buffer::CopyOf(order));
  const size_t entries = std::min(count, order.size() / 2);
  const size_t position = offset / 2;
  if (position >= entries) return base::kInvalidParameter;
  const auto at = [&](size_t i) { return static_cast<uint16_t>(copy[2 * i] | (copy[2 * i + 1] << 8)); };
  const auto put = [&](size_t i, uint16_t value) {
    copy[2 * i] = static_cast<uint8_t>(value);
    copy[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  };
  const uint16_t was = at(position);
  if (chosen == was) return copy;
  if (chosen == disabled) {
    // The positions behind move forward and the last one becomes disabled.
    for (size_t i = position; i + 1 < entries; ++i) put(i, at(i + 1));
    put(entries - 1, disabled);
    return copy;
  }
  if (was == disabled) {
    // A disabled position got an option: it moves to the end of the enabled run, or takes the first free place.
    size_t found = entries;
    for (size_t i = 0; i < entries; ++i) {
      if (at(i) == chosen) {
        found = i;
        break;
      }
    }
    if (found == entries) {
      for (size_t i = 0; i < entries; ++i) {
        if (at(i) == disabled) {
          put(i, chosen);
          break;
        }
      }
      return copy;
    }
    size_t i = found;
    while (i + 1 < entries && at(i + 1) != disabled) {
      put(i, at(i + 1));
      ++i;
    }
    put(i, chosen);
    return copy;
  }
  // Two options swap places.
  put(position, chosen);
  for (size_t i = 0; i < entries; ++i) {
    if (i != position && at(i) == chosen) {
      put(i, was);
      break;
    }
  }
  return copy;
}

}  // namespace engine
