#include "engine/boot/legacy_devices.h"

#include <cstddef>
#include <cstring>

#include "base/buffer.h"
#include "engine/boot/boot_options.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/legacy_device_text.h"
#include "engine/boot/legacy_groups.h"
#include "engine/boot/load_option.h"
#include "engine/core/engine.h"
#include "engine/support/device_path_builder.h"
#include "engine/support/format_string.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "engine/variables/variable_cache.h"
#include "resources/strings/string_ids.h"
#include "uefi/block_io.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"

namespace engine {

using base::Buffer;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

namespace dp = uefi::device_path;

// The legacy drive node of the platform's legacy support: bus, device, function, then the drive number.
constexpr uint8_t kLegacyDriveSubtype = 9;
constexpr size_t kLegacyDriveNodeSize = 15;
constexpr uint16_t kIdentifySataWord = 76;
constexpr char16_t kUnknown[] = u"Unknown";

uint64_t Field(Bytes node, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(node[at + i]) << (8 * i);
  return value;
}

// The path a handle carries, bounded by its own node lengths.
Bytes HandlePath(uefi::Handle handle) {
  if (handle == nullptr) return {};
  Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
  if (!path.ok() || *path == nullptr) return {};
  const DevicePathExtent extent = MeasureDevicePath(*path);
  if (!extent.terminated) return {};
  return Bytes(reinterpret_cast<const uint8_t*>(*path), extent.size());
}

uint16_t TypeNameId(uint32_t type) {
  switch (type) {
    case uefi::bbs_type::kFloppy:
      return strings::kBbsTypeFloppy;
    case uefi::bbs_type::kHardDisk:
      return strings::kBbsTypeHardDisk;
    case uefi::bbs_type::kCdRom:
      return strings::kBbsTypeCdRom;
    case uefi::bbs_type::kUsb:
      return strings::kBbsTypeUsb;
    case uefi::bbs_type::kEmbeddedNetwork:
      return strings::kBbsTypeEmbeddedNetwork;
    case uefi::bbs_type::kBev:
      return strings::kBbsTypeBev;
    default:
      return 0;
  }
}

// The BBS description: ASCII in low memory at a real-mode address, read through the hardware seam.
std::optional<base::Text> Description(const uefi::BbsTableEntry& entry) {
  const uint64_t address = uint64_t{entry.DescStringSegment} * 16 + entry.DescStringOffset;
  if (address == 0) return std::nullopt;
  char16_t chars[kBbsNameChars + 1] = {};
  size_t length = 0;
  while (length < kBbsNameChars) {
    const uint8_t c = uefi::Hardware().MmioRead8(address + length);
    if (c == 0) break;
    chars[length++] = c < 0x80 ? c : u'?';
  }
  Result<base::Text> text = base::Text::Copy(base::Ucs2View(chars, length));
  if (!text.ok()) return std::nullopt;
  return std::move(*text);
}

// The path of the Block I/O whose legacy drive node names the entry's bus, device, function and drive number.
Bytes LegacyDrivePath(const uefi::BbsTableEntry& entry) {
  Result<uefi::HandleBuffer> handles = uefi::LocateHandles<uefi::BlockIo>();
  if (!handles.ok()) return {};
  for (uefi::Handle handle : handles->handles()) {
    const Bytes path = HandlePath(handle);
    size_t at = 0;
    while (at + 4 <= path.size()) {
      const size_t length = static_cast<size_t>(path[at + 2] | (path[at + 3] << 8));
      if (length < 4 || length > path.size() - at || path[at] == dp::kEnd) break;
      const Bytes node = path.subspan(at, length);
      if (node[0] == dp::kBbs && node[1] == kLegacyDriveSubtype && length >= kLegacyDriveNodeSize &&
          node[4] == static_cast<uint8_t>(entry.Bus) && node[5] == static_cast<uint8_t>(entry.Device) &&
          node[6] == static_cast<uint8_t>(entry.Function) && Field(node, 7, 8) == entry.AssignedDriveNumber) {
        return path;
      }
      at += length;
    }
  }
  return {};
}

// "%s %s" of the two parts (with a blank after them when asked), cut at `limit` characters.
Result<base::Text> JoinName(std::u16string_view first, std::u16string_view second, size_t limit, bool trailing_blank) {
  char16_t joined[kBbsNameChars + 1] = {};
  size_t length = 0;
  const auto put = [&](std::u16string_view part) {
    for (const char16_t c : part) {
      if (length < limit) joined[length++] = c;
    }
  };
  put(first);
  put(u" ");
  put(second);
  if (trailing_blank) put(u" ");
  return base::Text::Copy(base::Ucs2View(joined, length));
}

void WriteWord(const char16_t* name, uint16_t value) {
  uefi::Runtime().SetVariable(name, &kLegacyDevOrderGuid, var_attr::kBootService, sizeof value, &value);
}

uint16_t WordAt(Bytes value, size_t at) { return static_cast<uint16_t>(value[at] | (value[at + 1] << 8)); }

}  // namespace

