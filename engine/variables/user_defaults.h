// The user's own defaults: a copy of every setting variable, kept in engine variable 3 as a u32 count and then one
// record per variable: u32 engine variable index, u16 data size, the variable's GUID, its name in an 80-byte
// UCS-2 field, and its data. The records come back from NVRAM, so the reader trusts no size it has not checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "base/ucs2.h"
#include "uefi/guid.h"

namespace engine {

inline constexpr size_t kUserDefaultsNameBytes = 80;
inline constexpr size_t kUserDefaultsHeaderSize = 4 + 2 + 16 + kUserDefaultsNameBytes;
static_assert(kUserDefaultsHeaderSize == 102);

struct UserDefault {
  uint32_t index = 0;
  uefi::Guid guid{};
  base::Ucs2View name;  // inside the record's name field, up to its terminator
  base::Bytes data;
};

// Calls `visit` for each record in order. kVolumeCorrupted at the first record that runs past the end or whose
// name lacks a terminator; the records before it have been visited.
template <typename Visit>
base::Status ForEachUserDefault(base::Bytes list, Visit visit);

// Appends one record; kInvalidParameter for a name of 40 characters or more, or data of more than 65535 bytes.
base::Status AppendUserDefault(base::Buffer& list, uint32_t index, const uefi::Guid& guid, base::Ucs2View name,
                               base::Bytes data);

// Implementation of the template.
base::Result<UserDefault> ReadUserDefault(base::ByteReader& in, char16_t (&name)[kUserDefaultsNameBytes / 2]);

template <typename Visit>
base::Status ForEachUserDefault(base::Bytes list, Visit visit) {
  if (list.empty()) return base::kSuccess;
  base::ByteReader in(list);
  auto count = in.Le32();
  if (!count) return base::kVolumeCorrupted;
  for (uint32_t i = 0; i < *count; ++i) {
    char16_t name[kUserDefaultsNameBytes / 2];
    base::Result<UserDefault> record = ReadUserDefault(in, name);
    if (!record) return base::kVolumeCorrupted;
    visit(*record);
  }
  return base::kSuccess;
}

}  // namespace engine
