#include "setup/frontend/storage_list.h"

#include <cstring>

#include "base/buffer.h"
#include "protocols/storage_platform.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/board_info_text.h"
#include "uefi/disk_info.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/pci_root_bridge_io.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

struct PciLocation {
  uint8_t device;
  uint8_t function;
  friend constexpr bool operator==(PciLocation, PciLocation) = default;
};

// Where this processor's chipset SATA controller sits, matched on CPUID 0x80000001.
struct ChipsetSata {
  uint32_t signature;
  PciLocation location;  // on bus 0; for kinds 1 and 2 the bridge in front of it
  uint8_t kind;
};
constexpr ChipsetSata kChipsetSata[] = {
    {0x660F00, {0x11, 0}, 0},
    {0x800F00, {8, 1}, 1},
    {0x810F00, {8, 2}, 2},
};

// The bridge of the processor's own SATA link.
struct LinkBridge {
  uint32_t signature;
  PciLocation location;
};
constexpr LinkBridge kLinkBridges[] = {
    {0x660F00, {2, 4}}, {0x800F00, {1, 3}}, {0x810F00, {1, 2}},
    {0x820F00, {1, 2}}, {0x810F80, {1, 2}}, {0x870F00, {1, 3}},
};

constexpr uint32_t kSignatureMask = 0x0FFF0F00;
constexpr uint32_t kPackageTypeShift = 28;
constexpr uint32_t kDesktopPackage = 2;

// 1-based SATA port numbers, by the controller's port.
constexpr uint8_t kChipsetPortMap[] = {5, 6, 5, 6, 1, 1, 1, 1};
constexpr uint8_t kLinkPortMap[] = {1, 2, 5, 6, 3, 4, 7, 8};
// The controller port that is the M.2 slot while the slot is not shared, by processor kind.
constexpr uint8_t kM2TestPort[] = {1, 3, 1};
// Root ports of the link, by the platform byte: configuration offsets of bus 0.
constexpr uint32_t kLinkRootPorts[] = {0x11000, 0x12000, 0x13000, 0x14000, 0x15000, 0x9000, 0xA000, 0xB000};

constexpr uint64_t kPciExpressWindow = 0xF8000000;
constexpr uint8_t kSecondaryBus = 0x19;
constexpr uint8_t kSubclass = 0x0A;
constexpr uint8_t kClass = 0x0B;
constexpr uint8_t kSubclassIde = 0x01;
constexpr uint8_t kMassStorage = 0x01;
constexpr uint8_t kSubclassSata = 0x06;
constexpr uint8_t kSubclassNvme = 0x08;
// Chipset registers that say whether the M.2 slot shares the SATA ports.
constexpr uint64_t kM2ShareKind0 = 0xFED81676;
constexpr uint64_t kM2ShareOther = 0xFED8161A;
constexpr uint64_t kM2ShareCommon = 0xFED816D2;
constexpr uint8_t kM2ShareBits = 0x81;
constexpr uint8_t kIdeSecondFunction = 5;

constexpr uint16_t kAmdVendor = 0x1022;
constexpr uint16_t kChipsetSataDevices[] = {0x43B5, 0x43B6, 0x43B7, 0x43B8, 0x43BD, 0x43C8};

constexpr size_t kIdentifySize = 512;
constexpr size_t kModelOffset = 54;
constexpr size_t kModelLength = 40;

struct StorageList {
  uint8_t* entries = nullptr;  // kStorageEntryCount entries of kStorageEntryBytes
};
StorageList list;

char16_t* EntryText(size_t index) {
  return reinterpret_cast<char16_t*>(list.entries + index * kStorageEntryBytes + kStorageTextOffset);
}

BoardTextWriter EntryWriter(size_t index) {
  BoardTextWriter out(std::span<char16_t>(EntryText(index), kStorageTextChars));
  out.Text(kGreyColour);
  if (index == kStorageM2Index) {
    out.Text(u"M.2: ");
  } else {
    out.Text(u"SATA6G_").Number(index + 1).Text(u": ");
  }
  out.Text(kWhiteColour);
  return out;
}

