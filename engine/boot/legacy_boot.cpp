#include "engine/boot/legacy_boot.h"

#include "engine/boot/boot_options.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/launch.h"
#include "engine/boot/legacy_devices.h"
#include "engine/core/engine.h"
#include "engine/post/boot_logo_table.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "protocols/console_control.h"
#include "uefi/firmware.h"

namespace engine {

using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uint16_t kFirstPriority = 0;

bool InGroup(const LegacyGroup& group, uint16_t index) {
  for (size_t i = 0; i < group.count; ++i) {
    if (group.word(i) == index) return true;
  }
  return false;
}

// LegacyDevOrder as stored: the priorities follow what was saved, not what setup shows.
struct StoredOrder {
  Result<VariableData> value = ReadVariableAlloc(u"LegacyDevOrder", kLegacyDevOrderGuid);

  Result<LegacyGroup> GroupOf(const BootOptionRecord& record) const {
    if (!value.ok()) return value.status();
    return ReadLegacyGroup(value->bytes.span().first(value->size), record.group_offset);
  }
};

void Prioritize(BbsInfo& bbs, const StoredOrder& stored, const BootOptionRecord& record, PriorityClaim claim,
                uint16_t& next) {
  // A malformed group gives its devices nothing.
  Result<LegacyGroup> group = stored.GroupOf(record);
  if (!group.ok()) return;
  PrioritizeBbsGroup(bbs.table, *group, std::span<const BbsDevice>(record.devices.begin(), record.devices.size()),
                     claim, next);
}

uint16_t ReadBootCurrent() {
  uint16_t current = 0;
  uint64_t size = sizeof current;
  if (uefi::Runtime().GetVariable(u"BootCurrent", &uefi::kGlobalVariableGuid, nullptr, &size, &current) != 0 ||
      size != sizeof current) {
    return 0xFFFF;
  }
  return current;
}

}  // namespace

void ResetBbsPriorities(std::span<uefi::BbsTableEntry> table) {
  namespace priority = uefi::bbs_priority;
  for (uefi::BbsTableEntry& entry : table) {
    const uint16_t now = entry.BootPriority;
    if (now != priority::kDoNotBoot && now != priority::kLowest && now != priority::kIgnore) {
      entry.BootPriority = priority::kUnprioritized;
    }
  }
}

void PrioritizeBbsGroup(std::span<uefi::BbsTableEntry> table, const LegacyGroup& group,
                        std::span<const BbsDevice> devices, PriorityClaim claim, uint16_t& next) {
  namespace priority = uefi::bbs_priority;
  for (const BbsDevice& device : devices) {
    if (!InGroup(group, device.index) && device.index < table.size()) {
      table[device.index].BootPriority = priority::kDoNotBoot;
    }
  }
  for (size_t i = 0; i < group.count; ++i) {
    const uint16_t word = group.word(i);
    if (word >= 0x100 || word >= table.size()) continue;  // disabled, or no device of this BIOS
    // The table is packed: its fields are read and written by value.
    const uint16_t held = table[word].BootPriority;
    const bool takes = claim == PriorityClaim::kUnlessFirstOrBarred
                           ? held != kFirstPriority && held != priority::kDoNotBoot
                           : held == priority::kUnprioritized;
    if (takes) table[word].BootPriority = next++;
  }
}

Status SetBbsPrioritiesForBoot(Engine& engine, const BootOptionRecord& record, std::span<const uint16_t> order) {
  BbsInfo bbs = TRY(GetBbsInfo());
  ResetBbsPriorities(bbs.table);
  const StoredOrder stored;
  uint16_t next = kFirstPriority;
  if (order.empty()) {
    if (record.legacy()) Prioritize(bbs, stored, record, PriorityClaim::kUnlessFirstOrBarred, next);
    return base::kSuccess;
  }
  for (const uint16_t number : order) {
    const BootOptionRecord* option = engine.boot().options.FindBootOption(number);
    if (option != nullptr && option->legacy()) {
      Prioritize(bbs, stored, *option, PriorityClaim::kUnlessFirstOrBarred, next);
    }
  }
  return base::kSuccess;
}

