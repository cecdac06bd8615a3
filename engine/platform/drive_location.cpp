#include "engine/platform/drive_location.h"

#include <array>
#include <cstring>

#include "engine/boot/launch.h"
#include "engine/core/engine.h"
#include "engine/platform/platform_handlers.h"
#include "engine/support/controller_name.h"
#include "engine/support/device_path_builder.h"
#include "engine/support/format_string.h"
#include "uefi/block_io.h"
#include "uefi/device_path.h"
#include "uefi/disk_info.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/pci_io.h"
#include "uefi/simple_file_system.h"

namespace engine {
namespace {

constexpr uint8_t kAtapiSubType = 0x01;
constexpr uint8_t kNvmeSubType = 0x17;
constexpr uint8_t kPciSubType = 0x01;
constexpr uint64_t kRoutingOfDevice11 = 0xFED81676;
constexpr uint64_t kRoutingOfDevice0 = 0xFED8161A;
constexpr uint64_t kRoutingM2 = 0xFED816D2;
constexpr uint8_t kRoutedAway = 0x81;
constexpr size_t kDriveNameBytes = 100;

constexpr std::array<uint8_t, 8> kIdeConnectors = {0, 1, 2, 3, 4, 5, 7, 0};
constexpr std::array<uint8_t, 8> kAddOnConnectors = {1, 2, 5, 6, 3, 4, 7, 8};
constexpr std::array<uint8_t, 8> kChipsetConnectors = {5, 6, 5, 6, 1, 1, 1, 1};
constexpr std::array<uint32_t, 3> kM2Channels = {1, 3, 1};
constexpr uint32_t kAddOnIds[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022};

// The 1-based entry of a table, 0-based; unknown for a channel past its end.
uint8_t FromTable(const std::array<uint8_t, 8>& table, uint32_t index) {
  return index < table.size() ? static_cast<uint8_t>(table[index] - 1) : kUnknownConnector;
}

class MachineRouting final : public ChipsetRouting {
 public:
  uint8_t Read(uint64_t address) override { return uefi::Hardware().MmioRead8(address); }
};

struct PathFacts {
  std::optional<uint8_t> pci_device;
  uint8_t pci_function = 0;
  uint8_t messaging_subtype = 0;
};

PathFacts ReadPath(const uefi::DevicePathNode* path) {
  PathFacts facts;
  const auto* bytes = reinterpret_cast<const uint8_t*>(path);
  const size_t body = MeasureDevicePath(path).body;
  for (size_t at = 0; at + sizeof(uefi::DevicePathNode) <= body;) {
    const auto* node = reinterpret_cast<const uefi::DevicePathNode*>(bytes + at);
    const uint16_t length = uefi::NodeLength(*node);
    if (length < sizeof(uefi::DevicePathNode) || at + length > body) break;
    if (node->Type == uefi::device_path::kHardware && node->SubType == kPciSubType && length >= 6) {
      facts.pci_function = bytes[at + 4];
      facts.pci_device = bytes[at + 5];
    } else if (node->Type == uefi::device_path::kMessaging) {
      facts.messaging_subtype = node->SubType;
    }
    at += length;
  }
  return facts;
}

std::optional<uint32_t> ControllerId(const uefi::DevicePathNode* path) {
  auto* remaining = const_cast<uefi::DevicePathNode*>(path);
  uefi::Handle controller = nullptr;
  if (uefi::Boot().LocateDevicePath(&uefi::PciIo::kGuid, &remaining, &controller) != 0) return std::nullopt;
  base::Result<uefi::PciIo*> pci = uefi::HandleProtocol<uefi::PciIo>(controller);
  uint32_t id = 0;
  if (!pci.ok() || (*pci)->PciRead(*pci, uefi::PciIoWidth::kUint32, 0, 1, &id) != 0) return std::nullopt;
  return id;
}

uint8_t GetSataConnectorIndex(uefi::Handle disk) {
  base::Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(disk);
  base::Result<uefi::DiskInfo*> info = uefi::HandleProtocol<uefi::DiskInfo>(disk);
  if (!path.ok() || !info.ok() || (*info)->WhichIde == nullptr) return kUnknownConnector;
  const PathFacts facts = ReadPath(*path);
  if (!facts.pci_device) return kUnknownConnector;
  DiskConnection connection;
  if ((*info)->WhichIde(*info, &connection.channel, &connection.device) != 0) return kUnknownConnector;
  connection.pci_device = *facts.pci_device;
  connection.pci_function = facts.pci_function;
  connection.messaging_subtype = facts.messaging_subtype;
  connection.pci_id = ControllerId(*path);
  MachineRouting routing;
  return SataConnectorIndex(connection, routing);
}

// The Block I/O handle of the whole disk that a partition's path lies on.
std::optional<uefi::Handle> WholeDiskOf(const uefi::DevicePathNode* path, uefi::Handle& partition) {
  auto* remaining = const_cast<uefi::DevicePathNode*>(path);
  if (uefi::Boot().LocateDevicePath(&uefi::BlockIo::kGuid, &remaining, &partition) != 0) return std::nullopt;
  uefi::Handle disk = partition;
  base::Result<DevicePath> shorter = CopyDevicePath(path);
  if (!shorter.ok()) return std::nullopt;
  for (;;) {
    base::Result<uefi::BlockIo*> io = uefi::HandleProtocol<uefi::BlockIo>(disk);
    if (!io.ok() || (*io)->Media == nullptr || (*io)->Media->LogicalPartition == 0) return disk;
    // Cut the last node of the disk's own path and take the Block I/O that the shorter path leads to.
    base::Result<uefi::DevicePathNode*> own = uefi::HandleProtocol<uefi::DevicePathNode>(disk);
    if (!own.ok()) return disk;
    shorter = CopyDevicePath(*own);
    if (!shorter.ok()) return std::nullopt;
    const size_t body = MeasureDevicePath(shorter->get()).body;
    auto* bytes = reinterpret_cast<uint8_t*>(shorter->get());
    size_t last = 0;
    for (size_t at = 0; at < body;) {
      last = at;
      const uint16_t length = uefi::NodeLength(*reinterpret_cast<const uefi::DevicePathNode*>(bytes + at));
      if (length < sizeof(uefi::DevicePathNode)) return disk;
      at += length;
    }
    if (last == 0) return disk;
    const uint8_t end[4] = {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0};
    std::memcpy(bytes + last, end, sizeof end);
    remaining = shorter->get();
    uefi::Handle parent = nullptr;
    if (uefi::Boot().LocateDevicePath(&uefi::BlockIo::kGuid, &remaining, &parent) != 0 || parent == disk) return disk;
    disk = parent;
  }
}

// The disk's name as its driver gives it, asked for the disk itself and then as the child of its parents.
base::Result<base::Text> GetDriveName(uefi::Handle disk) {
  base::Result<ControllerName> name = GetControllerName(disk, nullptr);
  if (!name.ok()) {
    base::Result<uefi::DevicePathNode*> own = uefi::HandleProtocol<uefi::DevicePathNode>(disk);
    if (!own.ok()) return base::kNotFound;
    base::Result<DevicePath> path = CopyDevicePath(*own);
    if (!path.ok()) return path.status();
    auto* bytes = reinterpret_cast<uint8_t*>(path->get());
    for (size_t body = MeasureDevicePath(path->get()).body; body != 0 && !name.ok();) {
      size_t last = 0;
      for (size_t at = 0; at < body;) {
        last = at;
        const uint16_t length = uefi::NodeLength(*reinterpret_cast<const uefi::DevicePathNode*>(bytes + at));
        if (length < sizeof(uefi::DevicePathNode)) return base::kNotFound;
        at += length;
      }
      if (last == 0) break;
      const uint8_t end[4] = {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0};
      std::memcpy(bytes + last, end, sizeof end);
      body = last;
      auto* remaining = path->get();
      uefi::Handle parent = nullptr;
      if (uefi::Boot().LocateDevicePath(&uefi::DevicePathNode::kGuid, &remaining, &parent) != 0) continue;
      name = GetControllerName(parent, disk);
    }
  }
  if (!name.ok()) return name.status();
  char16_t text[kDriveNameBytes / sizeof(char16_t)] = {};
  FormatString(text, u"%s", name->name);
  size_t length = base::Ucs2Length(text);
  while (length != 0 && text[length - 1] == u' ') text[--length] = 0;
  return base::Text::Copy(base::Ucs2View(text, length));
}

base::Result<base::Text> MakeBootOptionLocationName(const BootOptionRecord& option) {
  base::Result<DevicePath> full = ExpandShortHddPath(option.path.span());
  if (!full.ok()) return base::kNotFound;
  auto* remaining = full->get();
  uefi::Handle volume = nullptr;
  const char16_t* description = option.description.c_str();
  if (uefi::Boot().LocateDevicePath(&uefi::SimpleFileSystem::kGuid, &remaining, &volume) != 0) {
    const size_t length = option.description.length() + 24;
    base::Text text = TRY(base::Text::WithLength(length));
    FormatString(std::span<char16_t>(text.data(), length + 1), u"%s (Drive not present)", description);
    text.TrimAtTerminator();
    return text;
  }
  uefi::Handle partition = nullptr;
  std::optional<uefi::Handle> disk = WholeDiskOf(full->get(), partition);
  if (!disk || *disk == partition) return base::kNotFound;
  base::Result<base::Text> name = GetDriveName(*disk);
  const char16_t* drive = name.ok() ? name->c_str() : u"";
  const uint8_t connector = GetSataConnectorIndex(*disk);
  const size_t length = option.description.length() + (name.ok() ? name->length() : 0) + 24;
  base::Text text = TRY(base::Text::WithLength(length));
  const std::span<char16_t> out(text.data(), length + 1);
  if (connector == kUnknownConnector) {
    if (name.ok()) {
      FormatString(out, u"%s (%s)", description, drive);
    } else {
      FormatString(out, u"%s", description);
    }
  } else if (connector == kM2Connector) {
    FormatString(out, u"%s (%s%s)", description, u"M.2: ", drive);
  } else {
    FormatString(out, u"%s (SATA6G_%d: %s)", description, connector + 1, drive);
  }
  text.TrimAtTerminator();
  return text;
}

}  // namespace

uint8_t SataConnectorIndex(const DiskConnection& disk, ChipsetRouting& routing) {
  if (disk.messaging_subtype == kNvmeSubType) return kUnknownConnector;
  if (disk.messaging_subtype == kAtapiSubType) {
    // Channels and devices come from the disk's driver: an index past the table names no connector.
    const uint64_t index = uint64_t{disk.channel} + 2 * uint64_t{disk.device} + (disk.pci_function == 5 ? 4 : 0);
    return index < kIdeConnectors.size() ? kIdeConnectors[index] : kUnknownConnector;
  }
  if (!disk.pci_id) return kUnknownConnector;
  const uint32_t id = *disk.pci_id;
  if (disk.pci_device == 0 && disk.pci_function == 1) {
    for (uint32_t known : kAddOnIds) {
      if (id == known) return FromTable(kAddOnConnectors, disk.channel);
    }
  }
  const uint16_t device_id = static_cast<uint16_t>(id >> 16);
  const bool chipset_id = device_id == 0x7901 || device_id == 0x7904;
  const bool device11 = disk.pci_device == 0x11 && disk.pci_function == 0;
  const bool device0 = disk.pci_device == 0 && (disk.pci_function == 0 || disk.pci_function == 2) && chipset_id;
  if (!device11 && !device0) return kUnknownConnector;
  const uint8_t route = routing.Read(device11 ? kRoutingOfDevice11 : kRoutingOfDevice0);
  const uint8_t m2 = routing.Read(kRoutingM2);
  const size_t k = device11 ? 0 : (disk.pci_function == 2 ? 1 : 2);
  if ((route & kRoutedAway) == 0 && (m2 & kRoutedAway) == 0 && disk.channel == kM2Channels[k]) return kM2Connector;
  return FromTable(kChipsetConnectors, disk.channel);
}

uint64_t NameBootOptionsByLocation(Engine& engine, uint64_t, uint64_t) {
  OptionList& options = engine.boot().options.boot();
  for (size_t i = 0; i < options.size(); ++i) {
    BootOptionRecord& option = options[i];
    const uefi::DevicePathNode* first = option.device_path();
    if (option.path.size() < sizeof(uefi::DevicePathNode) || first->Type != uefi::device_path::kMedia ||
        first->SubType != uefi::device_path::kMediaHardDrive) {
      continue;
    }
    base::Result<base::Text> named = MakeBootOptionLocationName(option);
    if (named.ok()) option.description = std::move(*named);
  }
  return 0;
}

}  // namespace engine