uefi::Handle BbsInfo::handle(size_t index) const {
  const uefi::BbsTableEntry* found = entry(index);
  return found != nullptr ? uefi::BbsEntryHandle(*found) : nullptr;
}

std::optional<uint16_t> BbsInfo::SataCapabilities(size_t index) const {
  // Two drives to a channel: odd indexes are the master of channel (index - 1) / 2, even ones its slave.
  const size_t channel = index == 0 ? 0 : (index - 1) / 2;
  const size_t drive = index % 2 == 1 ? 0 : 1;
  if (channel >= drives.size()) return std::nullopt;
  // The records are packed: the word is copied out, not referred to.
  uint16_t word = 0;
  std::memcpy(&word,
              reinterpret_cast<const uint8_t*>(&drives[channel]) + offsetof(uefi::HddInfo, IdentifyDrive) +
                  (256 * drive + kIdentifySataWord) * sizeof word,
              sizeof word);
  return word;
}

Result<BbsInfo> GetBbsInfo() {
  BbsInfo info;
  info.bios = TRY(uefi::LocateProtocol<uefi::LegacyBios>());
  uint16_t hdd_count = 0;
  uint16_t bbs_count = 0;
  uefi::HddInfo* drives = nullptr;
  uefi::BbsTableEntry* table = nullptr;
  TRY(uefi::ToStatus(info.bios->GetBbsInfo(info.bios, &hdd_count, &drives, &bbs_count, &table)));
  if (table != nullptr) info.table = std::span<uefi::BbsTableEntry>(table, bbs_count);
  if (drives != nullptr) info.drives = std::span<const uefi::HddInfo>(drives, hdd_count);
  return info;
}

Result<base::Text> GetBbsDeviceText(Engine& engine, const BbsInfo& bbs, uint16_t index) {
  const std::optional<DeviceText> text = ChooseDeviceText(HandlePath(bbs.handle(index)), bbs.SataCapabilities(index));
  if (!text) return base::kNotFound;
  base::Text format = TRY(engine.strings().GetHiiString(kEngineStrings, text->string_id));
  char16_t out[kBbsNameChars + 1] = {};
  if (text->address[0] != 0) {
    FormatString(out, format.c_str(), text->address);
  } else {
    FormatString(out, format.c_str(), text->first, text->second);
  }
  return base::Text::Copy(base::Ucs2View(out, base::Ucs2Length(out)));
}

