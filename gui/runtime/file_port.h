// Read-only file access for pictures and fonts: files served from the program's memory by bare name (the embedded
// font), and files on file systems by "fsN:\path" or by "file://path", which searches the program's own volume
// first and then every other one. Reads and seeks stay inside the file, and a read reports what it really read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/buffer.h"
#include "base/result.h"
#include "uefi/simple_file_system.h"

namespace gui {

struct BuiltInFile {
  const char* name;
  base::Bytes data;
};

enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

class FileHandle {
 public:
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }
  bool in_memory() const { return file_ == nullptr; }

  // Bytes read, which is fewer than asked only at the end of the file or when the device fails. A read past the
  // end of a memory file reads nothing.
  size_t Read(std::span<uint8_t> buffer);
  base::Result<void> Seek(int64_t offset, SeekOrigin origin);
  base::Result<void> Rewind() { return Seek(0, SeekOrigin::kStart); }

 private:
  friend class FilePort;
  FileHandle() = default;
  base::Bytes memory_;
  uefi::FileProtocol* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

class FilePort {
 public:
  // Longest file-system path accepted, in characters.
  static constexpr size_t kMaxPath = 511;

  explicit FilePort(std::span<const BuiltInFile> built_in) : built_in_(built_in) {}

  base::Result<std::unique_ptr<FileHandle>> Open(std::string_view path);
  base::Result<base::Buffer> ReadAll(std::string_view path);

 private:
  base::Result<std::unique_ptr<FileHandle>> OpenOnVolume(size_t index, std::string_view path);
  base::Result<std::unique_ptr<FileHandle>> OpenDevicePath(std::string_view path);
  base::Result<std::unique_ptr<FileHandle>> SearchVolumes(std::string_view file_path);

  std::span<const BuiltInFile> built_in_;
};

}  // namespace gui