uint16_t Word(std::span<const uint8_t> data, size_t word) {
  return static_cast<uint16_t>(data[2 * word] | (data[2 * word + 1] << 8));
}
uint32_t Dword(std::span<const uint8_t> data, size_t word) {
  return Word(data, word) | (uint32_t{Word(data, word + 1)} << 16);
}

uefi::PciRootBridgeIoProtocol* RootBridge() {
  auto located = uefi::LocateProtocol<uefi::PciRootBridgeIoProtocol>();
  return located ? *located : nullptr;
}

bool ReadConfig(uefi::PciRootBridgeIoProtocol* bridge, uint8_t bus, PciLocation at, uint8_t reg, void* value,
                uefi::PciIoWidth width) {
  if (bridge == nullptr || bridge->Pci.Read == nullptr) return false;
  const uint64_t address = uefi::PciRootBridgeIoProtocol::ConfigAddress(bus, at.device, at.function, reg);
  return bridge->Pci.Read(bridge, width, address, 1, value) == 0;
}

uint8_t ReadConfig8(uefi::PciRootBridgeIoProtocol* bridge, uint8_t bus, PciLocation at, uint8_t reg) {
  uint8_t value = 0xFF;
  if (!ReadConfig(bridge, bus, at, reg, &value, uefi::PciIoWidth::kUint8)) return 0xFF;
  return value;
}

// The PCI nodes of a device path in order, at most `out.size()` of them.
size_t PciNodes(const uefi::DevicePathNode* path, std::span<PciLocation> out) {
  size_t count = 0;
  for (const auto* node = path; node != nullptr && !uefi::IsEndNode(*node);) {
    const uint16_t length = uefi::NodeLength(*node);
    if (length < sizeof(uefi::DevicePathNode)) break;
    if (node->Type == uefi::device_path::kHardware && node->SubType == 1 && length >= 6 && count < out.size()) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(node);
      out[count++] = {bytes[5], bytes[4]};
    }
    node = reinterpret_cast<const uefi::DevicePathNode*>(reinterpret_cast<const uint8_t*>(node) + length);
  }
  return count;
}

struct Processor {
  const ChipsetSata* chipset = nullptr;
  const LinkBridge* link = nullptr;
};

Processor IdentifyProcessor() {
  const uefi::CpuidResult id = uefi::Hardware().Cpuid(0x80000001, 0);
  Processor found;
  if ((id.ebx >> kPackageTypeShift) != kDesktopPackage) return found;
  const uint32_t signature = id.eax & kSignatureMask;
  for (const ChipsetSata& row : kChipsetSata) {
    if (row.signature == signature) found.chipset = &row;
  }
  for (const LinkBridge& row : kLinkBridges) {
    if (row.signature == signature) found.link = &row;
  }
  return found;
}

bool M2SlotShared(uint8_t kind) {
  uefi::HardwareAccess& hw = uefi::Hardware();
  const uint8_t first = hw.MmioRead8(kind == 0 ? kM2ShareKind0 : kM2ShareOther);
  const uint8_t common = hw.MmioRead8(kM2ShareCommon);
  return ((first | common) & kM2ShareBits) != 0;
}

// The storage controller's subclass, or an empty result when the drive is to be skipped.
enum class Stop { kNo, kYes };
struct Subclass {
  bool known = false;
  uint8_t value = 0;
  Stop stop = Stop::kNo;
};

Subclass LinkSubclass(uefi::PciRootBridgeIoProtocol* bridge) {
  Subclass result;
  auto platform = uefi::LocateProtocol<protocols::StoragePlatformProtocol>();
  if (!platform || (*platform)->platform == nullptr) return result;
  const uint8_t root = (*platform)->platform->bytes[protocols::StoragePlatformRecord::kLinkRootPort];
  if (root == protocols::StoragePlatformRecord::kNoLink) {
    result.stop = Stop::kYes;
    return result;
  }
  if (root >= std::size(kLinkRootPorts)) return result;
  const uint8_t bus = uefi::Hardware().MmioRead8(kPciExpressWindow + kLinkRootPorts[root] + kSecondaryBus);
  result.value = ReadConfig8(bridge, bus, {0, 1}, kSubclass);
  result.known = true;
  return result;
}

