// Component Name 2 and its older form Component Name: the names that drivers give themselves and the controllers
// they manage. The two share one layout; the older one takes ISO 639-2 codes ("eng"), the newer RFC 4646 ("en-US").
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct ComponentName2 {
  static constexpr Guid kGuid = MakeGuid("6A7A5CFF-E8D9-4F70-BADA-75AB3025CE14");

  EfiStatus(EFIAPI* GetDriverName)(const ComponentName2* self, const char* language, char16_t** driver_name);
  EfiStatus(EFIAPI* GetControllerName)(const ComponentName2* self, Handle controller, Handle child,
                                       const char* language, char16_t** controller_name);
  const char* SupportedLanguages;
};
static_assert(sizeof(ComponentName2) == 24);

struct ComponentName {
  static constexpr Guid kGuid = MakeGuid("107A772C-D5E1-11D4-9A46-0090273FC14D");

  EfiStatus(EFIAPI* GetDriverName)(const ComponentName* self, const char* language, char16_t** driver_name);
  EfiStatus(EFIAPI* GetControllerName)(const ComponentName* self, Handle controller, Handle child, const char* language,
                                       char16_t** controller_name);
  const char* SupportedLanguages;
};
static_assert(sizeof(ComponentName) == 24);

}  // namespace uefi
