#include "gui/runtime/file_port.h"

#include <cstring>
#include <new>
#include <vector>

#include "uefi/file_info.h"
#include "uefi/firmware.h"
#include "uefi/loaded_image.h"

namespace gui {
namespace {

// Only text is lowered, so the prefix has to be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// "fsN:" followed by at least one more character: N, and the rest after the colon.
bool ParseVolumePath(std::string_view path, size_t& index, std::string_view& rest) {
  if (!StartsWithNoCase(path, "fs")) return false;
  size_t i = 2, n = 0;
  if (i >= path.size() || path[i] < '0' || path[i] > '9') return false;
  while (i < path.size() && path[i] >= '0' && path[i] <= '9') {
    n = n * 10 + static_cast<size_t>(path[i] - '0');
    // Checked at each digit, so n cannot overflow however long the number is: "fs1000:" passes,
    // "fs1001:" does not.
    if (n > 1000) return false;
    ++i;
  }
  if (i >= path.size() || path[i] != ':') return false;
  index = n;
  rest = path.substr(i + 1);
  return true;
}

}  // namespace

FileHandle::~FileHandle() {
  if (file_) file_->Close(file_);
}

// A memory file gives all or nothing, a volume file what is left. With size 10 and position 8, a
// request for 4 bytes returns 0 from memory and 2 from a volume.
size_t FileHandle::Read(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  if (file_ == nullptr) {
    if (position_ + buffer.size() > size_) return 0;
    std::memcpy(buffer.data(), memory_.data() + position_, buffer.size());
    position_ += buffer.size();
    return buffer.size();
  }
  uint64_t count = buffer.size();
  if (position_ + count > size_) count = size_ - position_;
  if (count == 0) return 0;
  // The firmware writes the number of bytes really read back into count, and the position advances
  // by that; a failed read leaves position_ alone.
  if (file_->Read(file_, &count, buffer.data()) != 0) return 0;
  position_ += count;
  return static_cast<size_t>(count);
}

base::Result<void> FileHandle::Seek(int64_t offset, SeekOrigin origin) {
  uint64_t target;
  switch (origin) {
    case SeekOrigin::kStart:
      if (offset < 0 || static_cast<uint64_t>(offset) > size_) return file_ ? base::kNotFound : base::kInvalidParameter;
      target = static_cast<uint64_t>(offset);
      break;
    case SeekOrigin::kCurrent:
      // Forward or back, but never past either end.
      // The distance back is taken in unsigned arithmetic, which also holds the most negative offset.
      if ((offset < 0 && uint64_t{0} - static_cast<uint64_t>(offset) > position_) ||
          (offset > 0 && static_cast<uint64_t>(offset) > size_ - position_)) {
        // With size 10 and position 4, offsets from -4 to 6 pass, while -5 and 7 end here.
        return file_ ? base::kNotFound : base::kInvalidParameter;
      }
      target = position_ + static_cast<uint64_t>(offset);  // wraps back for a negative offset
      break;
    case SeekOrigin::kEnd:
      if (offset != 0 && file_) return base::kUnsupported;
      // A memory file goes to its end whatever the offset, but like every other seek refuses one past its size.
      if (offset < 0 || static_cast<uint64_t>(offset) > size_) return base::kInvalidParameter;
      target = size_;
      break;
    default:
      return base::kInvalidParameter;
  }
  // position_ follows only after the firmware has moved, so a failed seek leaves it unchanged.
  if (file_ && file_->SetPosition(file_, target) != 0) return base::kDeviceError;
  position_ = target;
  return {};
}

base::Result<std::unique_ptr<FileHandle>> FilePort::OpenOnVolume(size_t index, std::string_view path) {
  // "fs0:" alone arrives here with an empty path and opens the root, which the directory check
  // below then refuses.
  if (path.empty()) path = "\\";
  if (path.size() > kMaxPath) return base::kBadBufferSize;
  uefi::HandleBuffer volumes = TRY(uefi::LocateHandles<uefi::SimpleFileSystem>());
  if (index >= volumes.handles().size()) return base::kNotFound;
  uefi::SimpleFileSystem* fs = TRY(uefi::HandleProtocol<uefi::SimpleFileSystem>(volumes.handles()[index]));
  std::u16string wide(path.begin(), path.end());
  // Where char is signed, the copy above extends the sign: byte 0xE9 becomes 0xFFE9. Going through
  // uint8_t restores 0x00E9. Bytes are widened one by one, without decoding multi-byte characters.
  for (char16_t& c : wide) c = static_cast<char16_t>(static_cast<uint8_t>(c));
  uefi::FileProtocol* root = nullptr;
  if (fs->OpenVolume(fs, &root) != 0 || root == nullptr) return base::kDeviceError;
  uefi::FileProtocol* file = nullptr;
  const uefi::EfiStatus opened = root->Open(root, &file, wide.c_str(), uefi::kFileModeRead, 0);
  // The opened file does not depend on the root handle, so closing it before the status check
  // covers success and failure alike.
  root->Close(root);
  if (opened != 0 || file == nullptr) return uefi::ToStatus(opened != 0 ? opened : base::kNotFound.raw());
  std::unique_ptr<FileHandle> handle(new (std::nothrow) FileHandle());
  // Until file_ is set, the handle's destructor knows nothing of the file, so this path closes it
  // by hand; the later error returns leave that to the destructor.
  if (!handle) {
    file->Close(file);
    return base::kOutOfResources;
  }
  handle->file_ = file;
  // The size from the file's information record, asked for twice: once for the record's size.
  uint64_t info_size = 0;
  // Expected to fail for want of room and to write the needed size into info_size, so its status
  // is not looked at.
  file->GetInfo(file, &uefi::FileInfo::kGuid, &info_size, nullptr);
  // The lower bound guarantees that the copy into record below stays inside the buffer.
  if (info_size < sizeof(uefi::FileInfo) || info_size > 4096) return base::kDeviceError;
  base::Buffer info = TRY(base::Buffer::Allocate(info_size));
  if (file->GetInfo(file, &uefi::FileInfo::kGuid, &info_size, info.data()) != 0) return base::kDeviceError;
  uefi::FileInfo record;
  std::memcpy(&record, info.data(), sizeof record);
  if ((record.Attribute & uefi::kFileDirectory) != 0) return base::kNotFound;
  handle->size_ = record.FileSize;
  return handle;
}

base::Result<std::unique_ptr<FileHandle>> FilePort::OpenDevicePath(std::string_view path) {
  size_t index = 0;
  std::string_view rest;
  if (!ParseVolumePath(path, index, rest)) return base::kUnsupported;
  return OpenOnVolume(index, rest);
}

base::Result<std::unique_ptr<FileHandle>> FilePort::SearchVolumes(std::string_view file_path) {
  if (file_path.empty() || file_path.size() > kMaxPath) return base::kInvalidParameter;
  size_t count = 0;
  if (auto volumes = uefi::LocateHandles<uefi::SimpleFileSystem>()) count = volumes->handles().size();
  if (count == 0) return base::kNotFound;
  // The program's own volume first: the path below its root.
  size_t own = static_cast<size_t>(-1);
  if (uefi::Fw().image != nullptr) {
    if (auto image = uefi::HandleProtocol<uefi::LoadedImage>(uefi::Fw().image)) {
      if (auto volumes = uefi::LocateHandles<uefi::SimpleFileSystem>()) {
        for (size_t i = 0; i < volumes->handles().size(); ++i) {
          // If no volume matches the device that the program was loaded from, own keeps its -1 and
          // the first attempt is skipped.
          if (volumes->handles()[i] == image.value()->DeviceHandle) own = i;
        }
      }
    }
  }
  std::string below_root = file_path[0] == '\\' ? std::string(file_path) : "\\" + std::string(file_path);
  if (own != static_cast<size_t>(-1)) {
    if (auto handle = OpenOnVolume(own, below_root)) return handle;
  }
  // A path that names its volume is tried as it stands; the other volumes then get what follows the colon.
  size_t named = 0;
  std::string_view rest;
  if (ParseVolumePath(file_path, named, rest) && !rest.empty()) {
    if (auto handle = OpenOnVolume(named, rest)) return handle;
    // For "fs1:\a.png" volume 1 is tried first, then the loop looks for "\a.png".
    below_root = std::string(rest);
  }
  for (size_t i = 0; i < count; ++i) {
    if (i == own) continue;
    // An error on one volume only moves the search on; if all attempts fail the caller sees
    // kNotFound, whatever the causes were.
    if (auto handle = OpenOnVolume(i, below_root)) return handle;
  }
  return base::kNotFound;
}

base::Result<std::unique_ptr<FileHandle>> FilePort::Open(std::string_view path) {
  if (StartsWithNoCase(path, "file://")) return SearchVolumes(path.substr(7));
  for (const BuiltInFile& f : built_in_) {
    if (path == f.name) {
      std::unique_ptr<FileHandle> handle(new (std::nothrow) FileHandle());
      if (!handle) return base::kOutOfResources;
      handle->memory_ = f.data;
      handle->size_ = f.data.size();
      return handle;
    }
  }
  // A bare name that is not built in has no volume prefix and so ends as kUnsupported.
  return OpenDevicePath(path);
}

base::Result<base::Buffer> FilePort::ReadAll(std::string_view path) {
  std::unique_ptr<FileHandle> file = TRY(Open(path));
  base::Buffer data = TRY(base::Buffer::Allocate(static_cast<size_t>(file->size())));
  // A short read fails as a whole, so a caller never gets a partly filled buffer.
  if (file->Read(data.span()) != data.size()) return base::kEndOfFile;
  return data;
}

}  // namespace gui
