/*
 * Keeps a volume as an in-memory tree of nodes and serves it through UEFI's file interfaces. A
 * caller gets the root handle from OpenVolume(), opens further handles relative to it, and each
 * protocol call is cast back to its OpenFile and passed to the owning FileSystem. Test code
 * reaches the same tree directly by path, so both sides see each other's changes. Handles live in
 * open_ until Close() or Delete() destroys them, and they point at nodes without owning them.
 * read_only, capacity and write_failure are looked at during the calls, so changing them affects
 * handles already open.
 */
#include "tests/fake_uefi/file_system.h"

#include <algorithm>
#include <cstring>

#include "base/ucs2.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {

// A file or folder of the tree. A folder owns its children, so erasing a node from its parent's
// list frees the whole subtree.
struct FileSystem::Node {
  std::u16string name;
  bool folder = false;
  uint64_t attributes = 0;
  std::vector<uint8_t> contents;
  // Null for the root, which is how a ".." above the root and a deletion of the root are
  // recognized.
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
};

// The state behind one File handle. protocol must stay the first member, because Of() turns the
// caller's FileProtocol pointer back into an OpenFile by a plain cast.
struct FileSystem::OpenFile {
  uefi::FileProtocol protocol;
  FileSystem* owner;
  Node* node;  // null once the file was deleted through another handle
  uint64_t mode;
  // A byte offset for a file, but the index of the next child to list for a folder.
  uint64_t position = 0;
};

namespace {
using base::kInvalidParameter;

FileSystem::OpenFile& Of(uefi::FileProtocol* self) { return *reinterpret_cast<FileSystem::OpenFile*>(self); }

EFIAPI uefi::EfiStatus FileOpen(uefi::FileProtocol* self, uefi::FileProtocol** opened, const char16_t* name,
                                uint64_t mode, uint64_t attributes) {
  return Of(self).owner->Open(Of(self), opened, name, mode, attributes);
}
// Destroys the OpenFile that self points into, so the caller's pointer is dead once this returns;
// FileDelete() does the same, even when it deletes nothing.
EFIAPI uefi::EfiStatus FileClose(uefi::FileProtocol* self) { return Of(self).owner->Close(Of(self)); }
EFIAPI uefi::EfiStatus FileDelete(uefi::FileProtocol* self) { return Of(self).owner->Delete(Of(self)); }
EFIAPI uefi::EfiStatus FileRead(uefi::FileProtocol* self, uint64_t* size, void* buffer) {
  return Of(self).owner->Read(Of(self), size, buffer);
}
EFIAPI uefi::EfiStatus FileWrite(uefi::FileProtocol* self, uint64_t* size, const void* buffer) {
  return Of(self).owner->Write(Of(self), size, buffer);
}
EFIAPI uefi::EfiStatus FileGetPosition(uefi::FileProtocol* self, uint64_t* position) {
  return Of(self).owner->GetPosition(Of(self), position);
}
EFIAPI uefi::EfiStatus FileSetPosition(uefi::FileProtocol* self, uint64_t position) {
  return Of(self).owner->SetPosition(Of(self), position);
}
EFIAPI uefi::EfiStatus FileGetInfo(uefi::FileProtocol* self, const uefi::Guid* type, uint64_t* size, void* buffer) {
  return Of(self).owner->GetInfo(Of(self), type, size, buffer);
}
EFIAPI uefi::EfiStatus FileSetInfo(uefi::FileProtocol* self, const uefi::Guid* type, uint64_t size,
                                   const void* buffer) {
  return Of(self).owner->SetInfo(Of(self), type, size, buffer);
}
EFIAPI uefi::EfiStatus FileFlush(uefi::FileProtocol* self) { return Of(self).owner->Flush(Of(self)); }
// Relies on protocol being the first member of Port, as Of() does for OpenFile.
EFIAPI uefi::EfiStatus FsOpenVolume(uefi::SimpleFileSystem* self, uefi::FileProtocol** root) {
  return reinterpret_cast<FileSystem::Port*>(self)->owner->OpenVolume(root);
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (base::Ucs2Upper(a[i]) != base::Ucs2Upper(b[i])) return false;
  }
  return true;
}

