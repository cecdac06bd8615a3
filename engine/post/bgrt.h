// The ACPI boot-graphics resource table: where the operating system finds the logo that is on screen, so that it can
// keep it there while it starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace engine {

struct BgrtTable {
  char signature[4];
  uint32_t length;
  uint8_t revision;
  uint8_t checksum;
  char oem_id[6];
  char oem_table_id[8];
  uint32_t oem_revision;
  char creator_id[4];
  uint32_t creator_revision;
  uint16_t version;
  uint8_t status;
  uint8_t image_type;
  uint64_t image_address;
  uint32_t image_offset_x;
  uint32_t image_offset_y;
};
static_assert(sizeof(BgrtTable) == 56);
static_assert(offsetof(BgrtTable, status) == 38 && offsetof(BgrtTable, image_address) == 40);

inline constexpr uint8_t kBgrtDisplayed = 0x01;

// The table's own oem identity; an operating system shows it, nothing checks it.
inline constexpr char kBgrtOemId[] = "QUOR";
inline constexpr char kBgrtOemTableId[] = "QUORLOGO";

enum class LogoShown : uint8_t { kNo, kYes };

BgrtTable BuildBgrtTable(uint64_t image_address, uint32_t x, uint32_t y, LogoShown displayed);

// Clears the displayed bit and moves the checksum by what the status byte lost; a table already clear stays as it
// is. Returns whether the bit was set.
bool ClearBgrtDisplayed(BgrtTable& table);

// The byte sum of the whole table, 0 for a valid one.
uint8_t BgrtByteSum(const BgrtTable& table);

}  // namespace engine
