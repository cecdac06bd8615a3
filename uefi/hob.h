// Hand-off blocks: the list that the earlier boot phases leave in memory, each block led by a type and a length.
#pragma once

#include <cstdint>

namespace uefi {

struct HobHeader {
  uint16_t HobType;
  uint16_t HobLength;
  uint32_t Reserved;
};
static_assert(sizeof(HobHeader) == 8);

namespace hob_type {
inline constexpr uint16_t kUefiCapsule = 0x000B;
inline constexpr uint16_t kEndOfList = 0xFFFF;
}  // namespace hob_type

}  // namespace uefi