// Empty parts are dropped, so leading, doubled and trailing separators do not matter:
// "\EFI\\BOOT\" gives "EFI" and "BOOT", and an empty path gives no parts. The views point into the
// caller's string and must not outlive it.
std::vector<std::u16string_view> Split(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

constexpr uint64_t kRead = uefi::kFileModeRead;
constexpr uint64_t kWrite = uefi::kFileModeWrite;
constexpr uint64_t kCreate = uefi::kFileModeCreate;
// The offset of the name, not sizeof, is the length of the fixed part, since the name follows
// directly and sizeof may count padding and the name's first character.
constexpr size_t kInfoHeader = offsetof(uefi::FileInfo, FileName);
constexpr size_t kVolumeInfoHeader = offsetof(uefi::FileSystemInfo, VolumeLabel);
}  // namespace

// The lengths inside the nodes must match their bytes: 12 for the first, 6 for the second, 4 for
// the end node. With one extra 6-byte node the path has 28 bytes. The function byte comes before
// the device byte, the reverse of the parameters.
std::vector<uint8_t> PciDevicePath(uint8_t device, uint8_t function, std::vector<uint8_t> nodes) {
  std::vector<uint8_t> path = {uefi::device_path::kAcpi,     0x01, 12, 0, 0xD0,     0x41,  0x03, 0x0A, 0, 0, 0, 0,
                               uefi::device_path::kHardware, 0x01, 6,  0, function, device};
  path.insert(path.end(), nodes.begin(), nodes.end());
  path.insert(path.end(), {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0});
  return path;
}

// The stick hangs off the USB controller at Pci(0x1D,0x0).
std::vector<uint8_t> UsbStickPath(uint8_t port) {
  return PciDevicePath(0x1D, 0x00, {uefi::device_path::kMessaging, 0x05, 6, 0, port, 0x00});
}

FileSystem::FileSystem(Firmware& firmware, std::u16string label)
    : firmware_(firmware), label_(std::move(label)), root_(std::make_unique<Node>()) {
  port_.protocol = {0x00010000, FsOpenVolume};
  // Lets FsOpenVolume() find this object from the bare protocol pointer.
  port_.owner = this;
  root_->folder = true;
  root_->attributes = uefi::kFileDirectory;
}

// Defined here because Node and OpenFile are incomplete in the header, and unique_ptr needs the
// full types to delete them.
FileSystem::~FileSystem() = default;

// Follows a path from the root and returns null when it leads nowhere. With make_folders a missing
// part becomes a folder, the last one included: "EFI\BOOT" on an empty volume creates both and
// returns BOOT.
FileSystem::Node* FileSystem::Walk(std::u16string_view path, bool make_folders) {
  Node* node = root_.get();
  for (std::u16string_view part : Split(path)) {
    if (part == u".") continue;
    if (part == u"..") {
      if (node->parent == nullptr) return nullptr;
      node = node->parent;
      continue;
    }
    // Checked before looking up a further name, so a path may end at a file but not lead through
    // one.
    if (!node->folder) return nullptr;
    auto found = std::find_if(node->children.begin(), node->children.end(),
                              [&](const auto& child) { return SameName(child->name, part); });
    if (found != node->children.end()) {
      node = found->get();
      continue;
    }
    if (!make_folders) return nullptr;
    auto folder = std::make_unique<Node>();
    folder->name = std::u16string(part);
    folder->folder = true;
    folder->attributes = uefi::kFileDirectory;
    folder->parent = node;
    node->children.push_back(std::move(folder));
    // The unique_ptr was moved into the list, so the node has to be fetched from there.
    node = node->children.back().get();
  }
  return node;
}

const FileSystem::Node* FileSystem::Walk(std::u16string_view path) const {
  // The cast changes nothing in the tree, because a walk with make_folders false creates no nodes.
  return const_cast<FileSystem*>(this)->Walk(path, false);
}

