/*
 * Finds the file-system volumes, numbers them in the order found and does the tools' file work on
 * paths such as "fs1:\x". A volume's number is its index in the list, so OpenVolumeFile parses the
 * number, looks up the handle, opens the root for the moment and hands back a VolumeFile that owns
 * the opened file. Listing and replacing files build on that, and failures travel up as a status.
 * The last functions only make text: the listing rows and the folder path after a choice.
 */
#include "setup/tools/volume_list.h"

#include <cstring>

#include "base/scope.h"
#include "uefi/file_info.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

constexpr uint8_t kMessagingUsb = 5;
constexpr size_t kFileInfoGuess = 288;
constexpr size_t kFileInfoHeader = offsetof(uefi::FileInfo, FileName);
// Room for a volume label of 15 characters: a longer one leaves the label without its size.
constexpr size_t kVolumeInfoSize = 66;
constexpr char16_t kTemporarySuffix[] = u".new";

// Digits come out lowest first and are then appended in reverse; 20 places hold the largest 64-bit
// value. The loop runs at least once, so 0 gives "0", and 5 with min_digits 2 gives "05".
void AppendDecimal(std::u16string& out, uint64_t value, size_t min_digits = 1) {
  char16_t digits[20];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t i = n; i < min_digits; ++i) out += u'0';
  while (n > 0) out += digits[--n];
}

// Closes the volume's root on every way out of a scope, the early returns of TRY included; a null
// `file` means there is nothing to close.
struct Root {
  uefi::FileProtocol* file = nullptr;
  ~Root() {
    if (file != nullptr) (void)file->Close(file);
  }
};

base::Result<void> OpenRoot(uefi::Handle handle, Root& root) {
  uefi::SimpleFileSystem* fs = TRY(uefi::HandleProtocol<uefi::SimpleFileSystem>(handle));
  return base::Check(uefi::ToStatus(fs->OpenVolume(fs, &root.file)));
}

// The volume's size in MiB, when its information fits the small record.
std::optional<uint64_t> VolumeMegabytes(uefi::FileProtocol& root) {
  alignas(8) uint8_t record[kVolumeInfoSize] = {};
  uint64_t size = sizeof record;
  if (root.GetInfo(&root, &uefi::FileSystemInfo::kGuid, &size, record) != 0) return std::nullopt;
  uint64_t volume_size = 0;
  std::memcpy(&volume_size, record + offsetof(uefi::FileSystemInfo, VolumeSize), sizeof volume_size);
  // Rounds down: 8,000,000 bytes give 7.
  return volume_size >> 20;
}

// The device path of a handle as bytes, up to and including its end node.
base::Bytes DevicePathBytes(uefi::Handle handle) {
  base::Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
  if (!path) return {};
  const auto* start = reinterpret_cast<const uint8_t*>(*path);
  size_t total = 0;
  // A path longer than this is not one the firmware made.
  constexpr size_t kMostBytes = 4096;
  // The walk steps by each node's own length, which must cover at least the node header, or it
  // would stand still. A bad length ends it, and the bytes gathered so far are returned.
  while (total + sizeof(uefi::DevicePathNode) <= kMostBytes) {
    const auto* node = reinterpret_cast<const uefi::DevicePathNode*>(start + total);
    const uint16_t length = uefi::NodeLength(*node);
    if (length < sizeof(uefi::DevicePathNode) || total + length > kMostBytes) break;
    total += length;
    if (node->Type == uefi::device_path::kEnd) break;
  }
  return {start, total};
}

// A path that ends in a backslash gives an empty name, which ReplaceVolumeFile refuses.
std::u16string_view FileNameOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsUsbVolumePath(base::Bytes path) {
  bool usb = false;
  size_t at = 0;
  while (at + sizeof(uefi::DevicePathNode) <= path.size()) {
    const uint8_t type = path[at];
    const uint8_t subtype = path[at + 1];
    const size_t length = path[at + 2] | (path[at + 3] << 8);
    if (type == uefi::device_path::kEnd) break;
    if (type == uefi::device_path::kMessaging) {
      // Further USB nodes, as behind a hub, keep the walk going. Another messaging node ends it
      // with the answer so far: false when it comes first, true after a USB node.
      if (subtype != kMessagingUsb) break;
      usb = true;
    }
    if (type == uefi::device_path::kMedia && subtype == uefi::device_path::kMediaCdrom) return false;
    if (length < sizeof(uefi::DevicePathNode)) break;
    at += length;
  }
  return usb;
}

