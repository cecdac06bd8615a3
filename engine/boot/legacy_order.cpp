#include "engine/boot/legacy_order.h"

#include <cstring>

#include "engine/boot/boot_options.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/legacy_devices.h"
#include "engine/boot/legacy_groups.h"
#include "engine/boot/priority_choice.h"
#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/support/device_path_builder.h"
#include "engine/support/variable_read.h"
#include "uefi/firmware.h"

namespace engine {

using base::Buffer;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr uint32_t kDisabledDevsAttributes = 0x3;

const BootOptionRecord* FindLegacy(Engine& engine, std::optional<uint16_t> number) {
  if (!number) return nullptr;
  const BootOptionRecord* record = engine.boot().options.FindBootOption(*number);
  return record != nullptr && record->legacy() ? record : nullptr;
}

BootOptionRecord* FindRecord(Engine& engine, uint16_t number) {
  OptionList& list = engine.boot().options.boot();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].number == number) return &list[i];
  }
  return nullptr;
}

// The words of the selected option's group inside a copy of the cached value, and where they start.
struct SelectedWords {
  Buffer value;
  LegacyGroup group;
};

Result<SelectedWords> CopySelectedGroup(Engine& engine) {
  const BootOptionRecord* selected = SelectedBbsGroup(engine);
  if (selected == nullptr) return base::kNotFound;
  Buffer value = TRY(engine.variables().GetCachedVariable(var_index::kLegacyDevOrder, 0));
  LegacyGroup group = TRY(ReadLegacyGroup(value.span(), selected->group_offset));
  return SelectedWords{std::move(value), group};
}

uint16_t WordAt(Bytes value, size_t at) { return static_cast<uint16_t>(value[at] | (value[at + 1] << 8)); }

bool HoldsIndex(const LegacyGroup& group, uint16_t index) {
  for (size_t i = 0; i < group.count; ++i) {
    if (static_cast<uint8_t>(group.word(i)) == index) return true;
  }
  return false;
}

}  // namespace

void SelectBbsGroup(Engine& engine, uint16_t n) {
  uint16_t seen = 0;
  for (const BootOptionRecord& record : engine.boot().options.boot().records()) {
    if (!record.legacy()) continue;
    if (seen++ == n) {
      engine.boot().selected_bbs_option = record.number;
      return;
    }
  }
}

const BootOptionRecord* SelectedBbsGroup(Engine& engine) {
  return FindLegacy(engine, engine.boot().selected_bbs_option);
}

void RememberSelectedBbsGroup(Engine& engine) {
  const BootOptionRecord* selected = SelectedBbsGroup(engine);
  engine.boot().remembered_bbs_option = selected != nullptr ? std::optional<uint16_t>(selected->number) : std::nullopt;
  if (selected == nullptr) engine.boot().selected_bbs_option.reset();
}

void RestoreSelectedBbsGroup(Engine& engine) {
  const BootOptionRecord* found = FindLegacy(engine, engine.boot().remembered_bbs_option);
  if (found == nullptr) return;
  engine.boot().selected_bbs_option = found->number;
  const auto count = static_cast<uint16_t>(found->devices.size());
  (void)engine.variables().SetCachedValue(var_index::kLegacyDeviceCount, 0, sizeof count,
                                          reinterpret_cast<const uint8_t*>(&count));
}

Result<Buffer> ApplyBbsPriorityChoice(Engine& engine, uint32_t offset, uint16_t chosen) {
  SelectedWords selected = TRY(CopySelectedGroup(engine));
  const size_t words_at = selected.group.offset + kLegacyGroupHeader;
  if (offset < words_at) return base::kInvalidParameter;
  const Bytes words = selected.value.span().subspan(words_at, 2 * selected.group.count);
  const Buffer changed = TRY(ApplyPriorityChoice(words, offset - static_cast<uint32_t>(words_at), chosen,
                                                 selected.group.count, engine.boot().options.boot_placeholder()));
  std::memcpy(selected.value.data() + words_at, changed.data(), changed.size());
  return std::move(selected.value);
}

Result<uint16_t> GetAdjacentBbsChoice(Engine& engine, uint32_t offset, bool previous) {
  SelectedWords selected = TRY(CopySelectedGroup(engine));
  const size_t words_at = selected.group.offset + kLegacyGroupHeader;
  if (offset < words_at || (offset - words_at) / 2 >= selected.group.count) return base::kInvalidParameter;
  const size_t position = (offset - words_at) / 2;
  const uint16_t placeholder = engine.boot().options.boot_placeholder();
  const uint16_t word = selected.group.word(position);
  if (word == placeholder) return word;
  if (previous) return selected.group.word(position == 0 ? 0 : position - 1);
  if (position + 1 < selected.group.count && selected.group.word(position + 1) != placeholder) {
    return selected.group.word(position + 1);
  }
  return word;
}

Result<Buffer> RebuildLegacyDevOrder(Engine& engine, Bytes defaults) {
  const BbsInfo bbs = TRY(GetBbsInfo());
  if (bbs.table.empty()) return base::kNotFound;
  Result<VariableData> stored = ReadVariableAlloc(u"LegacyDevOrder", kLegacyDevOrderGuid);
  if (!stored.ok()) return base::kNotFound;
  (void)engine;
  // Two hard-disk groups match only when both or neither are USB disks.
  return FitLegacyDevOrder(stored->bytes.span().first(stored->size), defaults,
                           [&](const LegacyGroup& present, const LegacyGroup& candidate) {
                             if (present.type != uefi::bbs_type::kHardDisk) return true;
                             if (present.count == 0 || candidate.count == 0) return false;
                             return IsUsbDevicePath(bbs.handle(static_cast<uint8_t>(present.word(0)))) ==
                                    IsUsbDevicePath(bbs.handle(static_cast<uint8_t>(candidate.word(0))));
                           });
}