Subclass ChipsetSubclass(uefi::PciRootBridgeIoProtocol* bridge, const ChipsetSata& chipset) {
  Subclass result;
  if (chipset.kind == 0) {
    result.value = ReadConfig8(bridge, 0, chipset.location, kSubclass);
  } else {
    const uint8_t bus = ReadConfig8(bridge, 0, chipset.location, kSecondaryBus);
    result.value = ReadConfig8(bridge, bus, {0, static_cast<uint8_t>(chipset.kind == 1 ? 2 : 0)}, kSubclass);
  }
  result.known = true;
  return result;
}

// The entry of the drive, or -1 when its numbers fall outside the board's tables.
int EntryOfDrive(uint8_t subclass, uint32_t channel, uint32_t device, PciLocation first, bool on_link, uint8_t kind) {
  if (subclass == kSubclassIde) {
    if (channel > 1 || device > 1) return -1;
    uint32_t port = channel * 2 + device;
    if (port == 1 || port == 2) port = 3 - port;
    if (first.function == kIdeSecondFunction) port += 4;
    return static_cast<int>(port);
  }
  if (on_link) {
    if (channel >= std::size(kLinkPortMap)) return -1;
    return kLinkPortMap[channel] - 1;
  }
  if (channel == kM2TestPort[kind] && !M2SlotShared(kind)) return static_cast<int>(kStorageM2Index);
  if (channel >= std::size(kChipsetPortMap)) return -1;
  return kChipsetPortMap[channel] - 1;
}

// The drive's IDENTIFY data, in a buffer as large as the protocol asks for.
base::Result<base::Buffer> ReadIdentify(uefi::DiskInfo* disk) {
  base::Buffer data = TRY(base::Buffer::Allocate(kIdentifySize));
  uint32_t size = kIdentifySize;
  uefi::EfiStatus status = disk->Identify(disk, data.data(), &size);
  if (status == base::kBufferTooSmall.raw() && size > kIdentifySize) {
    data = TRY(base::Buffer::Allocate(size));
    status = disk->Identify(disk, data.data(), &size);
  }
  if (status != 0) return uefi::ToStatus(status);
  if (size < data.size()) TRY(data.Resize(size));
  return data;
}

void AddDrive(uefi::Handle handle, const Processor& cpu, uefi::PciRootBridgeIoProtocol* bridge, Stop* stop) {
  auto disk = uefi::HandleProtocol<uefi::DiskInfo>(handle);
  auto path = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
  if (!disk || !path || (*disk)->WhichIde == nullptr || (*disk)->Identify == nullptr) return;
  PciLocation nodes[1];
  if (PciNodes(*path, nodes) == 0) return;
  const bool on_link = nodes[0] == cpu.link->location;
  const bool on_chipset = nodes[0] == cpu.chipset->location;
  if (!on_link && !on_chipset) return;
  if (on_link && IsNonChipsetStorageController(*path)) return;

  const Subclass subclass = on_link ? LinkSubclass(bridge) : ChipsetSubclass(bridge, *cpu.chipset);
  if (subclass.stop == Stop::kYes) {
    *stop = Stop::kYes;
    return;
  }
  if (!subclass.known) return;
  uint32_t channel = 0;
  uint32_t device = 0;
  if ((*disk)->WhichIde(*disk, &channel, &device) != 0) return;
  const int entry = EntryOfDrive(subclass.value, channel, device, nodes[0], on_link, cpu.chipset->kind);
  if (entry < 0 || entry >= static_cast<int>(kStorageEntryCount)) return;

  auto identify = ReadIdentify(*disk);
  if (!identify) return;
  char16_t device_text[kStorageTextChars];
  if (!FormatStorageDeviceText(identify->span(), device_text)) return;
  BoardTextWriter out = EntryWriter(static_cast<size_t>(entry));
  out.Terminated(device_text, kStorageTextChars);
}

}  // namespace

