#include "engine/boot/boot_options.h"

#include <cstring>
#include <utility>

#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/legacy_devices.h"
#include "engine/boot/post_hot_keys.h"
#include "engine/core/engine.h"
#include "engine/support/format_string.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "uefi/block_io.h"
#include "uefi/firmware.h"

namespace engine {

using base::Buffer;
using base::Bytes;
using base::Result;
using base::Status;

namespace {

constexpr size_t kListGrowth = 10;
constexpr size_t kFirstNameBytes = 80;

uint32_t ReadUint32Variable(const char16_t* name, const uefi::Guid& guid) {
  uint32_t value = 0;
  uint64_t size = sizeof value;
  if (uefi::Runtime().GetVariable(name, &guid, nullptr, &size, &value) != 0 || size != sizeof value) return 0;
  return value;
}

Status WriteWord(const char16_t* name, const uefi::Guid& guid, uint16_t value) {
  return uefi::ToStatus(uefi::Runtime().SetVariable(name, &guid, var_attr::kBootService, sizeof value, &value));
}

// Messaging nodes of disks whose size the description shows: ATAPI, USB, SATA, NVMe; and the legacy drive node.
bool IsDiskNode(const uefi::DevicePathNode& node) {
  namespace dp = uefi::device_path;
  if (node.Type == dp::kMessaging) {
    return node.SubType == 1 || node.SubType == 5 || node.SubType == 18 || node.SubType == 23;
  }
  return node.Type == dp::kBbs && node.SubType == 9;
}

Result<base::Text> AppendName(std::u16string_view description, const base::Text& name) {
  while (!description.empty() && description.back() == u' ') description.remove_suffix(1);
  base::Text joined = TRY(base::Text::WithLength(description.size() + name.length()));
  std::memcpy(joined.data(), description.data(), description.size() * sizeof(char16_t));
  std::memcpy(joined.data() + description.size(), name.c_str(), name.length() * sizeof(char16_t));
  return joined;
}

}  // namespace

bool BootOptionRecord::legacy() const { return path.size() >= 4 && path[0] == uefi::device_path::kBbs && path[1] == 1; }

Result<void> OptionList::Append(BootOptionRecord record) {
  if (count_ == records_.size()) {
    base::Array<BootOptionRecord> grown = TRY(base::Array<BootOptionRecord>::Create(count_ + kListGrowth));
    for (size_t i = 0; i < count_; ++i) grown[i] = std::move(records_[i]);
    records_ = std::move(grown);
  }
  records_[count_++] = std::move(record);
  return {};
}

void OptionList::Trim() {
  if (count_ == records_.size()) return;
  Result<base::Array<BootOptionRecord>> trimmed = base::Array<BootOptionRecord>::Create(count_);
  if (!trimmed.ok()) return;  // the longer list serves as well
  for (size_t i = 0; i < count_; ++i) (*trimmed)[i] = std::move(records_[i]);
  records_ = std::move(*trimmed);
}

BootOptionRecord OptionList::Remove(size_t index) {
  BootOptionRecord taken = std::move(records_[index]);
  for (size_t i = index; i + 1 < count_; ++i) records_[i] = std::move(records_[i + 1]);
  records_[--count_] = {};
  return taken;
}

const BootOptionRecord* OptionList::Find(uint16_t number) const {
  for (const BootOptionRecord& record : records()) {
    if (record.number == number) return &record;
  }
  return nullptr;
}

uint16_t OptionList::Placeholder() const {
  uint16_t candidate = 0xFFFF;
  for (;;) {
    if (Find(candidate) == nullptr || candidate == 0) return candidate;
    --candidate;
  }
}

Result<base::Text> NameFromDevicePath(Bytes path) {
  size_t at = 0;
  while (path.size() - at >= 4) {
    const auto& node = *reinterpret_cast<const uefi::DevicePathNode*>(path.data() + at);
    const size_t length = uefi::NodeLength(node);
    if (uefi::IsEndNode(node) || length < 4 || length > path.size() - at) break;
    if (IsDiskNode(node)) {
      Result<base::Text> text = DiskSizeText(path.first(at + length));
      if (text.ok()) return text;
    }
    at += length;
  }
  return base::kNotFound;
}

Result<base::Text> DiskSizeText(Bytes disk_path) {
  // The disk's own handle is the one whose path ends at the disk's node: with that prefix ended, the whole path
  // must lead to a Block I/O.
  Buffer probe_path = TRY(Buffer::Allocate(disk_path.size() + 4));
  std::memcpy(probe_path.data(), disk_path.data(), disk_path.size());
  const uint8_t end[4] = {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0};
  std::memcpy(probe_path.data() + disk_path.size(), end, sizeof end);
  auto* probe = reinterpret_cast<uefi::DevicePathNode*>(probe_path.data());
  uefi::Handle disk = nullptr;
  if (uefi::Boot().LocateDevicePath(&uefi::BlockIo::kGuid, &probe, &disk) != 0 || !uefi::IsEndNode(*probe)) {
    return base::kNotFound;
  }
  uefi::BlockIo* block = TRY(uefi::HandleProtocol<uefi::BlockIo>(disk));
  const uefi::BlockIoMedia* media = block->Media;
  if (media == nullptr || media->MediaPresent == 0 || media->BlockSize == 0xFFFF) return base::kNotFound;
  const uint64_t megabytes = ((media->LastBlock + 1) * media->BlockSize) >> 20;
  constexpr size_t kSizeTextChars = 20;  // a 40-byte buffer
  base::Text text = TRY(base::Text::WithLength(kSizeTextChars - 1));
  FormatString(std::span<char16_t>(text.data(), kSizeTextChars), u" (%dMB) ", megabytes);
  text.TrimAtTerminator();
  return text;
}

Status BootOptions::ReadOption(OptionKind kind, uint16_t number, const char16_t* name) {
  Result<VariableData> stored = ReadVariableAlloc(name, uefi::kGlobalVariableGuid);
  if (!stored.ok()) return stored.status();
  Result<LoadOption> parsed = ParseLoadOption(stored->bytes.span().first(stored->size));
  if (!parsed.ok()) {
    DebugLine(u"Boot: %s refused (%r)\n", name, parsed.status().raw());
    return parsed.status();
  }
  BootOptionRecord record;
  record.number = number;
  record.attributes = parsed->attributes;
  // The description is copied unit by unit: in the record it need not be aligned.
  Result<base::Text> description = base::Text::WithLength(parsed->description.size());
  if (description.ok()) {
    std::memcpy(description->data(), parsed->description.data(), parsed->description.size() * sizeof(char16_t));
    record.description = std::move(*description);
  }
  Result<Buffer> path = Buffer::CopyOf(parsed->path);
  if (!path.ok()) return path.status();  // a record without its path could not be booted
  record.path = std::move(*path);
  if (!parsed->optional_data.empty()) {
    Result<Buffer> data = Buffer::CopyOf(parsed->optional_data);
    if (data.ok()) record.optional_data = std::move(*data);
  }
  if (kind == OptionKind::kBoot) {
    Result<base::Text> size_text = NameFromDevicePath(record.path);
    if (size_text.ok()) {
      Result<base::Text> joined = AppendName(record.description.view(), *size_text);
      if (joined.ok()) record.description = std::move(*joined);
    }
  }
  OptionList& list = kind == OptionKind::kBoot ? boot_ : drivers_;
  if (!list.Append(std::move(record)).ok()) return base::kUnsupported;
  return base::kSuccess;
}

Status BootOptions::Enumerate(Engine& engine, PostHotKeys& hot_keys) {
  boot_.Clear();
  drivers_.Clear();
  boot_placeholder_ = driver_placeholder_ = 0xFFFF;
  hot_keys.Clear();

  if (ReadBootFlowVariable() == boot_flow::kStop) {
    Result<Buffer> order = engine.variables().ReadVariableCachedFirst(var_index::kBootOrder);
    if (order.ok() && order->size() >= 2) {
      const auto first = static_cast<uint16_t>((*order)[0] | ((*order)[1] << 8));
      char16_t option_name[11];
      OptionName(OptionKind::kBoot, first, option_name);
      ReadOption(OptionKind::kBoot, first, option_name);
    }
    boot_placeholder_ = boot_.Placeholder();
    driver_placeholder_ = drivers_.Placeholder();
    engine.shared().boot_placeholder = boot_placeholder_;
    engine.shared().driver_placeholder = driver_placeholder_;
    return base::kSuccess;
  }

  Buffer name = TRY(Buffer::Allocate(kFirstNameBytes));
  std::memset(name.data(), 0, name.size());
  uefi::Guid vendor{};
  for (;;) {
    uint64_t size = name.size();
    uefi::EfiStatus status =
        uefi::Runtime().GetNextVariableName(&size, reinterpret_cast<char16_t*>(name.data()), &vendor);
    if (uefi::ToStatus(status) == base::kBufferTooSmall) {
      Buffer larger = TRY(Buffer::Allocate(size));
      std::memset(larger.data(), 0, larger.size());
      std::memcpy(larger.data(), name.data(), name.size());
      name = std::move(larger);
      continue;
    }
    if (status != 0) break;  // EFI_NOT_FOUND ends the walk, and so does any failure
    // Options of other vendors are not load options, whatever their names.
    if (!(vendor == uefi::kGlobalVariableGuid)) continue;
    const auto* chars = reinterpret_cast<const char16_t*>(name.data());
    const std::u16string_view found(chars, base::Ucs2Length(chars));
    if (std::optional<uint16_t> boot = OptionNumber(found, OptionKind::kBoot)) {
      if (ReadOption(OptionKind::kBoot, *boot, chars) == base::kUnsupported) return base::kUnsupported;
    } else if (std::optional<uint16_t> driver = OptionNumber(found, OptionKind::kDriver)) {
      if (ReadOption(OptionKind::kDriver, *driver, chars) == base::kUnsupported) return base::kUnsupported;
    } else if (OptionNumber(found, OptionKind::kKey)) {
      hot_keys.AddKeyOption(found);
    }
  }

  boot_placeholder_ = boot_.Placeholder();
  driver_placeholder_ = drivers_.Placeholder();
  engine.shared().boot_placeholder = boot_placeholder_;
  engine.shared().driver_placeholder = driver_placeholder_;
  boot_.Trim();
  drivers_.Trim();
  hot_keys.Trim();
  BuildBootOptionList(engine);
  BuildDriverOptionList(engine);
  return base::kSuccess;
}

Result<Buffer> BootOptions::RebuildOrder(const OptionList& list, Bytes stored) {
  Buffer order = TRY(Buffer::Allocate(list.size() * 2));
  size_t count = 0;
  base::Array<bool> taken = TRY(base::Array<bool>::Create(list.size()));
  const auto take = [&](size_t index) {
    taken[index] = true;
    order[count * 2] = static_cast<uint8_t>(list[index].number);
    order[count * 2 + 1] = static_cast<uint8_t>(list[index].number >> 8);
    ++count;
  };
  // The stored order is walked by its size, whatever count it claims.
  for (size_t at = 0; at + 2 <= stored.size(); at += 2) {
    const uint16_t number = static_cast<uint16_t>(stored[at] | (stored[at + 1] << 8));
    for (size_t i = 0; i < list.size(); ++i) {
      if (!taken[i] && list[i].number == number && list[i].active()) {
        take(i);
        break;
      }
    }
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!taken[i] && list[i].active()) take(i);
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!taken[i]) take(i);
  }
  return order;
}