void FileSystem::AddFolder(std::u16string_view path) { Walk(path, true); }

void FileSystem::AddFile(std::u16string_view path, std::vector<uint8_t> contents) {
  const size_t slash = path.rfind(u'\\');
  // For "\EFI\a.txt" the last separator is at 4, so "\EFI" is walked and created if missing, and
  // "a.txt" is the name. Without a separator the empty path yields the root.
  Node* folder = Walk(slash == std::u16string_view::npos ? u"" : path.substr(0, slash), true);
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  // An existing file keeps its node, and with it its attributes and open handles; just the
  // contents are replaced.
  Node* file = Walk(path, false);
  if (file == nullptr) {
    auto created = std::make_unique<Node>();
    created->name = std::u16string(name);
    created->parent = folder;
    created->attributes = uefi::kFileArchive;
    folder->children.push_back(std::move(created));
    file = folder->children.back().get();
  }
  file->contents = std::move(contents);
}

// Returns a copy. An empty file gives an empty vector, while a folder or a missing path gives
// nothing.
std::optional<std::vector<uint8_t>> FileSystem::Read(std::u16string_view path) const {
  const Node* node = Walk(path);
  if (node == nullptr || node->folder) return std::nullopt;
  return node->contents;
}

bool FileSystem::Exists(std::u16string_view path) const { return Walk(path) != nullptr; }

// Sums the exact content sizes with an explicit stack; names, folders and rounding to blocks cost
// nothing. Files of 3 and 600 bytes use 603.
uint64_t FileSystem::Used() const {
  uint64_t used = 0;
  std::vector<const Node*> pending = {root_.get()};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    used += node->contents.size();
    for (const auto& child : node->children) pending.push_back(child.get());
  }
  return used;
}

// open_ holds pointers, so the address handed out stays valid when the vector grows, until the
// handle is closed. The root handle from OpenVolume() is counted here like the others.
uefi::FileProtocol* FileSystem::NewHandle(Node* node, uint64_t mode) {
  auto file = std::make_unique<OpenFile>();
  // Filled by position, so the order must be that of the members of FileProtocol.
  file->protocol = {0x00010000,      FileOpen,        FileClose,   FileDelete,  FileRead, FileWrite,
                    FileGetPosition, FileSetPosition, FileGetInfo, FileSetInfo, FileFlush};
  file->owner = this;
  file->node = node;
  file->mode = mode;
  open_.push_back(std::move(file));
  return &open_.back()->protocol;
}

uefi::EfiStatus FileSystem::OpenVolume(uefi::FileProtocol** root) {
  if (root == nullptr) return kInvalidParameter.raw();
  *root = NewHandle(root_.get(), kRead | (read_only ? 0 : kWrite));
  return 0;
}

