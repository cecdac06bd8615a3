/*
 * Adds boot options for the file systems found on disks and deletes those that start in a firmware
 * volume, all through the Boot#### and BootOrder variables. For each disk, WriteDiskBootOptions
 * turns the device path into an option path, skips it if the same bytes are already stored, takes
 * the lowest free number, stores the option and then adds the number to BootOrder.
 * RemovePlatformApplications deletes an option and then its number. Both look only at the first 64
 * option numbers, so removing first can free numbers for writing.
 */
#include "boards/qemu/disk_boot_options.h"

#include <cstring>
#include <string>

#include "base/bytes.h"
#include "boards/qemu/debug_log.h"
#include "uefi/block_io.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/simple_file_system.h"

namespace board {
namespace {

constexpr char16_t kDefaultBootFile[] = u"\\EFI\\BOOT\\BOOTX64.EFI";
constexpr size_t kNodeHeader = 4;
constexpr size_t kLargestPath = 512;
constexpr size_t kLargestRecord = 1024;
constexpr uint16_t kMostOptions = 64;
constexpr uint32_t kOptionAttributes = 0x7;
constexpr uint32_t kActive = 0x1;

size_t NodeLength(base::Bytes path, size_t at) { return static_cast<size_t>(path[at + 2] | (path[at + 3] << 8)); }

// The offset of the last node before the end node, and the length up to the end node; nothing when malformed.
struct Walk {
  size_t last = 0;
  size_t body = 0;
};
// Steps from node to node by each node's own length. A length under 4 is refused because it could
// not cover its header, and 0 would keep the loop in place for good; a length beyond the rest
// would make the subtraction in the loop condition wrap. For nodes of 12, 6 and 42 bytes before
// the end node, last is 18 and body 60.
base::Result<Walk> WalkPath(base::Bytes path) {
  Walk walk;
  size_t at = 0;
  while (path.size() - at >= kNodeHeader) {
    const size_t length = NodeLength(path, at);
    if (length < kNodeHeader || length > path.size() - at) return base::kInvalidParameter;
    if (path[at] == uefi::device_path::kEnd && path[at + 1] == uefi::device_path::kEndEntire) {
      walk.body = at;
      return walk;
    }
    walk.last = at;
    at += length;
  }
  return base::kInvalidParameter;
}

void PutEnd(uint8_t* at) {
  at[0] = uefi::device_path::kEnd;
  at[1] = uefi::device_path::kEndEntire;
  at[2] = 4;
  at[3] = 0;
}

void OptionName(uint16_t number, char16_t (&name)[9]) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const char16_t prefix[] = u"Boot";
  for (size_t i = 0; i < 4; ++i) name[i] = prefix[i];
  // Takes the four hex digits from the top down, so number 0x1A gives Boot001A.
  for (size_t i = 0; i < 4; ++i) name[4 + i] = kHex[(number >> (12 - 4 * i)) & 0xF];
  name[8] = 0;
}

// The path of a stored option, or empty.
size_t StoredOptionPath(uint16_t number, uint8_t (&record)[kLargestRecord], base::Bytes& path) {
  char16_t name[9];
  OptionName(number, name);
  uint64_t size = sizeof record;
  if (uefi::Runtime().GetVariable(name, &uefi::kGlobalVariableGuid, nullptr, &size, record) != 0) return 0;
  // The record holds four bytes of attributes, the path's length, the description with its closing
  // zero, and then the path. The view handed back points into the caller's record, so it is good
  // only while that buffer lives unchanged.
  base::ByteReader in(record, size);
  if (!in.Skip(4).ok()) return 0;
  base::Result<uint16_t> path_size = in.Le16();
  if (!path_size.ok() || !in.TerminatedUcs2().ok()) return 0;
  base::Result<base::Bytes> taken = in.Take(*path_size);
  if (!taken.ok()) return 0;
  path = *taken;
  return size;
}

bool OptionExists(uint16_t number) {
  char16_t name[9];
  OptionName(number, name);
  uint64_t size = 0;
  // With no room offered, a variable that exists answers that the buffer is too small. This also
  // finds records that StoredOptionPath cannot read, so their numbers are not taken for free.
  return uefi::ToStatus(uefi::Runtime().GetVariable(name, &uefi::kGlobalVariableGuid, nullptr, &size, nullptr)) ==
         base::kBufferTooSmall;
}

bool SamePathStored(base::Bytes wanted) {
  for (uint16_t number = 0; number < kMostOptions; ++number) {
    uint8_t record[kLargestRecord];
    base::Bytes path;
    if (StoredOptionPath(number, record, path) == 0) continue;
    if (path.size() == wanted.size() && std::memcmp(path.data(), wanted.data(), wanted.size()) == 0) return true;
  }
  return false;
}

bool WriteOption(uint16_t number, std::u16string_view description, base::Bytes path) {
  uint8_t record[kLargestRecord];
  base::ByteWriter out(record);
  bool ok = out.Le32(kActive).ok() && out.Le16(static_cast<uint16_t>(path.size())).ok();
  for (char16_t c : description) ok = ok && out.Le16(c).ok();
  ok = ok && out.Le16(0).ok() && out.Put(path).ok();
  if (!ok) return false;
  char16_t name[9];
  OptionName(number, name);
  return uefi::Runtime().SetVariable(name, &uefi::kGlobalVariableGuid, kOptionAttributes, out.written(), record) == 0;
}

void AppendToBootOrder(uint16_t number) {
  // One slot more than the read may fill, so that there is room for the new number behind 64
  // entries.
  uint16_t order[kMostOptions + 1] = {};
  uint64_t size = sizeof order - sizeof order[0];
  if (uefi::Runtime().GetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, nullptr, &size, order) != 0) size = 0;
  const size_t count = size / 2;
  for (size_t i = 0; i < count; ++i) {
    if (order[i] == number) return;
  }
  order[count] = number;
  uefi::Runtime().SetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, kOptionAttributes, (count + 1) * 2, order);
}