std::u16string VolumeName(size_t number) {
  std::u16string name = u"fs";
  AppendDecimal(name, number);
  name += u":\\";
  return name;
}

base::Result<VolumeList> VolumeList::Build() {
  base::Result<uefi::HandleBuffer> handles = uefi::LocateHandles<uefi::SimpleFileSystem>();
  if (!handles || handles->handles().empty()) return base::kUnsupported;
  VolumeList list;
  for (uefi::Handle handle : handles->handles()) {
    Volume v;
    v.handle = handle;
    // The name takes the index that the volume is about to get. Each handle is appended, even when
    // its root can't be opened; skipping one would shift the numbers away from the firmware's
    // order.
    v.name = VolumeName(list.volumes_.size());
    v.label = v.name;
    v.usb = IsUsbVolumePath(DevicePathBytes(handle));
    Root root;
    const bool opened = OpenRoot(handle, root).ok();
    const std::optional<uint64_t> megabytes = opened ? VolumeMegabytes(*root.file) : std::nullopt;
    if (megabytes) {
      v.label += u" [";
      AppendDecimal(v.label, *megabytes);
      v.label += u" MB]";
    }
    // A drive whose root can't be opened is not offered for writing.
    if (v.usb && opened) {
      std::u16string usb_label = v.name;
      if (megabytes) {
        usb_label += u" [USB ";
        AppendDecimal(usb_label, *megabytes);
        usb_label += u" MB]";
      }
      // The volume is not appended yet, so the size is its own index. usb_ and usb_labels_ grow
      // together, because the same n looks up both.
      list.usb_.push_back(list.volumes_.size());
      list.usb_labels_.push_back(std::move(usb_label));
    }
    list.volumes_.push_back(std::move(v));
  }
  return list;
}

VolumeFile& VolumeFile::operator=(VolumeFile&& other) noexcept {
  if (this != &other) {
    // The file held until now is closed first, or its handle would be lost.
    Close();
    file_ = other.file_;
    other.file_ = nullptr;
  }
  return *this;
}

base::Status VolumeFile::Close() {
  if (file_ == nullptr) return base::kSuccess;
  uefi::FileProtocol* f = file_;
  // Cleared before the call, so that the destructor can't close the handle a second time, whatever
  // status comes back.
  file_ = nullptr;
  return uefi::ToStatus(f->Close(f));
}

base::Status VolumeFile::Delete() {
  if (file_ == nullptr) return base::kNotFound;
  uefi::FileProtocol* f = file_;
  // UEFI's Delete closes the handle even when the file can't be deleted, so it must not be used or
  // closed again.
  file_ = nullptr;
  return uefi::ToStatus(f->Delete(f));
}

