// The fan control tables: the setup's model of the three fan headers (fan ids 14, 15, 16; 14 is the CPU fan).
// Six preset tables, one per fan and drive (DC, PWM), and three live tables, a copy of each fan's chosen preset,
// published to the board's drivers through FanTableProtocol. The tables are rebuilt from the fan setup variables
// at every entry point that shows fans; ApplyFanModeSetting writes an edited mode or curve back into the cached
// Ventrik variable (stored on save, with the other setup changes) and programs the fan controller at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocols/fan_table.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace setup {

inline constexpr uint32_t kFanCount = 3;
inline constexpr uint32_t kFanIds[kFanCount] = {14, 15, 16};
inline constexpr uint32_t kCpuFanId = 14;

// Variables read at a rebuild besides Ventrik and VentrikConfig (board_info.h).
inline constexpr uefi::Guid kFanCalibrateDataGuid = uefi::MakeGuid("948343AC-A700-4FAB-91C1-AC27C16A0CC3");
inline constexpr char16_t kFanCalibrateDataName[] = u"FanCalibrateData";  // 3 bytes, percent per fan
inline constexpr char16_t kFanCalibrateFlagName[] = u"FanCalibrateFlag";  // Setup GUID, 3 x u32
inline constexpr char16_t kSetupHwmFeaturesName[] = u"SetupHWMFeatures";  // Setup GUID, 7 bytes

namespace calibration {
inline constexpr uint32_t kPwm = 1;
inline constexpr uint32_t kDc = 2;
}  // namespace calibration

// Ventrik: 18 bytes per fan k at 18k + n.
namespace ventrik {
inline constexpr size_t kFanStride = 18;
inline constexpr size_t kControlType = 0;  // 0 off (Full Speed), 1 automatic DC/PWM, 2 PWM, 3 DC
inline constexpr size_t kMode = 1;
inline constexpr size_t kSpeedLowerLimit = 4;
inline constexpr size_t kUpperTemperature = 5;
inline constexpr size_t kUpperDuty = 6;
inline constexpr size_t kMiddleTemperatureDc = 7;
inline constexpr size_t kMiddleTemperaturePwm = 8;
inline constexpr size_t kMiddleDutyDc = 9;
inline constexpr size_t kMiddleDutyPwm = 10;
inline constexpr size_t kLowerTemperatureDc = 11;
inline constexpr size_t kLowerTemperaturePwm = 12;
inline constexpr size_t kLowerDutyDc = 13;
inline constexpr size_t kLowerDutyPwm = 14;
inline constexpr size_t kFanStop = 15;
inline constexpr size_t kSize = 3 * kFanStride;

inline constexpr uint8_t kControlOff = 0;
inline constexpr uint8_t kControlAuto = 1;
inline constexpr uint8_t kControlPwm = 2;
inline constexpr uint8_t kControlDc = 3;
}  // namespace ventrik

// VentrikConfig: base curves per fan k at 18k, then the Turbo and Silent offsets.
namespace ventrik_config {
inline constexpr size_t kFanStride = 18;
inline constexpr size_t kDcTemperatures = 0;
inline constexpr size_t kDcDuties = 5;
inline constexpr size_t kPwmTemperatures = 9;
inline constexpr size_t kPwmDuties = 14;
inline constexpr size_t kDcTurboOffsets = 54;
inline constexpr size_t kPwmTurboOffsets = 59;
inline constexpr size_t kDcSilentOffsets = 64;
inline constexpr size_t kPwmSilentOffsets = 69;
inline constexpr size_t kSize = 74;
}  // namespace ventrik_config

// Preset indices: fan k's DC preset is 2k, its PWM preset 2k + 1.
std::span<protocols::FanControlTable, 2 * kFanCount> FanPresetTables();
std::span<protocols::FanControlTable, kFanCount> LiveFanTables();
// The live table of a fan id, or null for another id.
protocols::FanControlTable* LiveFanTable(uint32_t fan_id);

// Single precision, truncated: PercentToDuty(20) = 51, PercentToDuty(60) = 153.
uint32_t PercentToDuty(uint32_t percent);
uint32_t DutyToPercent(uint32_t duty);

// Rebuilds presets and live tables from the variables and installs FanTableProtocol on a new handle (the status of
// that installation). Needs the setup interface located; without it, or without Ventrik and VentrikConfig, the
// tables are left as they were and EFI_NOT_READY is returned.
uefi::EfiStatus BuildFanControlTables();
void NormalizeFanCurveTemps(protocols::FanCurve& curve, uint8_t floor);
// Copies a fan's DC (0, or 2 for the CPU fan) or PWM (1) preset into its live table; fans 15 and 16 also switch
// the board's fan drive output.
void SelectFanPresetTable(uint32_t fan_id, uint32_t pwm);
// Records a fan's new mode (and in Manual mode its curve, degrees and duties 0-255) in Ventrik, the preset and the
// live table, then programs the fan controller. Nothing happens without the setup interface.
void ApplyFanModeSetting(uint32_t fan_id, uint32_t mode, const protocols::FanCurve* curve, uint32_t drive,
                         uint8_t fan_stop);

// Puts the presets and live tables back to their initial contents (a test, or a new boot's first build).
void ResetFanTables();

// The handle of the latest installation of FanTableProtocol, or null.
uefi::Handle FanTableHandle();

}  // namespace setup
