// Disk Info: what a storage driver knows of a disk's interface. WhichIde names the channel (an AHCI port) and the
// device on it.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct DiskInfo {
  static constexpr Guid kGuid = MakeGuid("D432A67F-14DC-484B-B3BB-3F0291849327");

  Guid Interface;  // the bus: IDE, AHCI, NVMe, ...
  EfiStatus(EFIAPI* Inquiry)(DiskInfo* self, void* data, uint32_t* size);
  EfiStatus(EFIAPI* Identify)(DiskInfo* self, void* data, uint32_t* size);
  EfiStatus(EFIAPI* SenseData)(DiskInfo* self, void* data, uint32_t* size, uint8_t* count);
  EfiStatus(EFIAPI* WhichIde)(DiskInfo* self, uint32_t* channel, uint32_t* device);
};
static_assert(sizeof(DiskInfo) == 48);

namespace disk_info {
inline constexpr Guid kAhciInterface = MakeGuid("9E498932-4ABC-45AF-A34D-0247787BE7C5");
inline constexpr Guid kIdeInterface = MakeGuid("5E948FE3-26D3-42B5-AF17-610287188DEC");
inline constexpr Guid kNvmeInterface = MakeGuid("3AB14680-5D3F-4A4D-BCDC-CC380018C7F7");
}  // namespace disk_info

}  // namespace uefi
