// Any text as a configuration string reaching the board's forms driver: the store check, the header and every
// field stay inside the text, and the walk ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "boards/qemu/config_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> text(size / 2);
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  const std::u16string_view config(text.data(), text.size());
  constexpr uefi::Guid kStore = uefi::MakeGuid("5C1E4B7A-2F3D-4E8B-9A61-7D2C0B4E9F13");
  (void)board::NamesStore(config, kStore);
  const std::optional<std::u16string_view> fields = board::FieldsBehindHeader(config);
  if (!fields) return 0;
  if (fields->data() < config.data() || fields->data() + fields->size() > config.data() + config.size()) {
    __builtin_trap();
  }
  board::FieldWalk walk(*fields);
  for (size_t steps = 0; const auto field = walk.Next(); ++steps) {
    if (steps > fields->size()) __builtin_trap();
    if (field->value) (void)board::HexNumber(*field->value);
  }
  return 0;
}
