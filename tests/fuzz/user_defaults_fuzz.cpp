// Any bytes as the user-defaults list that NVRAM gives back: the walk visits only records that lie inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/variables/user_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes list(data, size);
  (void)engine::ForEachUserDefault(list, [&](const engine::UserDefault& record) {
    if (record.data.data() < data || record.data.data() + record.data.size() > data + size) std::abort();
    if (record.name.size() >= engine::kUserDefaultsNameBytes / 2) std::abort();
  });
  return 0;
}
