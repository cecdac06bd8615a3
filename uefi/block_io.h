// Block I/O: a disk or a partition as numbered blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct BlockIoMedia {
  uint32_t MediaId;
  uint8_t RemovableMedia;
  uint8_t MediaPresent;
  uint8_t LogicalPartition;
  uint8_t ReadOnly;
  uint8_t WriteCaching;
  uint32_t BlockSize;
  uint32_t IoAlign;
  uint64_t LastBlock;
};
static_assert(offsetof(BlockIoMedia, BlockSize) == 12);
static_assert(offsetof(BlockIoMedia, LastBlock) == 24);

struct BlockIo {
  static constexpr Guid kGuid = MakeGuid("964E5B21-6459-11D2-8E39-00A0C969723B");

  uint64_t Revision;
  BlockIoMedia* Media;
  EfiStatus(EFIAPI* Reset)(BlockIo* self, uint8_t extended_verification);
  EfiStatus(EFIAPI* ReadBlocks)(BlockIo* self, uint32_t media_id, uint64_t lba, uint64_t size, void* buffer);
  EfiStatus(EFIAPI* WriteBlocks)(BlockIo* self, uint32_t media_id, uint64_t lba, uint64_t size, const void* buffer);
  EfiStatus(EFIAPI* FlushBlocks)(BlockIo* self);
};
static_assert(offsetof(BlockIo, ReadBlocks) == 24);

}  // namespace uefi
