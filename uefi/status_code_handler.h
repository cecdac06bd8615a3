// Listening to status codes: the platform's router calls every registered handler with each code reported
// through the Status Code protocol. A debug line travels as a code of type debug carrying string data
// (uefi/status_code_string.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/status_code.h"
#include "uefi/status_code_string.h"
#include "uefi/types.h"

namespace uefi {

using StatusCodeHandler = EfiStatus(EFIAPI*)(uint32_t type, uint32_t value, uint32_t instance, const Guid* caller_id,
                                             const StatusCodeData* data);

struct StatusCodeHandlerRegistry {
  static constexpr Guid kGuid = MakeGuid("86212936-0E76-41C8-A03A-2AF2FC1C39E2");

  // The handler runs at the given priority level or, when the reporter is already above it, later.
  EfiStatus(EFIAPI* Register)(StatusCodeHandler handler, Tpl tpl);
  EfiStatus(EFIAPI* Unregister)(StatusCodeHandler handler);
};

// The kind of code in a code's type; the bits above it carry an error's severity.
inline constexpr uint32_t kStatusCodeTypeMask = 0x000000FF;

}  // namespace uefi
