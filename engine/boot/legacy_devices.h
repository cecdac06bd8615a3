// The legacy (BBS) boot devices: what the Legacy BIOS reports, the groups of LegacyDevOrder kept in step with it and
// with BootOrder, and the names the devices are shown by. A legacy boot option stands for the group of its BBS
// device type; the group lists the devices in priority order and marks the disabled ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "engine/boot/legacy_device_text.h"
#include "uefi/guid.h"
#include "uefi/legacy_bios.h"

namespace engine {

class Engine;
class OptionList;
struct BootOptionRecord;

inline constexpr uefi::Guid kLegacyDevOrderGuid = uefi::MakeGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652");
// Device paths of legacy devices that stay disabled, each with its end node, one after the other.
inline constexpr uefi::Guid kDisabledDevsGuid = uefi::MakeGuid("B4909CF3-7B93-4751-9BD8-5BA8220B9BB2");

// A device's name holds at most this many characters.
inline constexpr size_t kBbsNameChars = 50;

// What the Legacy BIOS reports, bounded by its own counts: a device index read from a variable is looked up through
// entry(), which answers null past the table.
struct BbsInfo {
  uefi::LegacyBios* bios = nullptr;
  std::span<uefi::BbsTableEntry> table;
  std::span<const uefi::HddInfo> drives;

  uefi::BbsTableEntry* entry(size_t index) const { return index < table.size() ? &table[index] : nullptr; }
  // The handle in the entry's IBV fields; null past the table.
  uefi::Handle handle(size_t index) const;
  // IDENTIFY word 76 (the SATA capabilities) of the drive that the BIOS lists for the device, when it lists one.
  std::optional<uint16_t> SataCapabilities(size_t index) const;
};

// kNotFound without a Legacy BIOS, else its GetBbsInfo's status.
base::Result<BbsInfo> GetBbsInfo();

// The device text of the device at a BBS index (the text of its handle's path), at most 50 characters.
base::Result<base::Text> GetBbsDeviceText(Engine& engine, const BbsInfo& bbs, uint16_t index);

// The name of the device at a BBS index: its BBS description, else its device text and the type name ("Unknown"
// for a missing part), then the size text of its disk.
base::Result<base::Text> BbsDeviceName(Engine& engine, const BbsInfo& bbs, uint16_t index, uint32_t group_type);

// True when the device has no handle or no device path, or DisabledDevs lists its path.
bool IsDeviceInDisabledDevs(const BbsInfo& bbs, uint16_t index);

// Whether a LegacyDevOrder group whose first device has `device` as handle belongs to the option.
bool IsGroupOfOption(const BootOptionRecord& record, uint32_t group_type, uefi::Handle device);

// Reconciles LegacyDevOrder and BootOrder with the present devices and fills the legacy fields of the records: each
// legacy option in BootOrder takes the first unused group of its type, its disabled devices go last, and an option
// without a group leaves BootOrder. Writes LegacyDev (the groups placed) and LegacyGroup. Without a Legacy BIOS
// nothing is written; at a malformed group nothing at all.
base::Status SyncLegacyDevOrder(Engine& engine, OptionList& boot);

// The name a legacy option is shown by: its first device's, from the cached LegacyDevOrder; null for a malformed
// group.
const char16_t* GetBbsGroupName(Engine& engine, const BootOptionRecord& record);

}  // namespace engine