uefi::EfiStatus FileSystem::Open(OpenFile& from, uefi::FileProtocol** opened, const char16_t* name, uint64_t mode,
                                 uint64_t attributes) {
  if (opened == nullptr || name == nullptr) return kInvalidParameter.raw();
  // Just three combinations pass: read, read with write, and read with write and create. Write or
  // create alone is refused.
  if (mode != kRead && mode != (kRead | kWrite) && mode != (kRead | kWrite | kCreate)) return kInvalidParameter.raw();
  if ((attributes & ~uefi::kFileValidAttributes) != 0) return kInvalidParameter.raw();
  if (from.node == nullptr || !from.node->folder) return base::kNotFound.raw();
  if (read_only && (mode & kWrite)) return base::kWriteProtected.raw();

  std::u16string_view path = base::Ucs2Of(name);
  Node* start = from.node;
  // A leading separator makes the path absolute, whichever folder the handle stands for.
  if (!path.empty() && path[0] == u'\\') {
    start = root_.get();
    path.remove_prefix(1);
  }
  // Walk from the starting folder.
  Node* node = start;
  const std::vector<std::u16string_view> parts = Split(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::u16string_view part = parts[i];
    if (part == u".") continue;
    if (part == u"..") {
      if (node->parent == nullptr) return base::kNotFound.raw();
      node = node->parent;
      continue;
    }
    auto found = std::find_if(node->children.begin(), node->children.end(),
                              [&](const auto& child) { return SameName(child->name, part); });
    if (found != node->children.end()) {
      node = found->get();
      // A file in the middle of a path ends the search, so the lookup of the next part always has
      // a folder to search.
      if (i + 1 < parts.size() && !node->folder) return base::kNotFound.raw();
      continue;
    }
    // Create makes the last part alone. Opening "EFI\BOOT\a.txt" for creation fails when BOOT is
    // missing, unlike AddFile().
    if (i + 1 < parts.size() || !(mode & kCreate)) return base::kNotFound.raw();
    auto created = std::make_unique<Node>();
    created->name = std::u16string(part);
    // The caller's attributes choose between file and folder, and matter for new entries only; an
    // existing entry keeps its own.
    created->folder = (attributes & uefi::kFileDirectory) != 0;
    created->attributes = attributes | (created->folder ? 0 : uefi::kFileArchive);
    created->parent = node;
    node->children.push_back(std::move(created));
    node = node->children.back().get();
  }
  if ((mode & kWrite) && (node->attributes & uefi::kFileReadOnly) && !(mode & kCreate)) {
    return base::kAccessDenied.raw();
  }
  *opened = NewHandle(node, mode);
  return 0;
}

uefi::EfiStatus FileSystem::Close(OpenFile& file) {
  // Frees the OpenFile, so file is a dangling reference after this line.
  open_.erase(std::remove_if(open_.begin(), open_.end(), [&](const auto& f) { return f.get() == &file; }), open_.end());
  return 0;
}

// Closes the handle whether or not the entry could be deleted; a failure is reported as a warning
// status.
uefi::EfiStatus FileSystem::Delete(OpenFile& file) {
  Node* node = file.node;
  // Refused for an entry already deleted, the root, a handle without write mode and a folder that
  // still has children.
  const bool deletable =
      node != nullptr && node->parent != nullptr && (file.mode & kWrite) && !(node->folder && !node->children.empty());
  if (!deletable) {
    Close(file);
    return base::kWarnDeleteFailure.raw();
  }
  // Cleared before the node is freed, or other handles would point at released memory. This handle
  // is in open_ too and loses its node here, which is why node was saved first.
  for (auto& other : open_) {
    if (other->node == node) other->node = nullptr;
  }
  auto& siblings = node->parent->children;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == node; }),
                 siblings.end());
  Close(file);
  return 0;
}

uefi::EfiStatus FileSystem::Read(OpenFile& file, uint64_t* size, void* buffer) {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return kInvalidParameter.raw();
  Node* node = file.node;
  if (node == nullptr) return base::kDeviceError.raw();
  if (node->folder) {
    // One entry per read, as a FileInfo record; none left is a read of 0 bytes.
    if (file.position >= node->children.size()) {
      *size = 0;
      return 0;
    }
    uint64_t needed = 0;
    // A temporary that never enters open_, so listing a folder does not change the count of open
    // handles.
    OpenFile entry{file.protocol, this, node->children[file.position].get(), kRead};
    // Asks with size 0 to learn the record's length; "buffer too small" is the expected answer,
    // and any other status is a real error.
    const uefi::EfiStatus status = GetInfo(entry, &uefi::FileInfo::kGuid, &needed, nullptr);
    if (status != base::kBufferTooSmall.raw()) return status;
    // The position has not moved yet, so the caller can repeat the read with a larger buffer and
    // get the same entry.
    if (*size < needed) {
      *size = needed;
      return base::kBufferTooSmall.raw();
    }
    ++file.position;
    return GetInfo(entry, &uefi::FileInfo::kGuid, size, buffer);
  }
  // SetPosition() may have gone past the end, which is an error here. Exactly at the end is fine
  // and reads 0 bytes.
  if (file.position > node->contents.size()) return base::kDeviceError.raw();
  // Shortened at the end of the file: 10 bytes, position 8 and a request for 4 give 2.
  const uint64_t count = std::min<uint64_t>(*size, node->contents.size() - file.position);
  if (count != 0) std::memcpy(buffer, node->contents.data() + file.position, count);
  file.position += count;
  *size = count;
  return 0;
}

