#include "engine/boot/boot_entries.h"

#include <algorithm>
#include <utility>

#include "base/buffer.h"
#include "engine/boot/legacy_devices.h"
#include "engine/boot/legacy_groups.h"
#include "engine/boot/load_option.h"
#include "engine/core/engine.h"
#include "engine/variables/variable_cache.h"
#include "protocols/post_services.h"
#include "uefi/firmware.h"

namespace engine {

using base::Buffer;
using base::Result;
using base::Status;

namespace {

uint16_t WordAt(const Buffer& value, size_t i) { return static_cast<uint16_t>(value[2 * i] | (value[2 * i + 1] << 8)); }

void PutWord(Buffer& value, size_t i, uint16_t word) {
  value[2 * i] = static_cast<uint8_t>(word);
  value[2 * i + 1] = static_cast<uint8_t>(word >> 8);
}

bool OrderHolds(const Buffer& order, size_t entries, uint16_t number) {
  for (size_t i = 0; i < entries; ++i) {
    if (WordAt(order, i) == number) return true;
  }
  return false;
}

// The cached BootOrder with every position from the first placeholder on given, in list order, to the options it
// does not name; the rest of the value is left as it is.
Result<Buffer> CachedEntryOrder(Engine& engine) {
  const BootOptions& options = engine.boot().options;
  Buffer order = TRY(engine.variables().GetCachedVariable(var_index::kBootOrder, 0));
  const size_t entries = order.size() / 2;
  size_t at = 0;
  while (at < entries && WordAt(order, at) != options.boot_placeholder()) ++at;
  for (const BootOptionRecord& record : options.boot().records()) {
    if (at == entries) break;
    if (OrderHolds(order, entries, record.number)) continue;
    PutWord(order, at++, record.number);
  }
  return order;
}

// The options in the order the entries are taken in.
size_t EntriesOf(const BootOptionRecord& record) { return record.legacy() ? record.devices.size() : 1; }

}  // namespace

std::optional<BootEntry> FindBootEntry(Engine& engine, size_t n, EntryOrder order) {
  const BootOptions& options = engine.boot().options;
  size_t first = 0;  // the number of the option's first entry
  const auto take = [&](const BootOptionRecord& record) -> std::optional<BootEntry> {
    const size_t count = EntriesOf(record);
    if (n < first + count) return BootEntry{&record, n - first};
    first += count;
    return std::nullopt;
  };
  if (order == EntryOrder::kList) {
    for (const BootOptionRecord& record : options.boot().records()) {
      if (std::optional<BootEntry> found = take(record)) return found;
    }
    return std::nullopt;
  }
  Result<Buffer> entries = CachedEntryOrder(engine);
  if (!entries.ok()) return std::nullopt;
  // The walk ends at the first number that names no option.
  for (size_t i = 0; i < entries->size() / 2; ++i) {
    const BootOptionRecord* record = options.FindBootOption(WordAt(*entries, i));
    if (record == nullptr) return std::nullopt;
    if (std::optional<BootEntry> found = take(*record)) return found;
  }
  return std::nullopt;
}

namespace {

struct DeleteTexts {
  const char16_t* message;
  uint32_t order_index;
  uint32_t count_index;
};

Status DeleteOption(Engine& engine, OptionList& list, OptionList& deleted, uint16_t number, const DeleteTexts& texts,
                    protocols::PostServicesProtocol& post) {
  size_t found = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].number == number) {
      found = i;
      break;
    }
  }
  if (found == list.size()) return base::kNotFound;
  if (list[found].legacy()) return base::kSuccess;
  if (engine.tables().variable_count() <= texts.order_index) return base::kSuccess;
  Result<Buffer> order = engine.variables().GetCachedVariable(texts.order_index, 0);
  if (!order.ok()) return base::kSuccess;
  VariableCache* cache = engine.variables().current();
  if (cache == nullptr || texts.order_index >= cache->size()) return base::kSuccess;

  TRY(deleted.Append(list.Remove(found)));
  const size_t remaining = list.size();
  // The first (count - 1) numbers of the order other than the deleted one.
  size_t kept = 0;
  for (size_t i = 0; i < order->size() / 2 && kept < remaining; ++i) {
    const uint16_t word = WordAt(*order, i);
    if (word != number) PutWord(*order, kept++, word);
  }
  (*cache)[texts.order_index].data = TRY(Buffer::CopyOf(order->span().first(kept * 2)));

  const auto count = static_cast<uint16_t>(remaining);
  Status written =
      engine.variables().SetCachedValue(texts.count_index, 0, sizeof count, reinterpret_cast<const uint8_t*>(&count));
  if (written.ok() && texts.count_index == var_index::kBootOptionCount) {
    const uint16_t entries = CountBootEntries(engine.boot().options);
    written = engine.variables().SetCachedValue(var_index::kBootMenuCount, 0, sizeof entries,
                                                reinterpret_cast<const uint8_t*>(&entries));
  }
  if (written.IsError()) return written;
  uint8_t answer = 0;
  return uefi::ToStatus(post.MessageBox(u"SUCCESS", texts.message, 1, &answer));
}

}  // namespace