Status BootOptions::BuildBootOptionList(Engine& engine) {
  Result<VariableData> stored = ReadVariableAlloc(u"BootOrder", uefi::kGlobalVariableGuid);
  const Bytes old = stored.ok() ? stored->bytes.span().first(stored->size) : Bytes();
  Buffer order = TRY(RebuildOrder(boot_, old));
  uefi::Runtime().SetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, var_attr::kOrder, order.size(), order.data());
  (void)SyncLegacyDevOrder(engine, boot_);
  engine.variables().RefreshCachedVariable(var_index::kBootOrder);
  engine.variables().RefreshCachedVariable(var_index::kLegacyDevOrder);
  WriteWord(u"BootManager", kBootManagerGuid, static_cast<uint16_t>(boot_.size()));
  return WriteWord(u"BootNowCount", kBootNowCountGuid, CountBootEntries(*this));
}

Status BootOptions::BuildDriverOptionList(Engine& engine) {
  Result<VariableData> stored = ReadVariableAlloc(u"DriverOrder", uefi::kGlobalVariableGuid);
  const Bytes old = stored.ok() ? stored->bytes.span().first(stored->size) : Bytes();
  Buffer order = TRY(RebuildOrder(drivers_, old));
  uefi::Runtime().SetVariable(u"DriverOrder", &uefi::kGlobalVariableGuid, var_attr::kOrder, order.size(), order.data());
  const Status written = WriteWord(u"DriverManager", kDriverManagerGuid, static_cast<uint16_t>(drivers_.size()));
  engine.variables().RefreshCachedVariable(var_index::kDriverOrder);
  return written;
}

uint32_t ReadBootFlowVariable() { return ReadUint32Variable(u"BootFlow", kBootFlowGuid); }

uint32_t ReadBootFlow() {
  const uint32_t tpm = ReadUint32Variable(u"TPMBootFlow", kTpmBootFlowGuid);
  return tpm != 0 ? tpm : ReadBootFlowVariable();
}

void WriteBootFlow(uint32_t value) {
  uefi::Runtime().SetVariable(u"BootFlow", &kBootFlowGuid, var_attr::kBootService, sizeof value, &value);
}

}  // namespace engine