uefi::EfiStatus FileSystem::Write(OpenFile& file, uint64_t* size, const void* buffer) {
  if (size == nullptr || (*size != 0 && buffer == nullptr)) return kInvalidParameter.raw();
  Node* node = file.node;
  if (node == nullptr) return base::kDeviceError.raw();
  if (node->folder) return base::kUnsupported.raw();
  if (read_only) return base::kWriteProtected.raw();
  if (!(file.mode & kWrite)) return base::kAccessDenied.raw();
  // The injected failure comes after the ordinary checks, so a call that is wrong anyway keeps its
  // own status.
  if (!write_failure.ok()) return write_failure.raw();
  const uint64_t end = file.position + *size;
  // Used() already contains the file's present size, so only growth is added. With 90 of 100 bytes
  // used, writing 10 bytes at position 15 of a 20-byte file grows it by 5 and fits.
  if (end > node->contents.size() && Used() + (end - node->contents.size()) > capacity) {
    return base::kVolumeFull.raw();
  }
  // Fills a gap with zeros: 2 bytes written at position 10 of a 4-byte file make it 12 long, with
  // zeros at 4 to 9.
  if (end > node->contents.size()) node->contents.resize(end);
  if (*size != 0) std::memcpy(node->contents.data() + file.position, buffer, *size);
  file.position = end;
  return 0;
}

uefi::EfiStatus FileSystem::GetPosition(OpenFile& file, uint64_t* position) {
  if (position == nullptr) return kInvalidParameter.raw();
  if (file.node == nullptr) return base::kDeviceError.raw();
  if (file.node->folder) return base::kUnsupported.raw();
  *position = file.position;
  return 0;
}

uefi::EfiStatus FileSystem::SetPosition(OpenFile& file, uint64_t position) {
  if (file.node == nullptr) return base::kDeviceError.raw();
  if (file.node->folder) {
    // A folder can just be rewound, which starts its listing again.
    if (position != 0) return base::kUnsupported.raw();
    file.position = 0;
    return 0;
  }
  // The end marker becomes the current size. Other values are stored unchecked, and Read() and
  // Write() deal with a position past the end.
  file.position = position == uefi::kFilePositionEnd ? file.node->contents.size() : position;
  return 0;
}

