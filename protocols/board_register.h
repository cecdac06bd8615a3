// BoardRegisterProtocol: the board controller's byte registers by 16-bit address (platform type at 0x83B0, CPU fan
// temperature offset at 0x8290). Open tells whether the registers answer; the fan offset is read only after it
// succeeds. The members take no interface; the third and fourth slots are reserved and null.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

namespace board_register {
inline constexpr uint16_t kCpuFanTempOffset = 0x8290;
inline constexpr uint16_t kPlatformType = 0x83B0;
}  // namespace board_register

struct BoardRegisterProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("9851740C-22E0-440D-9090-EF2D71C251C9");

  uefi::EfiStatus(EFIAPI* Write)(uint16_t address, uint8_t value);
  uefi::EfiStatus(EFIAPI* Read)(uint16_t address, uint8_t* value);
  void* reserved[2];
  // Opens register access; `revision` gets the controller's revision.
  uefi::EfiStatus(EFIAPI* Open)(uint8_t* revision);
};
static_assert(sizeof(BoardRegisterProtocol) == 40);

}  // namespace protocols
