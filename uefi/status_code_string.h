// The data that carries a debug line with a status code: a string of the reporter's, by pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/status_code.h"

namespace uefi {

// The software class, DXE boot-service driver subclass of status-code values.
inline constexpr uint32_t kSoftwareDxeBootServiceDriver = 0x03050000;

// The data of a code that carries a string: its header's Type is kStatusCodeStringDataGuid.
inline constexpr Guid kStatusCodeStringDataGuid = MakeGuid("92D11080-496F-4D95-BE7E-037488382B0A");

enum class StatusCodeStringType : uint32_t { kAscii = 0, kUnicode = 1, kStringId = 2 };

struct StatusCodeStringData {
  StatusCodeData DataHeader;
  StatusCodeStringType StringType;
  union {
    const char* Ascii;
    const char16_t* Unicode;
  } String;
};
static_assert(offsetof(StatusCodeStringData, StringType) == 20);
static_assert(offsetof(StatusCodeStringData, String) == 24);
static_assert(sizeof(StatusCodeStringData) == 32);

}  // namespace uefi
