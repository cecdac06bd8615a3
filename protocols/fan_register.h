// FanRegisterProtocol: the fan controller's 8-bit registers by bank and number. The members take no interface; the
// first four slots are reserved and null.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct FanRegisterProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("6903637D-EDB3-4B98-A0C3-D4AC7E878BC3");

  void* reserved[4];
  uefi::EfiStatus(EFIAPI* Read)(uint8_t bank, uint8_t reg, uint8_t* value);
  uefi::EfiStatus(EFIAPI* Write)(uint8_t bank, uint8_t reg, uint8_t value);
};
static_assert(sizeof(FanRegisterProtocol) == 48);

}  // namespace protocols
