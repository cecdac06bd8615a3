// Simple File System and the File protocol that its volumes open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

inline constexpr uint64_t kFileModeRead = 0x0000000000000001;
inline constexpr uint64_t kFileModeWrite = 0x0000000000000002;
inline constexpr uint64_t kFileModeCreate = 0x8000000000000000;
// SetPosition to this moves to the end of the file.
inline constexpr uint64_t kFilePositionEnd = 0xFFFFFFFFFFFFFFFF;

struct FileProtocol {
  uint64_t Revision;
  EfiStatus(EFIAPI* Open)(FileProtocol* self, FileProtocol** opened, const char16_t* name, uint64_t mode,
                          uint64_t attributes);
  EfiStatus(EFIAPI* Close)(FileProtocol* self);
  EfiStatus(EFIAPI* Delete)(FileProtocol* self);
  EfiStatus(EFIAPI* Read)(FileProtocol* self, uint64_t* size, void* buffer);
  EfiStatus(EFIAPI* Write)(FileProtocol* self, uint64_t* size, const void* buffer);
  EfiStatus(EFIAPI* GetPosition)(FileProtocol* self, uint64_t* position);
  EfiStatus(EFIAPI* SetPosition)(FileProtocol* self, uint64_t position);
  EfiStatus(EFIAPI* GetInfo)(FileProtocol* self, const Guid* type, uint64_t* size, void* buffer);
  EfiStatus(EFIAPI* SetInfo)(FileProtocol* self, const Guid* type, uint64_t size, const void* buffer);
  EfiStatus(EFIAPI* Flush)(FileProtocol* self);
};
static_assert(offsetof(FileProtocol, Flush) == 80);

struct SimpleFileSystem {
  static constexpr Guid kGuid = MakeGuid("964E5B22-6459-11D2-8E39-00A0C969723B");

  uint64_t Revision;
  EfiStatus(EFIAPI* OpenVolume)(SimpleFileSystem* self, FileProtocol** root);
};

}  // namespace uefi
