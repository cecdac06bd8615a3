// Reading UEFI variables into fallible buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace engine {

// GetVariable into a buffer that the caller keeps between calls: when it is too small it is replaced by one of the
// reported size and the read repeated. Returns the variable's size, which may be below the buffer's.
base::Result<size_t> GetVariableInto(const char16_t* name, const uefi::Guid& guid, uint32_t* attributes,
                                     base::Buffer& buffer);

struct VariableData {
  base::Buffer bytes;  // the data and one zero byte after it, so that text in it is terminated
  size_t size = 0;     // the variable's own size
  uint32_t attributes = 0;
};

// Asks the size, then reads into a buffer of that size plus one zeroed byte.
base::Result<VariableData> ReadVariableAlloc(const char16_t* name, const uefi::Guid& guid);

}  // namespace engine
