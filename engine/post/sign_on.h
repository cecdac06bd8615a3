// The sign-on record that the board's firmware volume carries: a version byte and two texts, the first of which is
// the firmware's version line, a format for the engine's version numbers.
#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace engine {

inline constexpr uefi::Guid kSignOnFile = uefi::MakeGuid("A59A0056-3341-44B5-9C9C-6D76F7673817");
inline constexpr uefi::Guid kSignOnSubtype = uefi::MakeGuid("2EBE0275-6458-4AF9-91ED-D3F4EDB100AA");

struct SignOnRecord {
  uint8_t version = 0;
  std::string_view version_format;  // printf-style, takes major, minor, build and year
  std::string_view second;
};

// The record after the section's subtype GUID. kIncompatibleVersion below version 2; kVolumeCorrupted for a missing
// signature or a text without its terminator.
base::Result<SignOnRecord> ParseSignOnRecord(base::Bytes record);

// A freeform section's body (subtype GUID, then the record): the record when the GUID is the sign-on one,
// kNotFound when it is another.
base::Result<base::Bytes> SignOnRecordOfSection(base::Bytes section);

}  // namespace engine
