// FanTableProtocol: the setup's live fan curves, published for the board's drivers. The interface is the first of
// three FanControlTable records, fans 14, 15 and 16 in that order. Each rebuild of the tables installs the protocol
// again on a new handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"

namespace protocols {

// Fan modes; the curves of a table are stored in another order (kCurveOfMode).
enum class FanMode : uint32_t { kStandard = 0, kSilent = 1, kTurbo = 2, kManual = 3, kFullSpeed = 4 };

namespace fan_curve {
inline constexpr uint32_t kStandard = 0;
inline constexpr uint32_t kTurbo = 1;
inline constexpr uint32_t kSilent = 2;
inline constexpr uint32_t kFullSpeed = 3;
inline constexpr uint32_t kManual = 4;
inline constexpr uint32_t kCount = 5;
inline constexpr uint32_t kPoints = 5;
inline constexpr uint32_t kOfMode[5] = {kStandard, kSilent, kTurbo, kManual, kFullSpeed};
}  // namespace fan_curve

namespace fan_drive {
inline constexpr uint32_t kDc = 0;
inline constexpr uint32_t kPwm = 1;
inline constexpr uint32_t kCpuUnchosen = 2;  // the CPU fan, whose drive the fan page does not choose
}  // namespace fan_drive

// Five points, lowest temperature first: degrees Celsius and duties 0-255.
struct FanCurve {
  uint32_t temperature[fan_curve::kPoints];
  uint32_t duty[fan_curve::kPoints];
};
static_assert(sizeof(FanCurve) == 40);

struct FanControlTable {
  uint32_t fan_id;  // 14, 15 or 16
  uint32_t mode;    // a FanMode
  uint32_t drive;   // a fan_drive value
  uint8_t fan_stop_available;
  uint8_t fan_stop;
  uint16_t reserved;
  FanCurve curves[fan_curve::kCount];
  uint32_t manual_floor;  // temperature of point 0 of the Manual curve
  uint32_t minimum_duty;  // duty of point 0 of the Manual curve
};
static_assert(offsetof(FanControlTable, fan_stop_available) == 0x0C);
static_assert(offsetof(FanControlTable, curves) == 0x10);
static_assert(offsetof(FanControlTable, manual_floor) == 0xD8);
static_assert(sizeof(FanControlTable) == 224);

struct FanTableProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("668A01C6-3A88-4C0A-9152-A1B83FB84196");
};

}  // namespace protocols
