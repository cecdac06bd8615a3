// Decompress: the standard UEFI compression, as the platform's core provides it.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct Decompress {
  static constexpr Guid kGuid = MakeGuid("D8117CFE-94A6-11D4-9A3A-0090273FC14D");

  EfiStatus(EFIAPI* GetInfo)(Decompress* self, const void* source, uint32_t source_size, uint32_t* destination_size,
                             uint32_t* scratch_size);
  EfiStatus(EFIAPI* DecompressData)(Decompress* self, const void* source, uint32_t source_size, void* destination,
                                    uint32_t destination_size, void* scratch, uint32_t scratch_size);
};

}  // namespace uefi
