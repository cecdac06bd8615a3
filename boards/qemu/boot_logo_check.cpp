#include "boards/qemu/boot_logo_check.h"

#include <cstring>

#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/system_table.h"

namespace board {
namespace {

constexpr uefi::Guid kAcpi20TableGuid = uefi::MakeGuid("8868E871-E4F1-11D3-BC22-0080C73C8881");
constexpr size_t kTableHeader = 36;
constexpr size_t kBgrtSize = 56;
constexpr size_t kBmpHeaders = 54;
constexpr uint32_t kLargestTable = 1u << 20;

uint32_t Le32(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint64_t Le64(const uint8_t* at) {
  uint64_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// An ACPI table in memory, by its own length.
base::Bytes TableAt(uint64_t address) {
  if (address == 0) return {};
  const auto* header = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
  const uint32_t length = Le32(header + 4);
  if (length < kTableHeader || length > kLargestTable) return {};
  return base::Bytes(header, length);
}

base::Bytes FindBgrt() {
  const uefi::SystemTable& system = *uefi::Fw().system;
  for (uint64_t i = 0; i < system.NumberOfTableEntries; ++i) {
    const uefi::ConfigurationTable& entry = system.ConfigurationTable[i];
    if (std::memcmp(&entry.VendorGuid, &kAcpi20TableGuid, sizeof(uefi::Guid)) != 0) continue;
    const auto* rsdp = static_cast<const uint8_t*>(entry.VendorTable);
    if (rsdp == nullptr || std::memcmp(rsdp, "RSD PTR ", 8) != 0 || rsdp[15] < 2) return {};
    const base::Bytes xsdt = TableAt(Le64(rsdp + 24));
    if (xsdt.size() < kTableHeader || std::memcmp(xsdt.data(), "XSDT", 4) != 0) return {};
    for (size_t at = kTableHeader; at + 8 <= xsdt.size(); at += 8) {
      const base::Bytes table = TableAt(Le64(xsdt.data() + at));
      if (table.size() >= 4 && std::memcmp(table.data(), "BGRT", 4) == 0) return table;
    }
    return {};
  }
  return {};
}

}  // namespace

BootLogoFinding CheckBootLogoTable(base::Bytes table, base::Bytes picture, uint32_t screen_width,
                                   uint32_t screen_height) {
  BootLogoFinding found;
  if (table.size() != kBgrtSize || std::memcmp(table.data(), "BGRT", 4) != 0 || Le32(table.data() + 4) != kBgrtSize) {
    found.problem = "not a 56-byte BGRT";
    return found;
  }
  uint8_t sum = 0;
  for (uint8_t byte : table) sum = static_cast<uint8_t>(sum + byte);
  if (sum != 0) {
    found.problem = "checksum";
    return found;
  }
  found.status = table[38];
  found.x = Le32(table.data() + 48);
  found.y = Le32(table.data() + 52);
  if (table[36] != 1 || table[37] != 0 || table[39] != 0) {
    found.problem = "version or image type";
    return found;
  }
  if (picture.size() < kBmpHeaders || picture[0] != 'B' || picture[1] != 'M') {
    found.problem = "no BMP at the image address";
    return found;
  }
  const int32_t width = static_cast<int32_t>(Le32(picture.data() + 18));
  const int32_t height = static_cast<int32_t>(Le32(picture.data() + 22));
  const uint16_t depth = static_cast<uint16_t>(picture[28] | picture[29] << 8);
  if (width <= 0 || height <= 0 || depth != 24 || Le32(picture.data() + 30) != 0) {
    found.problem = "not an uncompressed 24-bit BMP";
    return found;
  }
  found.width = static_cast<uint32_t>(width);
  found.height = static_cast<uint32_t>(height);
  const uint64_t stride = (uint64_t{found.width} * 3 + 3) / 4 * 4;
  if (Le32(picture.data() + 10) + stride * found.height > picture.size()) {
    found.problem = "BMP shorter than its pixels";
    return found;
  }
  if (uint64_t{found.x} + found.width > screen_width || uint64_t{found.y} + found.height > screen_height) {
    found.problem = "picture off the screen";
    return found;
  }
  return found;
}

void LogBootLogoTable() {
  const base::Bytes table = FindBgrt();
  if (table.empty()) {
    LogLine("target").Text("no boot-logo table");
    return;
  }
  uint32_t screen_width = 0;
  uint32_t screen_height = 0;
  if (auto screen = uefi::LocateProtocol<uefi::GraphicsOutput>();
      screen.ok() && (*screen)->Mode != nullptr && (*screen)->Mode->Info != nullptr) {
    screen_width = (*screen)->Mode->Info->HorizontalResolution;
    screen_height = (*screen)->Mode->Info->VerticalResolution;
  }
  base::Bytes picture;
  if (table.size() == kBgrtSize) {
    const auto* image = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Le64(table.data() + 40)));
    if (image != nullptr && image[0] == 'B' && image[1] == 'M') {
      const uint32_t size = Le32(image + 2);
      if (size >= kBmpHeaders && size <= (64u << 20)) picture = base::Bytes(image, size);
    }
  }
  const BootLogoFinding found = CheckBootLogoTable(table, picture, screen_width, screen_height);
  LogLine line("target");
  if (!found.problem.empty()) {
    line.Text("boot-logo table unsound: ").Text(found.problem);
    return;
  }
  line.Text("boot-logo table sound: ")
      .Decimal(found.width)
      .Text("x")
      .Decimal(found.height)
      .Text(" at ")
      .Decimal(found.x)
      .Text(",")
      .Decimal(found.y)
      .Text(" on ")
      .Decimal(screen_width)
      .Text("x")
      .Decimal(screen_height)
      .Text(", status ")
      .Decimal(found.status);
}

}  // namespace board
