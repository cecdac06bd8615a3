#include "engine/support/variable_read.h"

#include "uefi/firmware.h"

namespace engine {

base::Result<size_t> GetVariableInto(const char16_t* name, const uefi::Guid& guid, uint32_t* attributes,
                                     base::Buffer& buffer) {
  uint64_t size = buffer.size();
  base::Status status = uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, attributes, &size, buffer.data()));
  if (status == base::kBufferTooSmall) {
    buffer = TRY(base::Buffer::Allocate(size));
    size = buffer.size();
    status = uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, attributes, &size, buffer.data()));
  }
  if (status.IsError()) return status;
  return static_cast<size_t>(size);
}

base::Result<VariableData> ReadVariableAlloc(const char16_t* name, const uefi::Guid& guid) {
  VariableData variable;
  uint64_t size = 0;
  const base::Status asked =
      uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, &variable.attributes, &size, nullptr));
  if (asked != base::kBufferTooSmall) return asked.IsError() ? asked : base::kNotFound;
  variable.bytes = TRY(base::Buffer::Allocate(size + 1));
  TRY(base::Check(
      uefi::ToStatus(uefi::Runtime().GetVariable(name, &guid, &variable.attributes, &size, variable.bytes.data()))));
  variable.size = static_cast<size_t>(size);
  return variable;
}

}  // namespace engine
