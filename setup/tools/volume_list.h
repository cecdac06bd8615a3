// The file-system volumes that the board tools read and write: named as a shell names them ("fs0:\"), with a
// label each and the USB drives picked out, and the few file operations that the tools need. Every tool builds
// its own list when it opens and drops it when it closes, so that one tool's refresh never pulls the volumes
// from under another that is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "uefi/device_path.h"
#include "uefi/simple_file_system.h"
#include "uefi/types.h"

namespace setup {

// A folder path of a tool is kept within this many characters, its terminator included.
inline constexpr size_t kFolderCapacity = 350;

struct Volume {
  uefi::Handle handle = nullptr;
  std::u16string name;   // "fs3:\"
  std::u16string label;  // "fs3:\ [7 MB]", or the name when the size can't be read
  bool usb = false;
};

class VolumeList {
 public:
  // The volumes in the order the firmware returns them; kUnsupported when there is none.
  static base::Result<VolumeList> Build();

  std::span<const Volume> volumes() const { return volumes_; }
  size_t usb_count() const { return usb_.size(); }
  // The n-th USB drive whose root opens: its volume number and its label "fs1:\ [USB 30 MB]".
  size_t usb_volume(size_t n) const { return usb_[n]; }
  const std::u16string& usb_label(size_t n) const { return usb_labels_[n]; }

 private:
  std::vector<Volume> volumes_;
  std::vector<size_t> usb_;
  std::vector<std::u16string> usb_labels_;
};

// Whether a volume's device path puts it on a USB drive: a USB node before any other messaging node, and no CD-ROM
// behind it.
bool IsUsbVolumePath(base::Bytes path);

// A file opened on a volume; closed when it goes.
class VolumeFile {
 public:
  VolumeFile() = default;
  explicit VolumeFile(uefi::FileProtocol* file) : file_(file) {}
  VolumeFile(VolumeFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  VolumeFile& operator=(VolumeFile&& other) noexcept;
  VolumeFile(const VolumeFile&) = delete;
  VolumeFile& operator=(const VolumeFile&) = delete;
  ~VolumeFile() { Close(); }

  uefi::FileProtocol& operator*() const { return *file_; }
  uefi::FileProtocol* operator->() const { return file_; }
  uefi::FileProtocol* get() const { return file_; }
  // Closes the file; the status of Close.
  base::Status Close();
  // Deletes the file (which closes it).
  base::Status Delete();

 private:
  uefi::FileProtocol* file_ = nullptr;
};

// The volume number that a path starts with: "fs12:\x" is 12, "fs:\x" 0. None without a colon or past 2^64 - 1.
std::optional<uint64_t> ParseVolumeNumber(std::u16string_view path);
// Removes every leading and every trailing `c`.
std::u16string_view TrimCharacter(std::u16string_view text, char16_t c);

// Opens "fsN:\folder\name" in a UEFI open mode; kNotFound for a volume beyond the list or a path without a
// backslash, else the file system's refusal. A file opened to read only starts at position 0.
base::Result<VolumeFile> OpenVolumeFile(const VolumeList& list, std::u16string_view path, uint64_t mode);
// Creates the file for writing, or opens the existing one.
inline base::Result<VolumeFile> CreateVolumeFile(const VolumeList& list, std::u16string_view path) {
  return OpenVolumeFile(list, path, uefi::kFileModeCreate | uefi::kFileModeRead | uefi::kFileModeWrite);
}

// The whole file from position 0; a read that brings fewer bytes than the file holds is a failure.
base::Result<base::Buffer> ReadWholeFile(uefi::FileProtocol& file);
// Writes all of `bytes` from position 0 and flushes; fewer bytes written than asked is kVolumeFull. The file is not
// truncated: whoever replaces a longer file writes a new one and deletes the old.
base::Result<void> WriteWholeFile(uefi::FileProtocol& file, base::Bytes bytes);

// Writes `bytes` as the file at `path` without ever leaving it half written: they go to a new file beside it
// first, and only once they are all on the volume is the old file deleted and the new one given its name.
base::Result<void> ReplaceVolumeFile(const VolumeList& list, std::u16string_view path, base::Bytes bytes);

struct DirectoryEntry {
  std::u16string name;
  bool folder = false;
  uint64_t size = 0;  // files only
  uefi::Time time{};
};

// The folders of a folder (".." included, "." not) and the files whose names hold one of the patterns, in the
// order the file system returns them. A folder that can't be opened or read is an error, never an empty list.
base::Result<std::vector<DirectoryEntry>> ListDirectory(const VolumeList& list, std::u16string_view folder,
                                                        std::span<const std::u16string_view> patterns);

// The rows of the file browsers: "03/25/2019 14:05" and then "<DIR>" and the name for a folder, the size in ten
// columns and the name for a file.
std::u16string ListingDate(const uefi::Time& time);
std::u16string ListingRow(const DirectoryEntry& entry);

// A folder path after choosing an entry of its listing: ".." goes one up (the volume's root stays), a folder goes
// in. None when the result would not fit kFolderCapacity.
std::optional<std::u16string> EnterFolder(std::u16string_view folder, std::u16string_view entry);

// "fs%d:\"
std::u16string VolumeName(size_t number);

}  // namespace setup