uint16_t CountBootEntries(const BootOptions& options) {
  size_t count = 0;
  for (const BootOptionRecord& record : options.boot().records()) count += EntriesOf(record);
  return static_cast<uint16_t>(count);
}

const char16_t* GetBootOptionName(Engine& engine, const BootOptionRecord& record) {
  return record.legacy() ? GetBbsGroupName(engine, record) : record.description.c_str();
}

const char16_t* GetBootEntryName(Engine& engine, size_t n, bool from_boot_order) {
  const std::optional<BootEntry> entry =
      FindBootEntry(engine, n, from_boot_order ? EntryOrder::kBootOrder : EntryOrder::kList);
  if (!entry) return nullptr;
  if (entry->record->legacy()) return entry->record->devices[entry->device].name.c_str();
  return entry->record->description.c_str();
}

bool IsBbsDeviceDisabled(Engine& engine, const BootOptionRecord& record, size_t position, bool by_order) {
  if (IsBootOptionDisabled(engine, record, by_order) || position >= record.devices.size()) return true;
  Result<Buffer> cached = engine.variables().GetCachedVariable(var_index::kLegacyDevOrder, 0);
  if (!cached.ok()) return true;
  Result<LegacyGroup> group = ReadLegacyGroup(cached->span(), record.group_offset);
  if (!group.ok()) return true;
  if (by_order) {
    const size_t words = std::min(group->count, record.devices.size());
    for (size_t i = 0; i < words; ++i) {
      if (group->word(i) == record.devices[position].index) return false;
    }
    return true;
  }
  return position < group->count && group->word(position) == engine.boot().options.boot_placeholder();
}

bool IsBootOptionDisabled(Engine& engine, const BootOptionRecord& record, bool by_order) {
  if (!by_order) return !record.active();
  Result<Buffer> order = engine.variables().GetCachedVariable(var_index::kBootOrder, 0);
  if (!order.ok()) return true;
  const size_t entries = std::min(engine.boot().options.boot().size(), order->size() / 2);
  return !OrderHolds(*order, entries, record.number);
}

bool IsBootEntryDisabled(Engine& engine, size_t n, bool from_boot_order, bool by_order) {
  if (from_boot_order && !engine.variables().GetCachedVariable(var_index::kBootOrder, 0).ok()) return true;
  const std::optional<BootEntry> entry =
      FindBootEntry(engine, n, from_boot_order ? EntryOrder::kBootOrder : EntryOrder::kList);
  if (!entry) return false;
  if (entry->record->legacy()) return IsBbsDeviceDisabled(engine, *entry->record, entry->device, by_order);
  return IsBootOptionDisabled(engine, *entry->record, by_order);
}

Status DeleteBootOption(Engine& engine, uint16_t number) {
  protocols::PostServicesProtocol* post = TRY(uefi::LocateProtocol<protocols::PostServicesProtocol>());
  BootOptions& options = engine.boot().options;
  return DeleteOption(engine, options.boot(), options.deleted_boot(), number,
                      {u"Boot Option Deleted Successfully", var_index::kBootOrder, var_index::kBootOptionCount}, *post);
}

Status DeleteDriverOption(Engine& engine, uint16_t number) {
  BootOptions& options = engine.boot().options;
  if (options.drivers().empty()) return base::kSuccess;
  Result<protocols::PostServicesProtocol*> post = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (!post.ok()) return base::kSuccess;
  return DeleteOption(engine, options.drivers(), options.deleted_drivers(), number,
                      {u"Driver Deleted Successfully", var_index::kDriverOrder, var_index::kDriverOptionCount}, **post);
}

void MoveHiddenOptionsLast(const OptionList& list, std::span<uint16_t> order) {
  const auto hidden = [&](uint16_t number) {
    const BootOptionRecord* record = list.Find(number);
    return record != nullptr && (record->attributes & load_option::kHidden) != 0;
  };
  for (size_t at = 0; at < order.size(); ++at) {
    if (!hidden(order[at])) continue;
    for (size_t next = at + 1; next < order.size(); ++next) {
      if (hidden(order[next])) continue;
      std::swap(order[at], order[next]);
      break;
    }
  }
}

}  // namespace engine
