// Any bytes as a Boot####, Driver#### or Key#### record: the parsers end, stay inside the bytes, and what they
// accept is a path whose walk ends inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/boot/load_option.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes record(data, size);
  if (base::Result<engine::LoadOption> option = engine::ParseLoadOption(record); option.ok()) {
    const size_t walked = engine::DevicePathSize(option->path);
    if (walked == 0 || walked > option->path.size()) std::abort();
    if (option->path.data() < data || option->optional_data.data() + option->optional_data.size() > data + size) {
      std::abort();
    }
  }
  if (base::Result<engine::KeyOption> key = engine::ParseKeyOption(record); key.ok()) {
    const size_t needed = 10 + 4 * size_t{key->key_data >> 30};
    if (needed > size) std::abort();
  }
  return 0;
}
