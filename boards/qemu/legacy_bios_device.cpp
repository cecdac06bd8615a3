/*
 * Simulates a legacy BIOS for the driver: a fixed set of boot devices, a protocol that lists them
 * and refuses to boot them, and the NVRAM variables that belong to them. Install builds the device
 * paths and the BBS table from kDevices and publishes the protocol; WriteLegacyVariables adds a
 * boot option per device type and a device order. Tables and handles are static, because clients
 * hold pointers into them from Install until Uninstall. A device's index in kDevices is its
 * identity throughout.
 */
#include "boards/qemu/legacy_bios_device.h"

#include <cstring>

#include "boards/qemu/debug_log.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/legacy_bios.h"

namespace board {
namespace {

constexpr uefi::Guid kLegacyDevOrderGuid = uefi::MakeGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652");
// The UEFI variable bits for non-volatile storage, boot-service access and runtime access; runtime
// access is valid only together with boot-service access.
constexpr uint32_t kOrderAttributes = 0x7;
constexpr uefi::EfiStatus kDeviceError = 0x8000000000000007;
constexpr uefi::EfiStatus kUnsupported = 0x8000000000000003;

// One simulated device: where it sits, its type, and the messaging node its path ends in.
struct Device {
  uint16_t type;
  uint8_t pci_device;
  uint8_t pci_function;
  // The longest node below has 37 bytes; the rest of the array stays zero. BuildPath takes the
  // length from byte 2 alone, which is enough for a node this short.
  uint8_t node[40];  // the messaging node, its length in bytes 2-3
};

// The row number is used everywhere: for paths, handles and table, for the drive number and for
// the words in LegacyDevOrder. Moving a row changes what a stored order means, and row 0 is the
// one that gets the description string.
constexpr Device kDevices[] = {
    // A SATA disk on the AHCI controller; its BBS description names it.
    {uefi::bbs_type::kHardDisk, 0x1F, 2, {0x03, 18, 10, 0, 4, 0, 0xFF, 0xFF, 0, 0}},
    // An ATA disk, primary master, whose IDENTIFY data reports SATA speeds.
    {uefi::bbs_type::kHardDisk, 0x1F, 1, {0x03, 1, 8, 0, 0, 0, 0, 0}},
    // A USB disk on port 3.
    {uefi::bbs_type::kHardDisk, 0x1D, 0, {0x03, 5, 6, 0, 3, 0}},
    // A CD/DVD drive on SATA port 5.
    {uefi::bbs_type::kCdRom, 0x1F, 2, {0x03, 18, 10, 0, 5, 0, 0xFF, 0xFF, 0, 0}},
    // The embedded network controller's boot ROM.
    {uefi::bbs_type::kEmbeddedNetwork, 0x02, 0, {0x03, 11, 37, 0, 0x52, 0x54, 0x00, 0x12, 0x34, 0x56}},
};
constexpr size_t kDeviceCount = sizeof kDevices / sizeof kDevices[0];
constexpr char kFirstDiskDescription[] = "QEMU HARDDISK QM00001";

// The ACPI root, the PCI node, the messaging node, the end node.
constexpr size_t kAcpiNodeSize = 12;
constexpr size_t kPciNodeSize = 6;
// 12 + 6 + 40 + 4 = 62 bytes, counting the whole node array, so each path fits.
constexpr size_t kLongestPath = kAcpiNodeSize + kPciNodeSize + 40 + 4;

struct Options {
  uint16_t type;
  const char* description;
};
// Decides both the boot options and the groups of the default order, in this sequence. A device
// whose type is not listed here would appear in neither.
constexpr Options kOptions[] = {
    {uefi::bbs_type::kHardDisk, "Hard Drive"},
    {uefi::bbs_type::kCdRom, "CD/DVD Drive"},
    {uefi::bbs_type::kEmbeddedNetwork, "Network"},
};

uint8_t paths[kDeviceCount][kLongestPath];
uefi::Handle handles[kDeviceCount] = {};
// GetBbsInfo hands out this array itself, so priorities that a client writes into it are the ones
// LegacyBoot reads.
uefi::BbsTableEntry table[kDeviceCount] = {};
uefi::HddInfo channel = {};
uefi::PhysicalAddress description_page = 0;
bool installed = false;

const char* TypeName(uint16_t type) {
  switch (type) {
    case uefi::bbs_type::kHardDisk:
      return "hard disk";
    case uefi::bbs_type::kCdRom:
      return "cd/dvd";
    case uefi::bbs_type::kEmbeddedNetwork:
      return "network";
    default:
      return "other";
  }
}

// Joins the four nodes and returns the total length: the first disk gives 12 + 6 + 10 + 4 = 32
// bytes. The buffer must hold kLongestPath bytes.
size_t BuildPath(const Device& device, uint8_t* out) {
  size_t at = 0;
  const uint8_t acpi[kAcpiNodeSize] = {uefi::device_path::kAcpi, 1, kAcpiNodeSize, 0, 0xD0, 0x41, 0x03, 0x0A};
  std::memcpy(out + at, acpi, sizeof acpi);
  at += sizeof acpi;
  const uint8_t pci[kPciNodeSize] = {
      uefi::device_path::kHardware, 1, kPciNodeSize, 0, device.pci_function, device.pci_device};
  std::memcpy(out + at, pci, sizeof pci);
  at += sizeof pci;
  const size_t node_length = device.node[2];
  std::memcpy(out + at, device.node, node_length);
  at += node_length;
  const uint8_t end[4] = {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0};
  std::memcpy(out + at, end, sizeof end);
  return at + sizeof end;
}

// A description the BIOS would keep in its own segment: a page below 1 MiB, addressed as segment and offset.
void PlaceDescription(uefi::BbsTableEntry& entry) {
  // On input this is the highest address the page may reach, on output the page's start. If no
  // page is free, the entry keeps its zero segment and offset and the installation goes on without
  // a description.
  uefi::PhysicalAddress address = 0x9FFFF;
  if (uefi::Boot().AllocatePages(uefi::AllocateType::kMaxAddress, uefi::MemoryType::kBootServicesData, 1, &address) !=
      0) {
    LogLine("board").Text("legacy bios: no low memory for the description");
    return;
  }
  description_page = address;
  std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), kFirstDiskDescription,
              sizeof kFirstDiskDescription);
  // A page at 0x9E000 gives segment 0x9E00 and offset 0, and 0x9E00 * 16 + 0 leads back to the
  // page.
  entry.DescStringSegment = static_cast<uint16_t>(address >> 4);
  entry.DescStringOffset = static_cast<uint16_t>(address & 0xF);
}

