// Any bytes as a LegacyDevOrder value, and as its defaults: every group visited lies inside the value, and a fitted
// order has the stored value's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/boot/legacy_groups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes value(data, size);
  (void)engine::ForEachLegacyGroup(value, [&](const engine::LegacyGroup& group) {
    if (group.offset + group.size() > size || group.words.data() + group.words.size() > data + size) std::abort();
    return true;
  });
  const base::Bytes stored = value.subspan(0, size / 2);
  const base::Bytes defaults = value.subspan(size / 2, size / 2);
  auto fitted = engine::FitLegacyDevOrder(stored, defaults,
                                          [](const engine::LegacyGroup&, const engine::LegacyGroup&) { return true; });
  if (fitted && fitted->size() != stored.size()) std::abort();
  return 0;
}
