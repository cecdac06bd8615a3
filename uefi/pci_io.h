// PCI I/O: the part of a PCI function's protocol that reads its configuration space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

enum class PciIoWidth : uint32_t { kUint8 = 0, kUint16 = 1, kUint32 = 2, kUint64 = 3 };

struct PciIo {
  static constexpr Guid kGuid = MakeGuid("4CF5B200-68B8-4CA5-9EEC-B23E3F50029A");

  using Unused = EfiStatus(EFIAPI*)();
  Unused PollMem;
  Unused PollIo;
  Unused MemRead;
  Unused MemWrite;
  Unused IoRead;
  Unused IoWrite;
  EfiStatus(EFIAPI* PciRead)(PciIo* self, PciIoWidth width, uint32_t offset, uint64_t count, void* buffer);
  // The members after it are not used here.
};
static_assert(offsetof(PciIo, PciRead) == 48);

}  // namespace uefi
