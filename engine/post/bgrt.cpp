#include "engine/post/bgrt.h"

#include <cstring>

namespace engine {

BgrtTable BuildBgrtTable(uint64_t image_address, uint32_t x, uint32_t y, LogoShown displayed) {
  BgrtTable table{};
  std::memcpy(table.signature, "BGRT", 4);
  table.length = sizeof(BgrtTable);
  table.revision = 1;
  std::memcpy(table.oem_id, kBgrtOemId, sizeof kBgrtOemId - 1);
  std::memcpy(table.oem_table_id, kBgrtOemTableId, sizeof kBgrtOemTableId - 1);
  table.oem_revision = 0x01072009;
  std::memcpy(table.creator_id, "QEL ", 4);
  table.creator_revision = 0x00010013;
  table.version = 1;
  table.status = displayed == LogoShown::kYes ? kBgrtDisplayed : 0;
  table.image_type = 0;  // a bitmap
  table.image_address = image_address;
  table.image_offset_x = x;
  table.image_offset_y = y;
  table.checksum = static_cast<uint8_t>(0x100 - BgrtByteSum(table));
  return table;
}

bool ClearBgrtDisplayed(BgrtTable& table) {
  if ((table.status & kBgrtDisplayed) == 0) return false;
  table.status = static_cast<uint8_t>(table.status & ~kBgrtDisplayed);
  table.checksum = static_cast<uint8_t>(table.checksum + kBgrtDisplayed);
  return true;
}

uint8_t BgrtByteSum(const BgrtTable& table) {
  uint8_t sum = 0;
  for (uint8_t byte : base::BytesOf(table)) sum = static_cast<uint8_t>(sum + byte);
  return sum;
}

}  // namespace engine
