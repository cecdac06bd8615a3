// What the boot target finds of the boot-logo ACPI table: the table that the driver installed for an operating
// system, checked as one would check it before drawing its picture.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"

namespace board {

struct BootLogoFinding {
  std::string_view problem;  // empty when the table is sound
  uint32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  uint8_t status = 0;
};

// `table` is the ACPI table, `picture` the bytes at its image address (at least the BMP headers; the caller bounds
// it by the BMP's own file size). Sound: signature, length 56, checksum, version 1, a bitmap image of 24 bits a
// pixel, uncompressed, lying wholly on a screen of screen_width x screen_height.
BootLogoFinding CheckBootLogoTable(base::Bytes table, base::Bytes picture, uint32_t screen_width,
                                   uint32_t screen_height);

// The boot-logo table among the ACPI tables of the system table, checked on the current screen, as a log line:
// `target: boot-logo table sound: WxH at X,Y on SWxSH, status S`, `... unsound: PROBLEM` or `target: no boot-logo
// table`.
void LogBootLogoTable();

}  // namespace board
