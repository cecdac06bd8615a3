// The information records of the File protocol: a file's size, times and attributes, and a volume's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

inline constexpr uint64_t kFileReadOnly = 0x01;
inline constexpr uint64_t kFileHidden = 0x02;
inline constexpr uint64_t kFileSystem = 0x04;
inline constexpr uint64_t kFileDirectory = 0x10;
inline constexpr uint64_t kFileArchive = 0x20;
inline constexpr uint64_t kFileValidAttributes = 0x37;

// Followed by the NUL-terminated file name; Size counts the whole record.
struct FileInfo {
  static constexpr Guid kGuid = MakeGuid("09576E92-6D3F-11D2-8E39-00A0C969723B");

  uint64_t Size;
  uint64_t FileSize;
  uint64_t PhysicalSize;
  Time CreateTime;
  Time LastAccessTime;
  Time ModificationTime;
  uint64_t Attribute;
  char16_t FileName[1];
};
static_assert(offsetof(FileInfo, FileName) == 80);

// Followed by the NUL-terminated volume label.
struct FileSystemInfo {
  static constexpr Guid kGuid = MakeGuid("09576E93-6D3F-11D2-8E39-00A0C969723B");

  uint64_t Size;
  uint8_t ReadOnly;
  uint64_t VolumeSize;
  uint64_t FreeSpace;
  uint32_t BlockSize;
  char16_t VolumeLabel[1];
};
static_assert(offsetof(FileSystemInfo, VolumeLabel) == 36);

}  // namespace uefi