uefi::EfiStatus EFIAPI Unused(uefi::LegacyBios*) { return kUnsupported; }

// An output whose pointer is null is left out. The caller receives pointers to the static data,
// not copies, and must not free them.
uefi::EfiStatus EFIAPI GetBbsInfo(uefi::LegacyBios*, uint16_t* hdd_count, uefi::HddInfo** hdd_info, uint16_t* bbs_count,
                                  uefi::BbsTableEntry** bbs_table) {
  if (hdd_count != nullptr) *hdd_count = 1;
  if (hdd_info != nullptr) *hdd_info = &channel;
  if (bbs_count != nullptr) *bbs_count = kDeviceCount;
  if (bbs_table != nullptr) *bbs_table = table;
  return 0;
}

// Logs what it was asked and fails as a device that would not start does.
uefi::EfiStatus EFIAPI LegacyBoot(uefi::LegacyBios*, uefi::BbsDevicePath* device, uint32_t, void*) {
  LogLine line("board");
  if (device == nullptr) {
    line.Text("legacy boot of any device");
  } else {
    const uint16_t type = device->DeviceType;
    line.Text("legacy boot ").Text(TypeName(type)).Text(":");
    size_t first = kDeviceCount;
    for (size_t i = 0; i < kDeviceCount; ++i) {
      if (table[i].DeviceType != type || table[i].BootPriority >= uefi::bbs_priority::kDoNotBoot) continue;
      // The lowest priority number wins, and on a tie the earlier row. With 2, 0 and 1 on the
      // three hard disks, the choice moves from row 0 to row 1 and stays there.
      if (first == kDeviceCount || table[i].BootPriority < table[first].BootPriority) first = i;
    }
    if (first == kDeviceCount) {
      line.Text(" no device");
    } else {
      line.Text(" device ").Decimal(first);
    }
  }
  line.Text(", priorities");
  for (size_t i = 0; i < kDeviceCount; ++i) line.Text(" ").Decimal(i).Text(":").Hex(table[i].BootPriority);
  return kDeviceError;
}

// The initializer goes by position, so LegacyBoot and GetBbsInfo must stay in the slots that the
// protocol's layout gives them.
uefi::LegacyBios protocol = {Unused,     Unused, Unused, Unused, LegacyBoot, Unused,
                             GetBbsInfo, Unused, Unused, Unused, Unused,     Unused};
uefi::Handle protocol_handle = nullptr;