void FreeStorageDeviceList() {
  delete[] list.entries;
  list.entries = nullptr;
}

void BuildStorageDeviceList() {
  FreeStorageDeviceList();
  list.entries = new (std::nothrow) uint8_t[kStorageEntryCount * kStorageEntryBytes]();
  if (list.entries == nullptr) return;
  for (size_t i = 0; i < kStorageEntryCount; ++i) EntryWriter(i).Text(u"N/A");

  const Processor cpu = IdentifyProcessor();
  if (cpu.chipset == nullptr || cpu.link == nullptr) return;
  auto handles = uefi::LocateHandles<uefi::DiskInfo>();
  if (!handles) return;
  uefi::PciRootBridgeIoProtocol* bridge = RootBridge();
  Stop stop = Stop::kNo;
  for (uefi::Handle handle : handles->handles()) {
    AddDrive(handle, cpu, bridge, &stop);
    if (stop == Stop::kYes) break;
  }
}

void GetStorageDeviceRecord(uint32_t index, const char16_t** text) {
  *text = list.entries != nullptr && index < kStorageEntryCount ? EntryText(index) : nullptr;
}

bool IsNonChipsetStorageController(const uefi::DevicePathNode* path) {
  PciLocation nodes[8];
  const size_t count = PciNodes(path, nodes);
  uefi::PciRootBridgeIoProtocol* bridge = RootBridge();
  if (count == 0 || bridge == nullptr) return false;
  uint8_t bus = 0;
  for (size_t i = 0; i + 1 < count; ++i) bus = ReadConfig8(bridge, bus, nodes[i], kSecondaryBus);
  const PciLocation controller = nodes[count - 1];
  const uint8_t base_class = ReadConfig8(bridge, bus, controller, kClass);
  const uint8_t subclass = ReadConfig8(bridge, bus, controller, kSubclass);
  if (base_class != kMassStorage || (subclass != kSubclassSata && subclass != kSubclassNvme)) return false;
  uint32_t ids = 0;
  if (!ReadConfig(bridge, bus, controller, 0, &ids, uefi::PciIoWidth::kUint32)) return true;
  if (controller == PciLocation{0, 1} && (ids & 0xFFFF) == kAmdVendor) {
    for (uint16_t device : kChipsetSataDevices) {
      if ((ids >> 16) == device) return false;
    }
  }
  return true;
}

base::Result<void> FormatStorageDeviceText(std::span<const uint8_t> identify, std::span<char16_t> out) {
  if (identify.size() < kIdentifySize || out.empty()) return base::kInvalidParameter;
  char model[kModelLength];
  for (size_t i = 0; i < kModelLength; i += 2) {
    model[i] = static_cast<char>(identify[kModelOffset + i + 1]);
    model[i + 1] = static_cast<char>(identify[kModelOffset + i]);
  }
  size_t length = kModelLength;
  while (length > 0 && (model[length - 1] == ' ' || model[length - 1] == 0)) --length;
  BoardTextWriter text(out);
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(model[i]);
    text.Char(c >= 0x20 && c < 0x7F ? c : u'?');
  }
  if ((Word(identify, 0) & 0x8000) != 0) {
    text.Text(u" ATAPI");
    return {};
  }
  const bool lba48 = (Word(identify, 83) & (1u << 10)) != 0;
  const uint64_t sectors = lba48 ? Dword(identify, 100) | (uint64_t{Dword(identify, 102)} << 32) : Dword(identify, 60);
  uint64_t sector_size = 512;
  const uint16_t sector_info = Word(identify, 106);
  if (lba48 && (sector_info & 0xD000) == 0x5000) sector_size = 2 * uint64_t{Dword(identify, 117)};
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(sectors, sector_size, &bytes)) bytes = UINT64_MAX;
  text.Text(u" (").Number(bytes / 1'000'000'000).Char(u'.').Number((bytes % 1'000'000'000) / 100'000'000);
  text.Text(u"GB)");
  return {};
}

}  // namespace setup
