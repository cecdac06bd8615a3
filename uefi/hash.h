// The Hash protocol: a digest of a message by a named algorithm into a buffer that the caller points it at.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct Hash {
  static constexpr Guid kGuid = MakeGuid("5F87BA17-957D-433D-9E15-C0E7C8798899");

  // Hash output: a pointer to the digest buffer of the algorithm's size.
  EfiStatus(EFIAPI* GetHashSize)(const Hash* self, const Guid* algorithm, uint64_t* size);
  EfiStatus(EFIAPI* Compute)(const Hash* self, const Guid* algorithm, uint8_t extend, const uint8_t* message,
                             uint64_t size, uint8_t** digest);
};

namespace hash {
inline constexpr Guid kSha256 = MakeGuid("51AA59DE-FDF2-4EA3-BC63-875FB7842EE9");
}

}  // namespace uefi
