// The Status Code protocol, through which debug lines and progress codes reach the platform.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

namespace status_code {
inline constexpr uint32_t kProgressCode = 0x00000001;
inline constexpr uint32_t kErrorCode = 0x00000002;
inline constexpr uint32_t kDebugCode = 0x00000003;
}  // namespace status_code

struct StatusCodeData {
  uint16_t HeaderSize;
  uint16_t Size;
  Guid Type;
};
static_assert(sizeof(StatusCodeData) == 20);

struct StatusCodeProtocol {
  static constexpr Guid kGuid = MakeGuid("D2B2B828-0826-48A7-B3DF-983C006024F0");

  EfiStatus(EFIAPI* ReportStatusCode)(uint32_t type, uint32_t value, uint32_t instance, const Guid* caller_id,
                                      const StatusCodeData* data);
};

}  // namespace uefi
