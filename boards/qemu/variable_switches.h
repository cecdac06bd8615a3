// Switches that write variables before the driver's boot phase starts, as an operating system or a boot
// manager would have left them:
//   vars=NAME:HEX[,NAME:HEX]...   EFI global variables, non-volatile with boot and runtime access; no HEX deletes
//   hotkey=NNNN:MODS:KEY          a Key#### for option Boot NNNN with the CRC of its current record; MODS is "none"
//                                 or modifiers joined by '+' (shift, ctrl, alt), KEY sXX for a scan code or cXX for
//                                 a character, in hex
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"

namespace board {

struct VariableSetting {
  char16_t name[32];
  uint8_t data[256];
  size_t size;
};

// The next NAME:HEX item of a vars value; `rest` moves past it and its comma. Touches no firmware.
base::Result<VariableSetting> NextVariableSetting(std::u16string_view& rest);

struct HotKeySetting {
  uint16_t boot_option;
  uint32_t key_data;  // the modifier bits and one key
  uint16_t scan_code;
  char16_t unicode_char;
};

base::Result<HotKeySetting> ParseHotKeySetting(std::u16string_view value);

// Applies both switches when given; logs what was written.
void ApplyVariableSwitches();

}  // namespace board