// Builds the complete record first and copies it out if it fits; otherwise it sets the size needed
// and leaves the buffer alone.
uefi::EfiStatus FileSystem::GetInfo(OpenFile& file, const uefi::Guid* type, uint64_t* size, void* buffer) {
  if (type == nullptr || size == nullptr || (*size != 0 && buffer == nullptr)) return kInvalidParameter.raw();
  if (file.node == nullptr) return base::kDeviceError.raw();
  std::vector<uint8_t> record;
  if (*type == uefi::FileInfo::kGuid) {
    const Node& node = *file.node;
    record.resize(kInfoHeader + (node.name.size() + 1) * sizeof(char16_t), 0);
    uefi::FileInfo info{};
    info.Size = record.size();
    info.FileSize = node.contents.size();
    // Rounded up to blocks of 512: 0 stays 0, 1 gives 512 and 513 gives 1024.
    info.PhysicalSize = (node.contents.size() + 511) / 512 * 512;
    // Nodes store no times, so all three are the clock's present time. The direct call also skips
    // the TPL check made for callers of the runtime service.
    firmware_.GetTime(&info.ModificationTime, nullptr);
    info.CreateTime = info.LastAccessTime = info.ModificationTime;
    info.Attribute = node.attributes;
    std::memcpy(record.data(), &info, kInfoHeader);
    std::memcpy(record.data() + kInfoHeader, node.name.c_str(), (node.name.size() + 1) * sizeof(char16_t));
  } else if (*type == uefi::FileSystemInfo::kGuid) {
    record.resize(kVolumeInfoHeader + (label_.size() + 1) * sizeof(char16_t), 0);
    uefi::FileSystemInfo info{};
    info.Size = record.size();
    info.ReadOnly = read_only ? 1 : 0;
    info.VolumeSize = capacity;
    // AddFile() does not look at capacity, so more than that may be in use; the minimum keeps the
    // unsigned difference from wrapping and reports 0 free.
    info.FreeSpace = capacity - std::min(capacity, Used());
    info.BlockSize = 512;
    std::memcpy(record.data(), &info, kVolumeInfoHeader);
    std::memcpy(record.data() + kVolumeInfoHeader, label_.c_str(), (label_.size() + 1) * sizeof(char16_t));
  } else {
    return base::kUnsupported.raw();
  }
  if (*size < record.size()) {
    *size = record.size();
    return base::kBufferTooSmall.raw();
  }
  if (buffer == nullptr) return kInvalidParameter.raw();
  std::memcpy(buffer, record.data(), record.size());
  *size = record.size();
  return 0;
}

// Only a file's size and attributes can change here; renames are not needed by anything that uses the fake.
uefi::EfiStatus FileSystem::SetInfo(OpenFile& file, const uefi::Guid* type, uint64_t size, const void* buffer) {
  if (type == nullptr || buffer == nullptr) return kInvalidParameter.raw();
  if (file.node == nullptr) return base::kDeviceError.raw();
  if (*type != uefi::FileInfo::kGuid) return base::kUnsupported.raw();
  if (size < kInfoHeader + sizeof(char16_t)) return base::kBadBufferSize.raw();
  if (read_only) return base::kWriteProtected.raw();
  if (!(file.mode & kWrite)) return base::kAccessDenied.raw();
  uefi::FileInfo info;
  std::memcpy(&info, buffer, kInfoHeader);
  // The directory bit must agree with the node, so a file cannot be turned into a folder or back.
  if ((info.Attribute & ~uefi::kFileValidAttributes) != 0 ||
      ((info.Attribute & uefi::kFileDirectory) != 0) != file.node->folder) {
    return kInvalidParameter.raw();
  }
  // The name's room follows from the size argument, not from the Size field in the record.
  std::u16string name((size - kInfoHeader) / sizeof(char16_t), u'\0');
  std::memcpy(name.data(), static_cast<const uint8_t*>(buffer) + kInfoHeader, name.size() * sizeof(char16_t));
  // Cuts at the first terminator. If there is none, find() gives npos and the minimum keeps the
  // full length.
  name.resize(std::min(name.size(), name.find(u'\0')));
  // Another name renames the entry inside its folder, as FAT does; a name that a sibling has is refused.
  if (!SameName(name, file.node->name)) {
    if (name.empty() || name.find(u'\\') != std::u16string::npos || file.node->parent == nullptr) {
      return kInvalidParameter.raw();
    }
    for (const auto& sibling : file.node->parent->children) {
      if (SameName(sibling->name, name)) return base::kAccessDenied.raw();
    }
    // The refusals all lie above, so a call that fails leaves name, size and attributes as they
    // were.
    file.node->name = name;
  }
  // Shrinking cuts off the tail and growing appends zeros.
  if (!file.node->folder) file.node->contents.resize(info.FileSize);
  file.node->attributes = info.Attribute;
  return 0;
}

// Writes reach the node at once, so there is nothing to flush; the call checks the handle and
// reports the injected status.
uefi::EfiStatus FileSystem::Flush(OpenFile& file) {
  if (file.node == nullptr) return base::kDeviceError.raw();
  if (!(file.mode & kWrite)) return base::kAccessDenied.raw();
  return write_failure.raw();
}

}  // namespace fake
