// ProcessorNameProtocol: the processor's marketing name as the board reads it from the processor. The member
// takes no interface; the protocol keeps the memory.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct ProcessorNameProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("7D0B2C4E-5A19-4F63-8E21-96C3D4A1B750");

  // A terminated ASCII name.
  uefi::EfiStatus(EFIAPI* GetName)(const char** name);
};
static_assert(sizeof(ProcessorNameProtocol) == 8);

}  // namespace protocols
