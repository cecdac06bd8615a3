// MemoryProfileProtocol: the memory's overclocking profiles. Selecting one takes effect at once. The members take
// no interface; the current profile's name is kept inside the interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// What GetProfileKind answers.
namespace memory_profile {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kProfile1 = 1;
inline constexpr uint8_t kProfile2 = 2;
inline constexpr uint8_t kBoth = 3;
inline constexpr uint8_t kNoCurrent = 0xFF;
}  // namespace memory_profile

struct MemoryProfileProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("20E28787-DF32-4BDA-B7E7-CBBDA3371EF8");
  static constexpr size_t kNameLength = 32;

  uint8_t(EFIAPI* GetProfileKind)();
  // An option of the selector: the available profiles in order, then Disabled.
  uefi::EfiStatus(EFIAPI* SelectProfile)(uint8_t option);
  // The option of the running profile; kNoCurrent when none runs.
  uefi::EfiStatus(EFIAPI* GetCurrentProfile)(uint8_t* current);
  char16_t current_name[kNameLength];  // "Disabled" when no profile runs
};
static_assert(offsetof(MemoryProfileProtocol, current_name) == 24);

}  // namespace protocols
