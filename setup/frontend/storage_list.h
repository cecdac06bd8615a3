// The storage device list: one text line for each of the board's six SATA ports and its M.2 slot, built once at
// GUI build from the drives the firmware found (EFI_DISK_INFO_PROTOCOL) and from how this processor's chipset
// wires its ports. A port without a drive, or a drive whose port cannot be told, reads "N/A".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "uefi/device_path.h"

namespace setup {

inline constexpr size_t kStorageEntryCount = 7;  // SATA6G_1-6, then M.2
inline constexpr size_t kStorageM2Index = 6;
inline constexpr size_t kStorageEntryBytes = 336;
inline constexpr size_t kStorageTextOffset = 80;
inline constexpr size_t kStorageTextChars = (kStorageEntryBytes - kStorageTextOffset) / 2;

void BuildStorageDeviceList();
void FreeStorageDeviceList();
// The text of entry `index` (the page copies it); null for an index past the list or before it is built.
void GetStorageDeviceRecord(uint32_t index, const char16_t** text);
// True for a SATA AHCI or NVM Express controller other than the chipset's own SATA controllers.
bool IsNonChipsetStorageController(const uefi::DevicePathNode* path);

// The device text of a drive from its IDENTIFY data: "model (N.NGB)" or "model ATAPI", at most `out.size() - 1`
// characters and terminated. Fails on data shorter than 512 bytes.
base::Result<void> FormatStorageDeviceText(std::span<const uint8_t> identify, std::span<char16_t> out);

}  // namespace setup