Status ApplyDefaultLegacyDevOrder(Engine& engine, const CacheEntry& defaults, CacheEntry& current) {
  TRY(GetBbsInfo());
  Result<VariableData> order = ReadVariableAlloc(u"BootOrder", uefi::kGlobalVariableGuid);
  if (!order.ok() || order->size < 2) return base::kNotFound;
  const Bytes value = defaults.data.span();
  Buffer fitted = TRY(Buffer::Allocate(value.size()));
  std::memset(fitted.data(), 0, fitted.size());
  size_t filled = 0;
  // The records move to the new layout only once the whole order has fitted.
  base::List<std::pair<uint16_t, size_t>> offsets;
  for (size_t at = 0; at + 2 <= order->size; at += 2) {
    const BootOptionRecord* record = engine.boot().options.FindBootOption(WordAt(order->bytes.span(), at));
    if (record == nullptr) break;
    const std::optional<uint16_t> type = BbsDeviceType(record->path);
    if (!record->legacy() || !type || record->devices.empty()) continue;
    std::optional<LegacyGroup> found;
    TRY(ForEachLegacyGroup(value, [&](const LegacyGroup& group) {
      if (group.count == 0 || group.type != *type || !HoldsIndex(group, record->devices[0].index)) return true;
      found = group;
      return false;
    }));
    if (!found || filled + found->size() > fitted.size()) continue;
    std::memcpy(fitted.data() + filled, value.data() + found->offset, found->size());
    TRY(offsets.Append({record->number, filled}));
    filled += found->size();
  }
  for (const auto& [number, offset] : offsets) {
    if (BootOptionRecord* record = FindRecord(engine, number)) record->group_offset = offset;
  }
  Result<VariableData> stored = ReadVariableAlloc(u"LegacyDevOrder", kLegacyDevOrderGuid);
  const bool differs = stored.ok() && (stored->size > fitted.size() ||
                                       std::memcmp(stored->bytes.data(), fitted.data(), stored->size) != 0);
  current.data = std::move(fitted);
  if (differs) SignalGuidEvent(signal::kBootOrderChanged);
  return base::kSuccess;
}

Status SaveLegacyDevOrder(Engine& engine, CacheEntry& entry) {
  Result<VariableData> order = ReadVariableAlloc(u"BootOrder", uefi::kGlobalVariableGuid);
  if (!order.ok() || order->size < 2 || entry.data.empty()) return base::kSuccess;
  const Result<BbsInfo> bbs = GetBbsInfo();
  Buffer stored = TRY(Buffer::Allocate(entry.data.size()));
  Buffer shown = TRY(Buffer::Allocate(entry.data.size()));
  std::memset(stored.data(), 0, stored.size());
  std::memset(shown.data(), 0, shown.size());
  base::List<uint8_t> disabled_paths;
  size_t filled = 0;
  const uint16_t placeholder = engine.boot().options.boot_placeholder();
  for (size_t at = 0; at + 2 <= order->size; at += 2) {
    BootOptionRecord* record = FindRecord(engine, WordAt(order->bytes.span(), at));
    if (record == nullptr) break;
    if (!record->legacy()) continue;
    base::List<uint16_t> devices;
    TRY(devices.Reserve(record->devices.size()));
    for (const BbsDevice& device : record->devices) TRY(devices.Append(device.index));
    Result<BbsGroupSave> saved = StoreBbsGroup(entry.data.span(), record->group_offset,
                                               std::span<const uint16_t>(devices.begin(), devices.size()), placeholder,
                                               stored.span().subspan(filled), shown.span().subspan(filled));
    if (!saved.ok()) break;  // a malformed group ends the walk; what came before it is saved
    for (const uint16_t index : saved->newly_disabled) {
      const uefi::Handle handle = bbs.ok() ? bbs->handle(index) : nullptr;
      Result<uefi::DevicePathNode*> path = handle != nullptr ? uefi::HandleProtocol<uefi::DevicePathNode>(handle)
                                                             : Result<uefi::DevicePathNode*>(base::kNotFound);
      if (!path.ok()) continue;
      const size_t size = DevicePathSize(*path);
      const auto* bytes = reinterpret_cast<const uint8_t*>(*path);
      TRY(disabled_paths.Reserve(disabled_paths.size() + size));
      for (size_t i = 0; i < size; ++i) TRY(disabled_paths.Append(bytes[i]));
    }
    record->group_offset = filled;
    filled += saved->size;
  }
  entry.data = std::move(shown);

  Result<VariableData> before = ReadVariableAlloc(u"LegacyDevOrder", kLegacyDevOrderGuid);
  if (before.ok() &&
      (before->size != stored.size() || std::memcmp(before->bytes.data(), stored.data(), stored.size()) != 0)) {
    SignalGuidEvent(signal::kBootOrderChanged);
  }
  const uint32_t attributes = before.ok() ? before->attributes : var_attr::kOrder;
  const Status written = uefi::ToStatus(
      uefi::Runtime().SetVariable(u"LegacyDevOrder", &kLegacyDevOrderGuid, attributes, stored.size(), stored.data()));
  const Status listed = uefi::ToStatus(uefi::Runtime().SetVariable(
      u"DisabledDevs", &kDisabledDevsGuid, kDisabledDevsAttributes, disabled_paths.size(), disabled_paths.begin()));
  // Deleting a DisabledDevs that does not exist is no failure.
  if (written.IsError()) return written;
  return listed == base::kNotFound ? base::kSuccess : listed;
}

}  // namespace engine