Status SetBbsPrioritiesForDevice(Engine& engine, const BootOptionRecord& record, size_t position) {
  BbsInfo bbs = TRY(GetBbsInfo());
  ResetBbsPriorities(bbs.table);
  if (position < record.devices.size()) {
    if (uefi::BbsTableEntry* chosen = bbs.entry(record.devices[position].index)) chosen->BootPriority = kFirstPriority;
  }
  const StoredOrder stored;
  Result<VariableData> order = ReadVariableAlloc(u"BootOrder", uefi::kGlobalVariableGuid);
  if (!order.ok()) return base::kSuccess;
  uint16_t next = kFirstPriority + 1;
  for (size_t at = 0; at + 2 <= order->size; at += 2) {
    const auto number = static_cast<uint16_t>(order->bytes[at] | (order->bytes[at + 1] << 8));
    const BootOptionRecord* option = engine.boot().options.FindBootOption(number);
    if (option != nullptr && option->legacy()) {
      Prioritize(bbs, stored, *option, PriorityClaim::kOnlyUnprioritized, next);
    }
  }
  return base::kSuccess;
}

Status LaunchLegacyDevice(Engine& engine, Bytes path) {
  if (Result<protocols::ConsoleControl*> control = uefi::LocateProtocol<protocols::ConsoleControl>(); control.ok()) {
    protocols::ScreenMode mode = protocols::ScreenMode::kText;
    if ((*control)->GetMode(*control, &mode, nullptr, nullptr) == 0 && mode != protocols::ScreenMode::kText) {
      (*control)->SetMode(*control, protocols::ScreenMode::kText);
      ClearLogoStatus(engine);
    }
  }
  engine.hooks().Call(engine, Hook::kBeforeLegacyBoot, nullptr);
  RemoveBgrtTable(engine);
  uefi::LegacyBios* bios = TRY(uefi::LocateProtocol<uefi::LegacyBios>());
  DebugLine(u"Boot: legacy boot, device type %x\n", BbsDeviceType(path).value_or(0));
  auto* device = reinterpret_cast<uefi::BbsDevicePath*>(const_cast<uint8_t*>(path.data()));
  const Status booted = uefi::ToStatus(bios->LegacyBoot(bios, device, 0, nullptr));
  DebugLine(u"Boot: legacy boot returned %r\n", booted.raw());
  ShowSecureBootViolation(engine, booted, ViolationKind::kLegacy);
  return booted;
}

uint64_t RetryLegacyGroup(Engine& engine, uint64_t, uint64_t) {
  Result<BbsInfo> bbs = GetBbsInfo();
  if (!bbs.ok()) return uefi::ToRaw(bbs.status());
  const BootOptionRecord* record = engine.boot().options.FindBootOption(ReadBootCurrent());
  if (record == nullptr || !record->legacy() || record->devices.size() < 2) return 0;
  auto* device = reinterpret_cast<uefi::BbsDevicePath*>(const_cast<uint8_t*>(record->path.data()));
  for (size_t i = 1; i < record->devices.size(); ++i) {
    const Status again = uefi::ToStatus(bbs->bios->LegacyBoot(bbs->bios, device, 0, nullptr));
    DebugLine(u"Boot: legacy boot of Boot%04X again returned %r\n", record->number, again.raw());
  }
  return 0;
}

void BootAnyLegacyDevice() {
  Result<uefi::LegacyBios*> bios = uefi::LocateProtocol<uefi::LegacyBios>();
  if (!bios.ok()) return;
  const Status booted = uefi::ToStatus((*bios)->LegacyBoot(*bios, nullptr, 0, nullptr));
  DebugLine(u"Boot: legacy boot of any device returned %r\n", booted.raw());
}

}  // namespace engine
