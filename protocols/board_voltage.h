// BoardVoltageProtocol: one measured voltage of the board, in millivolts. Every voltage the memory pages show has
// a protocol of this shape under its own GUID; kGuid is the memory (DRAM) voltage. The member takes no interface.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct BoardVoltageProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("6895BF48-92A7-4AAE-BDC8-7E8B1231C4FF");

  uefi::EfiStatus(EFIAPI* ReadMillivolts)(uint64_t* millivolts);
};
static_assert(sizeof(BoardVoltageProtocol) == 8);

// The other voltages of the memory pages, one protocol each (the same shape as BoardVoltageProtocol).
namespace board_voltage {
inline constexpr uefi::Guid kCpuVddcr = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E301");
inline constexpr uefi::Guid kCpuSoc = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E302");
inline constexpr uefi::Guid kDramVtt = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E303");
inline constexpr uefi::Guid kDramVpp = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E304");
inline constexpr uefi::Guid kChipsetCore = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E305");
inline constexpr uefi::Guid kVddp = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E306");
inline constexpr uefi::Guid kStandby = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E307");
inline constexpr uefi::Guid kVddg = uefi::MakeGuid("3C1E5A8D-41B2-4E0F-9A77-5D2C6B10E308");
}  // namespace board_voltage

}  // namespace protocols
