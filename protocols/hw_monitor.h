// HwMonitorProtocol: the hardware monitor's readings by 16-bit sensor id. Temperatures are in tenths of a degree
// Celsius, voltages in millivolts, fan speeds in RPM. An id the board has no sensor for reads 0. The members take no
// interface.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

namespace hw_sensor {
inline constexpr uint16_t kCpuTemperature = 0x961;
inline constexpr uint16_t kBoardTemperature = 0x963;
inline constexpr uint16_t kCpuFanSpeed = 0x965;       // fan 14
inline constexpr uint16_t kChassisFan1Speed = 0x967;  // fan 15
inline constexpr uint16_t kChassisFan2Speed = 0x969;  // fan 16
inline constexpr uint16_t kCpuCoreVoltage = 0x96B;
inline constexpr uint16_t kRail3v3 = 0x96D;
inline constexpr uint16_t kRail5v = 0x96F;
inline constexpr uint16_t kRail12v = 0x971;
}  // namespace hw_sensor

struct HwMonitorProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("4F52A445-7682-45AB-CEB2-152E0C2DB4E6");

  uint64_t(EFIAPI* ReadTemperature)(uint16_t sensor);
  uint64_t(EFIAPI* ReadVoltage)(uint16_t sensor);
  uint64_t(EFIAPI* ReadFanSpeed)(uint16_t sensor);
};
static_assert(sizeof(HwMonitorProtocol) == 24);

}  // namespace protocols