// Looks through Boot0000 to Boot00FF for an option of this type and notes the first unused number
// on the way. If all are taken, free_number stays 0xFFFF. Only "not found" marks a number as
// unused; another error leaves it counted as taken.
bool HasLegacyOption(uint16_t type, uint16_t& free_number) {
  free_number = 0xFFFF;
  for (uint16_t number = 0; number < 0x100; ++number) {
    char16_t name[9] = u"Boot0000";
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Takes the digits from the highest down: 0x2A gives 0, 0, 2, A and so Boot002A.
    for (int i = 0; i < 4; ++i) name[4 + i] = kDigits[(number >> (12 - 4 * i)) & 0xF];
    uint8_t record[128];
    uint64_t size = sizeof record;
    const uefi::EfiStatus status =
        uefi::Runtime().GetVariable(name, &uefi::kGlobalVariableGuid, nullptr, &size, record);
    if (status != 0) {
      if (free_number == 0xFFFF && status == uefi::ToRaw(base::kNotFound)) free_number = number;
      continue;
    }
    // Attributes, path length, the description; then the path, which for a legacy option starts with a BBS node.
    size_t at = 6;
    while (at + 1 < size && (record[at] | record[at + 1]) != 0) at += 2;
    // Steps over the terminator of the description. "Network" fills bytes 6 to 19, its terminator
    // 20 and 21, and the path starts at 22.
    at += 2;
    if (at + 6 <= size && record[at] == uefi::device_path::kBbs && record[at + 1] == 1 &&
        (record[at + 4] | (record[at + 5] << 8)) == type) {
      return true;
    }
  }
  return false;
}

// Builds the load option in place: attributes, path length, UTF-16 description, BBS node, end
// node. For "Hard Drive" the path starts at 28, the node takes 8 + 11 = 19 bytes, the path 23 and
// the record 51. The zeroed buffer supplies the high bytes and terminators; its 96 bytes suffice
// for descriptions of up to 25 characters.
void WriteOption(const Options& option, uint16_t number) {
  uint8_t record[96] = {};
  size_t at = 0;
  const uint32_t active = 1;
  std::memcpy(record, &active, 4);
  at = 6;
  for (const char* c = option.description; *c != 0; ++c) {
    record[at] = static_cast<uint8_t>(*c);
    at += 2;
  }
  at += 2;
  const size_t description_end = at;
  const size_t string_size = std::strlen(option.description) + 1;
  const auto node_size = static_cast<uint16_t>(8 + string_size);
  record[at] = uefi::device_path::kBbs;
  record[at + 1] = 1;
  std::memcpy(record + at + 2, &node_size, 2);
  std::memcpy(record + at + 4, &option.type, 2);
  std::memcpy(record + at + 8, option.description, string_size);
  at += node_size;
  const uint8_t end[4] = {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0};
  std::memcpy(record + at, end, 4);
  at += 4;
  const auto path_size = static_cast<uint16_t>(at - description_end);
  std::memcpy(record + 4, &path_size, 2);

  char16_t name[9] = u"Boot0000";
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) name[4 + i] = kDigits[(number >> (12 - 4 * i)) & 0xF];
  const uefi::EfiStatus written =
      uefi::Runtime().SetVariable(name, &uefi::kGlobalVariableGuid, kOrderAttributes, at, record);
  LogLine("board")
      .Text("legacy option ")
      .Hex(number)
      .Text(": ")
      .Text(option.description)
      .Text(written == 0 ? "" : " refused");
  if (written != 0) return;
  uint16_t order[64];
  // One entry less than the array holds, so that the new number has room behind the 63 that can be
  // read.
  uint64_t size = sizeof order - sizeof(uint16_t);
  if (uefi::Runtime().GetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, nullptr, &size, order) != 0) size = 0;
  // The size is in bytes: 6 bytes are three entries, and the new one goes to index 3, at the end
  // of the order.
  order[size / 2] = number;
  uefi::Runtime().SetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, kOrderAttributes, size + 2, order);
}