void RemoveFromBootOrder(uint16_t number) {
  uint16_t order[kMostOptions] = {};
  uint64_t size = sizeof order;
  if (uefi::Runtime().GetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, nullptr, &size, order) != 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < size / 2; ++i) {
    // Closes the gaps in place: kept never passes i, so no entry is overwritten before it is read.
    // Removing 3 from 3, 1, 3, 2 leaves 1, 2 and writes 4 bytes.
    if (order[i] != number) order[kept++] = order[i];
  }
  uefi::Runtime().SetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, kOptionAttributes, kept * 2, order);
}

}  // namespace

size_t RemovePlatformApplications() {
  size_t removed = 0;
  for (uint16_t number = 0; number < kMostOptions; ++number) {
    uint8_t record[kLargestRecord];
    base::Bytes path;
    if (StoredOptionPath(number, record, path) == 0) continue;
    if (path.size() < kNodeHeader || path[0] != uefi::device_path::kMedia ||
        path[1] != uefi::device_path::kMediaFirmwareVolume) {
      continue;
    }
    char16_t name[9];
    OptionName(number, name);
    uefi::Runtime().SetVariable(name, &uefi::kGlobalVariableGuid, 0, 0, nullptr);
    RemoveFromBootOrder(number);
    LogLine("board").Text("removed the platform's application option ").Hex(number);
    ++removed;
  }
  return removed;
}

base::Result<size_t> DiskOptionPath(base::Bytes device_path, std::span<uint8_t> out) {
  const Walk walk = TRY(WalkPath(device_path));
  const bool partition = walk.body > 0 && device_path[walk.last] == uefi::device_path::kMedia &&
                         device_path[walk.last + 1] == uefi::device_path::kMediaHardDrive;
  if (!partition) {
    const size_t size = walk.body + kNodeHeader;
    if (size > out.size()) return base::kBufferTooSmall;
    std::memcpy(out.data(), device_path.data(), walk.body);
    PutEnd(out.data() + walk.body);
    return size;
  }
  const size_t hard_drive = NodeLength(device_path, walk.last);
  // The name is 21 characters and a zero, 44 bytes, so this node takes 48. With a partition node
  // of 42 bytes the whole path is 42 + 48 + 4 = 94 bytes.
  const size_t file_node = kNodeHeader + sizeof kDefaultBootFile;
  const size_t size = hard_drive + file_node + kNodeHeader;
  if (size > out.size()) return base::kBufferTooSmall;
  std::memcpy(out.data(), device_path.data() + walk.last, hard_drive);
  uint8_t* file = out.data() + hard_drive;
  file[0] = uefi::device_path::kMedia;
  file[1] = uefi::device_path::kMediaFilePath;
  file[2] = static_cast<uint8_t>(file_node);
  file[3] = static_cast<uint8_t>(file_node >> 8);
  std::memcpy(file + kNodeHeader, kDefaultBootFile, sizeof kDefaultBootFile);
  PutEnd(file + file_node);
  return size;
}

size_t WriteDiskBootOptions() {
  base::Result<uefi::HandleBuffer> systems = uefi::LocateHandles<uefi::SimpleFileSystem>();
  if (!systems.ok()) return 0;
  size_t written = 0;
  size_t disk = 0;
  for (uefi::Handle handle : systems->handles()) {
    base::Result<uefi::DevicePathNode*> device = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
    // Only file systems on a disk: the platform also serves its kernel image's files as a file system.
    if (!device.ok() || !uefi::HandleProtocol<uefi::BlockIo>(handle).ok()) continue;
    // The platform's paths are well formed; the walk is bounded all the same.
    const base::Bytes whole(reinterpret_cast<const uint8_t*>(*device), kLargestPath);
    uint8_t path[kLargestPath];
    base::Result<size_t> size = DiskOptionPath(whole, path);
    if (!size.ok()) continue;
    // Counts disks whose option is already stored too, so the number in a description does not
    // depend on which options were missing.
    ++disk;
    const base::Bytes option(path, *size);
    if (SamePathStored(option)) continue;
    uint16_t number = 0;
    while (number < kMostOptions && OptionExists(number)) ++number;
    if (number == kMostOptions) break;
    const bool partition = path[0] == uefi::device_path::kMedia && path[1] == uefi::device_path::kMediaHardDrive;
    char16_t description[32] = u"UEFI disk ";
    size_t at = std::char_traits<char16_t>::length(description);
    // One digit only, so the twelfth disk shows 2; the longest description is then 21 characters,
    // which fits the buffer.
    description[at++] = static_cast<char16_t>(u'0' + disk % 10);
    if (partition) {
      for (char16_t c : std::u16string_view(u" partition")) description[at++] = c;
    }
    if (!WriteOption(number, std::u16string_view(description, at), option)) continue;
    // Done only after the option is stored, so that BootOrder is not given a number without an
    // option.
    AppendToBootOrder(number);
    ++written;
    LogLine line("board");
    line.Text("boot option ").Hex(number).Text(": ").Text(std::u16string_view(description, at)).Text(", nodes");
    // Ends because DiskOptionPath has let through only nodes of at least 4 bytes; the end node is
    // listed too.
    for (size_t node = 0; node + kNodeHeader <= *size; node += NodeLength(option, node)) {
      line.Text(" ").Hex(path[node]).Text("/").Hex(path[node + 1]);
    }
  }
  return written;
}

}  // namespace board
