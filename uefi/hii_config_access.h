// HII Config Access: what a driver with forms installs on its handle so that Config Routing can reach its settings.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

using BrowserAction = uint64_t;

struct HiiConfigAccess {
  static constexpr Guid kGuid = MakeGuid("330D4706-F2A0-4E4F-A369-B66FA8D54385");

  EfiStatus(EFIAPI* ExtractConfig)(const HiiConfigAccess* self, const char16_t* request, char16_t** progress,
                                   char16_t** results);
  EfiStatus(EFIAPI* RouteConfig)(const HiiConfigAccess* self, const char16_t* configuration, char16_t** progress);
  // value points at the question's value (a union of the IFR value types); action_request is written back.
  EfiStatus(EFIAPI* Callback)(const HiiConfigAccess* self, BrowserAction action, uint16_t question_id, uint8_t type,
                              void* value, BrowserAction* action_request);
};

}  // namespace uefi