std::u16string_view TrimCharacter(std::u16string_view text, char16_t c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

std::optional<uint64_t> ParseVolumeNumber(std::u16string_view path) {
  const size_t colon = path.find(u':');
  if (colon == std::u16string_view::npos) return std::nullopt;
  // The order matters: "fs12" becomes "s12" and then "12". Trimming the s first would meet the f
  // in front and remove nothing.
  std::u16string_view text = TrimCharacter(TrimCharacter(path.substr(0, colon), u'f'), u's');
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    const uint64_t digit = c - u'0';
    // Tested before multiplying, since the product could wrap. After 1844674407370955161 a digit 5
    // still fits and gives 2^64 - 1, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

base::Result<VolumeFile> OpenVolumeFile(const VolumeList& list, std::u16string_view path, uint64_t mode) {
  const std::optional<uint64_t> number = ParseVolumeNumber(path);
  if (!number || *number >= list.volumes().size()) return base::kNotFound;
  const size_t slash = path.find(u'\\');
  if (slash == std::u16string_view::npos) return base::kNotFound;
  // Open needs a terminated string, which a view doesn't promise. The path counts from the root:
  // "fs1:\A\b.bin" opens "\A\b.bin".
  std::u16string name(path.substr(slash));
  Root root;
  TRY(OpenRoot(list.volumes()[*number].handle, root));
  uefi::FileProtocol* file = nullptr;
  TRY(base::Check(uefi::ToStatus(root.file->Open(root.file, &file, name.c_str(), mode, 0))));
  // Owned from here on, so that a failing SetPosition still closes the file.
  VolumeFile opened(file);
  if (mode == uefi::kFileModeRead) TRY(base::Check(uefi::ToStatus(file->SetPosition(file, 0))));
  return opened;
}

namespace {

// The file's information record, grown once when the first guess is too small.
base::Result<base::Buffer> ReadFileInfo(uefi::FileProtocol& file) {
  base::Buffer info = TRY(base::Buffer::Allocate(kFileInfoGuess));
  uint64_t size = info.size();
  uefi::EfiStatus status = file.GetInfo(&file, &uefi::FileInfo::kGuid, &size, info.data());
  if (status == base::kBufferTooSmall.raw()) {
    // The refused call has put the size it needs into `size`.
    info = TRY(base::Buffer::Allocate(size));
    status = file.GetInfo(&file, &uefi::FileInfo::kGuid, &size, info.data());
  }
  TRY(base::Check(uefi::ToStatus(status)));
  // Callers read fields from the fixed part of the record, so a shorter one is refused.
  if (size < kFileInfoHeader || size > info.size()) return base::kVolumeCorrupted;
  return info;
}

}  // namespace

base::Result<base::Buffer> ReadWholeFile(uefi::FileProtocol& file) {
  TRY(base::Check(uefi::ToStatus(file.SetPosition(&file, 0))));
  const base::Buffer info = TRY(ReadFileInfo(file));
  uint64_t file_size = 0;
  std::memcpy(&file_size, info.data() + offsetof(uefi::FileInfo, FileSize), sizeof file_size);
  if (file_size > SIZE_MAX) return base::kOutOfResources;
  base::Buffer contents = TRY(base::Buffer::Allocate(static_cast<size_t>(file_size)));
  uint64_t read = contents.size();
  if (read != 0) TRY(base::Check(uefi::ToStatus(file.Read(&file, &read, contents.data()))));
  if (read != contents.size()) return base::kDeviceError;
  return contents;
}

base::Result<void> WriteWholeFile(uefi::FileProtocol& file, base::Bytes bytes) {
  TRY(base::Check(uefi::ToStatus(file.SetPosition(&file, 0))));
  uint64_t written = bytes.size();
  TRY(base::Check(uefi::ToStatus(file.Write(&file, &written, bytes.data()))));
  if (written != bytes.size()) return base::kVolumeFull;
  return base::Check(uefi::ToStatus(file.Flush(&file)));
}

base::Result<void> ReplaceVolumeFile(const VolumeList& list, std::u16string_view path, base::Bytes bytes) {
  const std::u16string_view name = FileNameOf(path);
  if (name.empty()) return base::kInvalidParameter;
  std::u16string temporary(path);
  temporary += kTemporarySuffix;
  // A copy left by an earlier attempt goes first, so that nothing of it stays in the new file.
  if (base::Result<VolumeFile> left = OpenVolumeFile(list, temporary, uefi::kFileModeRead | uefi::kFileModeWrite)) {
    (void)left->Delete();
  }
  VolumeFile fresh = TRY(CreateVolumeFile(list, temporary));
  // When the write fails, only the temporary file is deleted; the file at `path` has not been
  // touched yet.
  if (base::Result<void> written = WriteWholeFile(*fresh, bytes); !written) {
    (void)fresh.Delete();
    return written.status();
  }
  // The new bytes are all on the volume: only now does the old file go, and the new one takes its name.
  if (base::Result<VolumeFile> old = OpenVolumeFile(list, path, uefi::kFileModeRead | uefi::kFileModeWrite)) {
    // If this fails, the function stops and the new bytes stay on the volume under the temporary
    // name.
    TRY(base::Check(old->Delete()));
  }
  // SetInfo takes times and attributes along with the name, so the record starts from the new
  // file's present values.
  base::Buffer info = TRY(ReadFileInfo(*fresh));
  // Fixed part, name and terminator: "a.bin" needs 6 characters, 12 bytes, after the fixed part. A
  // long name can need more than the buffer holds.
  const size_t record = kFileInfoHeader + (name.size() + 1) * sizeof(char16_t);
  if (info.size() < record) TRY(info.Resize(record));
  // Wipes the temporary name, which is longer than the final one and would leave its tail behind.
  // The zeros also terminate the name copied next.
  std::memset(info.data() + kFileInfoHeader, 0, info.size() - kFileInfoHeader);
  std::memcpy(info.data() + kFileInfoHeader, name.data(), name.size() * sizeof(char16_t));
  const uint64_t record_size = record;
  // The record's size is its first field and must count the record, not the buffer, which can be
  // larger.
  std::memcpy(info.data(), &record_size, sizeof record_size);
  // A changed name in the record is how UEFI renames a file; without a folder part the file stays
  // in its folder.
  TRY(base::Check(uefi::ToStatus(fresh->SetInfo(fresh.get(), &uefi::FileInfo::kGuid, record, info.data()))));
  // Closed here because the destructor would drop the status.
  return base::Check(fresh.Close());
}

base::Result<std::vector<DirectoryEntry>> ListDirectory(const VolumeList& list, std::u16string_view folder,
                                                        std::span<const std::u16string_view> patterns) {
  VolumeFile dir = TRY(OpenVolumeFile(list, folder, uefi::kFileModeRead));
  base::Buffer info = TRY(base::Buffer::Allocate(kFileInfoGuess));
  std::vector<DirectoryEntry> entries;
  for (;;) {
    uint64_t size = info.size();
    // Each read of an open folder yields one entry. A read refused as too small doesn't move the
    // position, so the repeat brings the same entry, and the larger buffer serves the entries that
    // follow.
    uefi::EfiStatus status = dir->Read(dir.get(), &size, info.data());
    if (status == base::kBufferTooSmall.raw() || (status == 0 && size > info.size())) {
      info = TRY(base::Buffer::Allocate(size));
      status = dir->Read(dir.get(), &size, info.data());
    }
    TRY(base::Check(uefi::ToStatus(status)));
    if (size == 0) break;  // the end of the folder
    if (size < kFileInfoHeader + sizeof(char16_t) || size > info.size()) return base::kVolumeCorrupted;
    uefi::FileInfo head;
    // Only the fixed part goes into `head`; the name behind it varies in length and is copied on
    // its own.
    std::memcpy(&head, info.data(), kFileInfoHeader);
    std::u16string name((size - kFileInfoHeader) / sizeof(char16_t), u'\0');
    std::memcpy(name.data(), info.data() + kFileInfoHeader, name.size() * sizeof(char16_t));
    // Cuts at the first terminator. Without one, find returns npos, the largest value, and min
    // keeps the whole name.
    name.resize(std::min(name.size(), name.find(u'\0')));
    if (name == u".") continue;
    DirectoryEntry entry;
    entry.folder = (head.Attribute & uefi::kFileDirectory) != 0;
    bool wanted = entry.folder;
    // A pattern matches anywhere in the name and by exact case: ".bin" takes "a.bin.old" but not
    // "A.BIN". Folders are wanted whatever the patterns say.
    for (std::u16string_view p : patterns) wanted = wanted || name.find(p) != std::u16string::npos;
    if (!wanted) continue;
    entry.name = std::move(name);
    if (!entry.folder) entry.size = head.FileSize;
    entry.time = head.ModificationTime;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::u16string ListingDate(const uefi::Time& t) {
  std::u16string s;
  AppendDecimal(s, t.Month, 2);
  s += u'/';
  AppendDecimal(s, t.Day, 2);
  s += u'/';
  AppendDecimal(s, t.Year);
  s += u' ';
  AppendDecimal(s, t.Hour, 2);
  s += u':';
  AppendDecimal(s, t.Minute, 2);
  return s;
}

std::u16string ListingRow(const DirectoryEntry& entry) {
  std::u16string row = ListingDate(entry.time);
  if (entry.folder) {
    row += u"          <DIR>        ";
  } else {
    row += u"     ";
    std::u16string size;
    AppendDecimal(size, entry.size);
    // Between date and name a file has 5 + 10 + 8 characters and a folder 10 + 5 + 8, both 23,
    // which lines the names up. A size of more than ten digits is kept whole and pushes its name
    // to the right.
    if (size.size() < 10) row.append(10 - size.size(), u' ');
    row += size;
    row += u"        ";
  }
  row += entry.name;
  return row;
}

std::optional<std::u16string> EnterFolder(std::u16string_view folder, std::u16string_view entry) {
  std::u16string next(folder);
  if (entry == u"..") {
    // fs0:\A\B\ becomes fs0:\A\; the root stays.
    if (next.size() >= 2) {
      // The search starts before the closing backslash. In "fs0:\A\" it finds the one at index 4
      // and keeps 5 characters, "fs0:\"; from there it finds none, and the path is unchanged.
      const size_t cut = next.rfind(u'\\', next.size() - 2);
      if (cut != std::u16string::npos) next.resize(cut + 1);
    }
    return next;
  }
  next += entry;
  next += u'\\';
  // The terminator counts: 349 characters still fit, 350 do not.
  if (next.size() + 1 > kFolderCapacity) return std::nullopt;
  return next;
}

}  // namespace setup