Result<base::Text> BbsDeviceName(Engine& engine, const BbsInfo& bbs, uint16_t index, uint32_t group_type) {
  const uefi::BbsTableEntry* entry = bbs.entry(index);
  base::Text name;
  if (std::optional<base::Text> described = entry != nullptr ? Description(*entry) : std::nullopt) {
    name = std::move(*described);
  } else {
    Result<base::Text> device = GetBbsDeviceText(engine, bbs, index);
    const uint16_t type_id = TypeNameId(entry != nullptr ? entry->DeviceType : group_type);
    Result<base::Text> type =
        type_id != 0 ? engine.strings().GetHiiString(kEngineStrings, type_id) : Result<base::Text>(base::kNotFound);
    name = TRY(
        JoinName(device.ok() ? device->view() : kUnknown, type.ok() ? type->view() : kUnknown, kBbsNameChars, false));
  }
  if (entry == nullptr) return name;
  Bytes path = HandlePath(bbs.handle(index));
  if (path.empty() && entry->DeviceType != uefi::bbs_type::kCdRom) path = LegacyDrivePath(*entry);
  Result<base::Text> size_text = path.empty() ? Result<base::Text>(base::kNotFound) : NameFromDevicePath(path);
  if (!size_text.ok()) return name;
  std::u16string_view kept = name.view();
  while (!kept.empty() && kept.back() == u' ') kept.remove_suffix(1);
  // The size text starts and ends with a blank of its own.
  std::u16string_view size = size_text->view();
  while (!size.empty() && size.front() == u' ') size.remove_prefix(1);
  while (!size.empty() && size.back() == u' ') size.remove_suffix(1);
  return JoinName(kept, size, kBbsNameChars - 1, true);
}

bool IsDeviceInDisabledDevs(const BbsInfo& bbs, uint16_t index) {
  const Bytes path = HandlePath(bbs.handle(index));
  if (path.empty()) return true;
  Result<VariableData> listed = ReadVariableAlloc(u"DisabledDevs", kDisabledDevsGuid);
  if (!listed.ok()) return false;
  Bytes rest = listed->bytes.span().first(listed->size);
  while (!rest.empty()) {
    const DevicePathExtent extent = MeasureDevicePath(rest);
    if (!extent.terminated) break;
    if (extent.size() == path.size() && std::memcmp(rest.data(), path.data(), path.size()) == 0) return true;
    rest = rest.subspan(extent.size());
  }
  return false;
}

bool IsGroupOfOption(const BootOptionRecord& record, uint32_t group_type, uefi::Handle device) {
  char16_t name[11];
  OptionName(OptionKind::kBoot, record.number, name);
  Result<VariableData> stored = ReadVariableAlloc(name, uefi::kGlobalVariableGuid);
  if (!stored.ok()) return false;
  Result<LoadOption> parsed = ParseLoadOption(stored->bytes.span().first(stored->size));
  if (!parsed.ok()) return false;
  const size_t first = DevicePathSize(Bytes(record.path));
  if (first == parsed->path.size()) return true;
  // A second path after the BBS node's names the device the option was made for.
  const Bytes second = parsed->path.subspan(first);
  const Bytes own = HandlePath(device);
  if (own.empty()) return true;
  if (own.size() == second.size() && std::memcmp(own.data(), second.data(), own.size()) == 0) return true;
  const std::optional<uint16_t> option_type = BbsDeviceType(record.path);
  return own[0] == group_type || (option_type && own[0] == *option_type);
}

