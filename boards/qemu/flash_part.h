// The board's flash part: a raw disk behind the virtio block controller at PCI device 0x10, which the launch
// script backs with flash.bin of the state folder. The launcher finds it and publishes it under the board's own
// FlashPartProtocol, which both flash drivers (the board's resident one and the one each capsule carries) write
// through. With the switch `flash-part=fail` the part stops taking writes after its first 64 KiB, as a worn part
// would; with `flash-part=slow` each write takes a tenth of a second longer, as erasing a real part's sectors does.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace board {

struct FlashPartProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("B4E2C8A5-3F61-4D97-8E0B-6A1D5C9F2E74");

  uint64_t size;
  // Writes at a byte offset that is a multiple of 512; a short last block is filled with erased bytes (0xFF).
  uefi::EfiStatus(EFIAPI* Write)(FlashPartProtocol* self, uint64_t offset, const void* data, uint64_t size);
};

inline constexpr uint8_t kFlashPartPciDevice = 0x10;

class FlashPartDevice {
 public:
  // `mode` is the switch's value: "fail", "slow" or empty. kNotFound when the machine has no such disk.
  static base::Result<void> Install(std::u16string_view mode);
};

}  // namespace board