// A group per device type, its devices in table order.
size_t DefaultOrder(uint8_t* out) {
  size_t at = 0;
  for (const Options& option : kOptions) {
    const size_t start = at;
    const uint32_t type = option.type;
    std::memcpy(out + at, &type, 4);
    at += 6;
    for (size_t i = 0; i < kDeviceCount; ++i) {
      if (kDevices[i].type != option.type) continue;
      const auto word = static_cast<uint16_t>(i);
      std::memcpy(out + at, &word, 2);
      at += 2;
    }
    const auto length = static_cast<uint16_t>(at - start - 4);
    std::memcpy(out + start + 4, &length, 2);
  }
  return at;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// Two digits make one byte, high digit first: "0a1F" gives 0x0A and 0x1F and returns 2. An odd
// count or too many digits is refused before anything is written; a bad digit further on leaves
// the bytes before it in the output.
base::Result<size_t> ParseHexBytes(std::u16string_view hex, std::span<uint8_t> out) {
  if (hex.size() % 2 != 0 || hex.size() / 2 > out.size()) return base::kInvalidParameter;
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return base::kInvalidParameter;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return hex.size() / 2;
}

base::Result<void> LegacyBiosDevice::Install() {
  if (installed) return {};
  for (size_t i = 0; i < kDeviceCount; ++i) {
    const Device& device = kDevices[i];
    BuildPath(device, paths[i]);
    // A null handle makes the firmware create a new one. After a failure it is set back to null,
    // so that Uninstall passes over it.
    if (uefi::Boot().InstallProtocolInterface(&handles[i], &uefi::DevicePathNode::kGuid, uefi::InterfaceType::kNative,
                                              paths[i]) != 0) {
      handles[i] = nullptr;
    }
    uefi::BbsTableEntry& entry = table[i];
    entry = {};
    entry.BootPriority = uefi::bbs_priority::kUnprioritized;
    entry.Device = device.pci_device;
    entry.Function = device.pci_function;
    entry.DeviceType = device.type;
    entry.AssignedDriveNumber = static_cast<uint8_t>(0x80 + i);
    // The handle is split over two 32-bit fields, so that a client can get from a table entry to
    // the device path: 0x112345678 becomes 0x12345678 in IBV1 and 1 in IBV2.
    const auto value = reinterpret_cast<uintptr_t>(handles[i]);
    entry.IBV1 = static_cast<uint32_t>(value);
    entry.IBV2 = static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32);
  }
  PlaceDescription(table[0]);
  channel = {};
  channel.Device = 0x1F;
  channel.Function = 1;
  constexpr uint16_t kSataGen1And2 = 0x0006;
  // Word 76 of the IDENTIFY data holds the Serial ATA capabilities. The master reports speeds;
  // 0xFFFF in the second drive's word means that it reports none.
  channel.IdentifyDrive[0][76] = kSataGen1And2;
  channel.IdentifyDrive[1][76] = 0xFFFF;
  // Comes last, so that a client that finds the protocol also finds a filled table.
  const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(&protocol_handle, &uefi::LegacyBios::kGuid,
                                                                       uefi::InterfaceType::kNative, &protocol);
  if (status != 0) {
    protocol_handle = nullptr;
    return uefi::ToStatus(status);
  }
  installed = true;
  LogLine("board").Text("legacy bios: ").Decimal(kDeviceCount).Text(" devices");
  return {};
}

void LegacyBiosDevice::WriteLegacyVariables(std::u16string_view order_hex) {
  for (const Options& option : kOptions) {
    uint16_t number = 0xFFFF;
    // HasLegacyOption runs first and sets the number that the second test looks at. An existing
    // option is left alone, which keeps repeated boots from adding duplicates.
    if (HasLegacyOption(option.type, number) || number == 0xFFFF) continue;
    WriteOption(option, number);
  }
  uint8_t order[128];
  size_t size = 0;
  if (!order_hex.empty()) {
    base::Result<size_t> parsed = ParseHexBytes(order_hex, order);
    if (!parsed.ok()) {
      LogLine("board").Text("legacy-order refused");
      return;
    }
    size = *parsed;
  } else {
    uint64_t stored = 0;
    // A query with size 0 and no buffer: "buffer too small" proves that the variable exists. An
    // order given by the switch skips this test and replaces the stored one.
    if (uefi::Runtime().GetVariable(u"LegacyDevOrder", &kLegacyDevOrderGuid, nullptr, &stored, nullptr) ==
        uefi::ToRaw(base::kBufferTooSmall)) {
      return;  // kept as the driver or a save left it
    }
    size = DefaultOrder(order);
  }
  const uefi::EfiStatus written =
      uefi::Runtime().SetVariable(u"LegacyDevOrder", &kLegacyDevOrderGuid, kOrderAttributes, size, order);
  LogLine("board").Text("LegacyDevOrder of ").Decimal(size).Text(written == 0 ? " bytes written" : " bytes refused");
}

// Undoes Install and leaves the variables in NVRAM. Clearing the handles, the page address and the
// flag allows a later Install to start afresh and makes a second call do nothing.
void LegacyBiosDevice::Uninstall() {
  if (!installed) return;
  uefi::Boot().UninstallProtocolInterface(protocol_handle, &uefi::LegacyBios::kGuid, &protocol);
  protocol_handle = nullptr;
  for (size_t i = 0; i < kDeviceCount; ++i) {
    if (handles[i] != nullptr) {
      uefi::Boot().UninstallProtocolInterface(handles[i], &uefi::DevicePathNode::kGuid, paths[i]);
    }
    handles[i] = nullptr;
  }
  if (description_page != 0) uefi::Boot().FreePages(description_page, 1);
  description_page = 0;
  installed = false;
}

}  // namespace board