Status SyncLegacyDevOrder(Engine& engine, OptionList& boot) {
  Result<BbsInfo> bbs = GetBbsInfo();
  if (!bbs.ok()) return bbs.status();
  Result<VariableData> legacy = ReadVariableAlloc(u"LegacyDevOrder", kLegacyDevOrderGuid);
  Result<VariableData> order = ReadVariableAlloc(u"BootOrder", uefi::kGlobalVariableGuid);
  if (!legacy.ok() || !order.ok()) {
    WriteWord(u"LegacyDev", 0);
    WriteWord(u"LegacyGroup", 0);
    return base::kSuccess;
  }
  // The working copy: a group taken by an option gets type 0xFF, so that no later option takes it too.
  Buffer groups = TRY(Buffer::CopyOf(legacy->bytes.span().first(legacy->size)));
  Buffer placed = TRY(Buffer::Allocate(groups.size()));
  Buffer kept = TRY(Buffer::Allocate(order->size));
  std::memset(placed.data(), 0, placed.size());
  size_t placed_size = 0;
  size_t kept_size = 0;
  uint16_t group_count = 0;
  const auto keep = [&](uint16_t number) {
    kept[kept_size] = static_cast<uint8_t>(number);
    kept[kept_size + 1] = static_cast<uint8_t>(number >> 8);
    kept_size += 2;
  };

  for (size_t at = 0; at + 2 <= order->size; at += 2) {
    const uint16_t number = WordAt(order->bytes.span(), at);
    BootOptionRecord* record = nullptr;
    for (size_t i = 0; i < boot.size(); ++i) {
      if (boot[i].number == number) record = &boot[i];
    }
    if (record == nullptr) continue;
    const std::optional<uint16_t> type = BbsDeviceType(record->path);
    if (!record->legacy() || !type) {
      keep(number);
      continue;
    }
    std::optional<LegacyGroup> found;
    const Status walked = ForEachLegacyGroup(groups.span(), [&](const LegacyGroup& group) {
      if (group.count == 0 || group.type != *type) return true;
      if (!IsGroupOfOption(*record, group.type, bbs->handle(static_cast<uint8_t>(group.word(0))))) return true;
      found = group;
      return false;
    });
    if (walked.IsError()) return walked;  // a malformed value is left as it is, and so is everything else
    if (!found) continue;
    keep(number);
    ++group_count;

    // The group's copy: the devices that may be enabled again are, and the disabled ones go last.
    base::List<uint16_t> words;
    TRY(words.Reserve(found->count));
    for (size_t i = 0; i < found->count; ++i) TRY(words.Append(found->word(i)));
    ArrangeGroupWords(std::span<uint16_t>(words.begin(), words.size()), [&](uint8_t index) {
      return found->type != uefi::bbs_type::kEmbeddedNetwork && IsDeviceInDisabledDevs(*bbs, index);
    });
    std::memcpy(placed.data() + placed_size, groups.data() + found->offset, kLegacyGroupHeader);
    for (size_t i = 0; i < words.size(); ++i) {
      std::memcpy(placed.data() + placed_size + kLegacyGroupHeader + 2 * i, &words[i], 2);
    }
    record->group_offset = placed_size;
    placed_size += found->size();
    record->devices.Clear();
    TRY(record->devices.Reserve(words.size()));
    for (const uint16_t word : words) {
      const auto index = static_cast<uint8_t>(word);
      Result<base::Text> name = BbsDeviceName(engine, *bbs, index, found->type);
      DebugLine(u"Boot: Boot%04X legacy device %d%s \"%s\"\n", number, index, word >= 0x100 ? u" (disabled)" : u"",
                name.ok() ? name->c_str() : u"");
      TRY(record->devices.Append(BbsDevice{index, name.ok() ? std::move(*name) : base::Text()}));
    }
    const uint32_t used = 0xFF;
    std::memcpy(groups.data() + found->offset, &used, sizeof used);
  }

  uefi::Runtime().SetVariable(u"LegacyDevOrder", &kLegacyDevOrderGuid, legacy->attributes, placed_size, placed.data());
  uefi::Runtime().SetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, var_attr::kOrder, kept_size, kept.data());
  WriteWord(u"LegacyDev", group_count);
  WriteWord(u"LegacyGroup", 0);
  return base::kSuccess;
}

const char16_t* GetBbsGroupName(Engine& engine, const BootOptionRecord& record) {
  Result<Buffer> cached = engine.variables().GetCachedVariable(var_index::kLegacyDevOrder, 0);
  if (!cached.ok()) return nullptr;
  Result<LegacyGroup> group = ReadLegacyGroup(cached->span(), record.group_offset);
  if (!group.ok()) return nullptr;
  if (group->count > 0 && group->word(0) == engine.boot().options.boot_placeholder()) return u"Disabled in BBS Order";
  if (record.devices.empty() || group->count == 0) return record.description.c_str();
  for (const BbsDevice& device : record.devices) {
    if (device.index == group->word(0)) return device.name.c_str();
  }
  return record.description.c_str();
}

}  // namespace engine
