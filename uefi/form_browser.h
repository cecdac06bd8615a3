// The Form Browser 2 protocol: shows forms of HII package lists and gives drivers the browser's copy of their
// variables as configuration strings.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/hii.h"
#include "uefi/types.h"

namespace uefi {

struct ScreenDescriptor {
  uint64_t LeftColumn;
  uint64_t RightColumn;
  uint64_t TopRow;
  uint64_t BottomRow;
};
static_assert(sizeof(ScreenDescriptor) == 32);

using BrowserActionRequest = uint64_t;

struct FormBrowser2 {
  static constexpr Guid kGuid = MakeGuid("B9D4C360-BCFB-4F9B-9298-53C136982258");

  EfiStatus(EFIAPI* SendForm)(const FormBrowser2* self, HiiHandle* handles, uint64_t handle_count,
                              const Guid* formset_guid, uint16_t form_id, const ScreenDescriptor* screen_dimensions,
                              BrowserActionRequest* action_request);
  // results_size is in bytes; with retrieve_data the browser's copy is read into results, else results is stored.
  EfiStatus(EFIAPI* BrowserCallback)(const FormBrowser2* self, uint64_t* results_size, char16_t* results,
                                     uint8_t retrieve_data, const Guid* variable_guid, const char16_t* variable_name);
};
static_assert(sizeof(FormBrowser2) == 16);

}  // namespace uefi
