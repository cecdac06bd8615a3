// The platform's firmware version record: the board publishes it, the engine prints its numbers into the setup
// version line.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct FirmwareVersionProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("17843A87-5EC9-4AD4-BE5E-E9EEEA706525");
  // The record that carries the version text "M.mm.bbbb.yyyy".
  static constexpr uint64_t kVersionRecord = 18;

  // The first three members belong to other records and are not called by the engine.
  void* reserved[3];
  // The record of `id` and its size; the protocol keeps the memory.
  uefi::EfiStatus(EFIAPI* GetRecord)(uint64_t id, const void** record, uint64_t* size);
};

}  // namespace protocols
