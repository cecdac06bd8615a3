// Any text as the value of the vars, hotkey and legacy-order switches, and any bytes as a file system's device path:
// the parsers end, stay inside their input and their fixed records, and an option path fits its buffer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boards/qemu/disk_boot_options.h"
#include "boards/qemu/legacy_bios_device.h"
#include "boards/qemu/variable_switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string_view text(reinterpret_cast<const char16_t*>(data), size / 2);
  for (size_t guard = 0; !text.empty() && guard <= size; ++guard) {
    const size_t before = text.size();
    base::Result<board::VariableSetting> setting = board::NextVariableSetting(text);
    if (setting.ok() && setting->size > sizeof setting->data) __builtin_trap();
    if (text.size() >= before) __builtin_trap();  // every item moves the walk on
  }
  (void)board::ParseHotKeySetting(std::u16string_view(reinterpret_cast<const char16_t*>(data), size / 2));
  uint8_t order[128];
  base::Result<size_t> parsed =
      board::ParseHexBytes(std::u16string_view(reinterpret_cast<const char16_t*>(data), size / 2), order);
  if (parsed.ok() && *parsed > sizeof order) __builtin_trap();
  uint8_t path[512];
  base::Result<size_t> made = board::DiskOptionPath(base::Bytes(data, size), path);
  if (made.ok() && *made > sizeof path) __builtin_trap();
  return 0;
}
