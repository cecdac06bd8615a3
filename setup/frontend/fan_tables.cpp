#include "setup/frontend/fan_tables.h"

#include <cstring>

#include "protocols/board_register.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/fan_registers.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

using protocols::FanControlTable;
using protocols::FanCurve;

constexpr uint32_t kDefaultDcMinimumDuty = 51;
constexpr uint32_t kDefaultPwmMinimumDuty = 153;
constexpr uint32_t kFullDuty = 255;
constexpr uint32_t kManualTopTemperature = 75;
constexpr uint32_t kNormalizeStep = 5;

constexpr size_t kCalibrateDataSize = 3;
constexpr size_t kHwmFeaturesSize = 7;
constexpr size_t kDetectedPwmByte[kFanCount] = {0, 2, 3};

// The board's fan drive outputs: one bit per chassis fan in two 32-bit registers.
constexpr uint64_t kFanDriveSelect = 0xFEC30000;
constexpr uint64_t kFanDriveDcHold = 0xFEC30008;
constexpr uint32_t kFanDriveBit[kFanCount] = {0, 1u << 3, 1u << 4};

constexpr FanCurve kFullSpeedCurve = {{0, 100, 100, 100, 100}, {255, 255, 255, 255, 255}};

FanControlTable Preset(uint32_t fan_id, uint32_t drive) {
  FanControlTable table = {};
  table.fan_id = fan_id;
  table.drive = drive;
  table.fan_stop_available = drive == protocols::fan_drive::kPwm && fan_id != kCpuFanId ? 1 : 0;
  table.curves[protocols::fan_curve::kFullSpeed] = kFullSpeedCurve;
  table.minimum_duty = drive == protocols::fan_drive::kPwm ? kDefaultPwmMinimumDuty : kDefaultDcMinimumDuty;
  return table;
}

struct FanTables {
  FanControlTable presets[2 * kFanCount];
  FanControlTable live[kFanCount];
  uefi::Handle handle = nullptr;
};

FanTables InitialTables() {
  FanTables tables = {};
  for (uint32_t k = 0; k < kFanCount; ++k) {
    tables.presets[2 * k] = Preset(kFanIds[k], protocols::fan_drive::kDc);
    tables.presets[2 * k + 1] = Preset(kFanIds[k], protocols::fan_drive::kPwm);
  }
  return tables;
}

FanTables tables = InitialTables();

int FanIndex(uint32_t fan_id) {
  for (uint32_t k = 0; k < kFanCount; ++k) {
    if (kFanIds[k] == fan_id) return static_cast<int>(k);
  }
  return -1;
}

// Reads a whole variable of exactly `size` bytes.
bool ReadFixedVariable(const char16_t* name, const uefi::Guid& guid, void* data, uint64_t size) {
  uint64_t read = size;
  return uefi::Runtime().GetVariable(name, &guid, nullptr, &read, data) == 0 && read == size;
}

// The CPU fan's temperature offset from the board controller; 0 without it.
uint32_t ReadCpuFanTempOffset() {
  auto located = uefi::LocateProtocol<protocols::BoardRegisterProtocol>();
  if (!located) return 0;
  protocols::BoardRegisterProtocol* registers = *located;
  uint8_t revision = 0;
  uint8_t value = 0;
  if (registers->Open == nullptr || registers->Open(&revision) != 0) return 0;
  if (registers->Read == nullptr || registers->Read(protocols::board_register::kCpuFanTempOffset, &value) != 0) {
    return 0;
  }
  return value;
}

// The facts a rebuild works from.
struct FanInputs {
  std::span<uint8_t> ventrik;
  std::span<uint8_t> config;
  uint8_t calibrate_data[kCalibrateDataSize] = {};
  bool calibrate_read = false;
  uint32_t calibrate_flag[kFanCount] = {};  // 12 bytes
  uint8_t hwm_features[kHwmFeaturesSize] = {};
  bool hwm_read = false;
  uint32_t cpu_offset = 0;
};

bool ChoosesPwm(const FanInputs& in, uint32_t k) {
  const uint8_t type = in.ventrik[k * ventrik::kFanStride + ventrik::kControlType];
  if (type == ventrik::kControlPwm) return true;
  if (type != ventrik::kControlOff && type != ventrik::kControlAuto) return false;
  return in.hwm_read && in.hwm_features[kDetectedPwmByte[k]] == 1;
}

// Curves 0-2 of a preset from the base curve of its fan and drive.
void BuildBaseCurves(const FanInputs& in, uint32_t k, bool pwm, FanControlTable& table) {
  const uint8_t* base = in.config.data() + k * ventrik_config::kFanStride;
  const uint8_t* temps = base + (pwm ? ventrik_config::kPwmTemperatures : ventrik_config::kDcTemperatures);
  const uint8_t* duties = base + (pwm ? ventrik_config::kPwmDuties : ventrik_config::kDcDuties);
  const uint8_t* turbo = in.config.data() + (pwm ? ventrik_config::kPwmTurboOffsets : ventrik_config::kDcTurboOffsets);
  const uint8_t* silent =
      in.config.data() + (pwm ? ventrik_config::kPwmSilentOffsets : ventrik_config::kDcSilentOffsets);
  FanCurve& standard = table.curves[protocols::fan_curve::kStandard];
  FanCurve& turbo_curve = table.curves[protocols::fan_curve::kTurbo];
  FanCurve& silent_curve = table.curves[protocols::fan_curve::kSilent];
  for (uint32_t i = 0; i < protocols::fan_curve::kPoints; ++i) {
    const uint32_t duty = i < 4 ? duties[i] : kFullDuty;
    standard.temperature[i] = temps[i];
    turbo_curve.temperature[i] = uint32_t{temps[i]} - turbo[i];
    silent_curve.temperature[i] = uint32_t{temps[i]} + silent[i];
    standard.duty[i] = turbo_curve.duty[i] = silent_curve.duty[i] = duty;
  }
  if (kFanIds[k] != kCpuFanId) return;
  // The CPU fan reacts earlier by the board's offset: points 1 and 2 of a DC curve, point 1 of a PWM curve.
  for (FanCurve* curve : {&standard, &turbo_curve, &silent_curve}) {
    curve->temperature[1] -= in.cpu_offset;
    if (!pwm) curve->temperature[2] -= in.cpu_offset;
  }
}

void BuildManualCurve(const FanInputs& in, uint32_t k, bool pwm, FanControlTable& table) {
  const uint8_t* fan = in.ventrik.data() + k * ventrik::kFanStride;
  FanCurve& manual = table.curves[protocols::fan_curve::kManual];
  manual.temperature[0] = table.manual_floor;
  manual.temperature[1] = fan[pwm ? ventrik::kLowerTemperaturePwm : ventrik::kLowerTemperatureDc];
  manual.temperature[2] = fan[pwm ? ventrik::kMiddleTemperaturePwm : ventrik::kMiddleTemperatureDc];
  manual.temperature[3] = fan[ventrik::kUpperTemperature];
  manual.temperature[4] = kManualTopTemperature;
  manual.duty[0] = table.minimum_duty;
  manual.duty[1] = PercentToDuty(fan[pwm ? ventrik::kLowerDutyPwm : ventrik::kLowerDutyDc]);
  manual.duty[2] = PercentToDuty(fan[pwm ? ventrik::kMiddleDutyPwm : ventrik::kMiddleDutyDc]);
  manual.duty[3] = PercentToDuty(fan[ventrik::kUpperDuty]);
  manual.duty[4] = kFullDuty;
  NormalizeFanCurveTemps(manual, static_cast<uint8_t>(table.manual_floor));
}

void BuildFan(const FanInputs& in, uint32_t k) {
  const uint8_t* fan = in.ventrik.data() + k * ventrik::kFanStride;
  FanControlTable& dc = tables.presets[2 * k];
  FanControlTable& pwm = tables.presets[2 * k + 1];
  const bool chooses_pwm = ChoosesPwm(in, k);
  const uint32_t mode = fan[ventrik::kControlType] != ventrik::kControlOff
                            ? fan[ventrik::kMode]
                            : static_cast<uint32_t>(protocols::FanMode::kFullSpeed);
  dc.mode = pwm.mode = mode;
  if (kFanIds[k] == kCpuFanId) {
    dc.drive = pwm.drive = protocols::fan_drive::kCpuUnchosen;
    dc.fan_stop = pwm.fan_stop = 0;
  } else {
    dc.fan_stop = 0;
    pwm.fan_stop = fan[ventrik::kFanStop];
  }
  const uint32_t wanted_calibration = chooses_pwm ? calibration::kPwm : calibration::kDc;
  FanControlTable& chosen = chooses_pwm ? pwm : dc;
  if (in.calibrate_read && in.calibrate_flag[k] == wanted_calibration) {
    chosen.minimum_duty = PercentToDuty(in.calibrate_data[k]);
  } else {
    chosen.minimum_duty = chooses_pwm ? kDefaultPwmMinimumDuty : kDefaultDcMinimumDuty;
  }
  BuildBaseCurves(in, k, false, dc);
  BuildBaseCurves(in, k, true, pwm);
  BuildManualCurve(in, k, false, dc);
  BuildManualCurve(in, k, true, pwm);
  tables.live[k] = chosen;
}

void SwitchFanDrive(uint32_t k, bool pwm) {
  uefi::HardwareAccess& hw = uefi::Hardware();
  const uint32_t bit = kFanDriveBit[k];
  if (!pwm) {
    hw.MmioWrite32(kFanDriveSelect, hw.MmioRead32(kFanDriveSelect) & ~bit);
    return;
  }
  hw.MmioWrite32(kFanDriveSelect, hw.MmioRead32(kFanDriveSelect) | bit);
  hw.MmioWrite32(kFanDriveDcHold, hw.MmioRead32(kFanDriveDcHold) & ~bit);
}

// Manual curve values as Ventrik keeps them: degrees capped at 75, duties in percent.
void StoreManualCurve(uint8_t* fan, bool pwm, const FanCurve& curve, uint32_t minimum_duty) {
  fan[pwm ? ventrik::kLowerTemperaturePwm : ventrik::kLowerTemperatureDc] = static_cast<uint8_t>(curve.temperature[1]);
  fan[pwm ? ventrik::kMiddleTemperaturePwm : ventrik::kMiddleTemperatureDc] =
      static_cast<uint8_t>(curve.temperature[2]);
  const uint32_t upper = curve.temperature[3] > kManualTopTemperature ? kManualTopTemperature : curve.temperature[3];
  fan[ventrik::kUpperTemperature] = static_cast<uint8_t>(upper);
  const uint32_t lower_duty = curve.duty[1] < minimum_duty ? minimum_duty : curve.duty[1];
  fan[pwm ? ventrik::kLowerDutyPwm : ventrik::kLowerDutyDc] = static_cast<uint8_t>(DutyToPercent(lower_duty));
  fan[pwm ? ventrik::kMiddleDutyPwm : ventrik::kMiddleDutyDc] = static_cast<uint8_t>(DutyToPercent(curve.duty[2]));
  const uint32_t upper_percent = DutyToPercent(curve.duty[3]);
  fan[ventrik::kUpperDuty] =
      static_cast<uint8_t>(curve.duty[3] < minimum_duty || upper_percent > 100 ? 100 : upper_percent);
}

}  // namespace

std::span<FanControlTable, 2 * kFanCount> FanPresetTables() { return tables.presets; }
std::span<FanControlTable, kFanCount> LiveFanTables() { return tables.live; }

FanControlTable* LiveFanTable(uint32_t fan_id) {
  const int k = FanIndex(fan_id);
  return k < 0 ? nullptr : &tables.live[k];
}

uefi::Handle FanTableHandle() { return tables.handle; }

void ResetFanTables() { tables = InitialTables(); }

uint32_t PercentToDuty(uint32_t percent) {
  return static_cast<uint32_t>(static_cast<float>(percent) * 255.0f / 100.0f + 0.5f);
}

uint32_t DutyToPercent(uint32_t duty) {
  return static_cast<uint32_t>(static_cast<float>(duty) * 100.0f / 255.0f + 0.5f);
}

uefi::EfiStatus BuildFanControlTables() {
  FanInputs in;
  if (BoardSetupInterface() == nullptr) return base::kNotReady.raw();
  in.ventrik = BoardVariableBuffer(kVentrikName, kSetupVariableGuid);
  in.config = BoardVariableBuffer(kVentrikConfigName, kSetupVariableGuid);
  if (in.ventrik.size() < ventrik::kSize || in.config.size() < ventrik_config::kSize) return base::kNotReady.raw();

  tables.live[0] = {};
  in.calibrate_read =
      ReadFixedVariable(kFanCalibrateDataName, kFanCalibrateDataGuid, in.calibrate_data, sizeof(in.calibrate_data));
  if (!ReadFixedVariable(kFanCalibrateFlagName, kSetupVariableGuid, in.calibrate_flag, sizeof(in.calibrate_flag))) {
    std::memset(in.calibrate_flag, 0, sizeof(in.calibrate_flag));
  }
  in.cpu_offset = ReadCpuFanTempOffset();
  in.hwm_read = ReadFixedVariable(kSetupHwmFeaturesName, kSetupVariableGuid, in.hwm_features, sizeof(in.hwm_features));
  BoardProviders().fan_count = kFanCount;

  for (uint32_t k = 0; k < kFanCount; ++k) BuildFan(in, k);

  // A new handle at each rebuild: the board's readers find the latest tables as the newest instance.
  uefi::Handle handle = nullptr;
  const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(&handle, &protocols::FanTableProtocol::kGuid,
                                                                       uefi::InterfaceType::kNative, tables.live);
  if (status == 0) tables.handle = handle;
  return status;
}

void NormalizeFanCurveTemps(FanCurve& curve, uint8_t floor) {
  uint32_t* t = curve.temperature;
  t[0] = floor;
  for (uint32_t i = 1; i < protocols::fan_curve::kPoints; ++i) {
    const uint32_t lowest = floor + kNormalizeStep * (i - 1);
    if (t[i] < lowest) t[i] = lowest;
  }
  if (t[4] > kManualTopTemperature) t[4] = kManualTopTemperature;
  if (t[3] > t[4]) t[3] = t[4];
  if (t[2] > t[3] - kNormalizeStep) t[2] = t[3] - kNormalizeStep;
  if (t[1] > t[2] - kNormalizeStep) t[1] = t[2] - kNormalizeStep;
}

void SelectFanPresetTable(uint32_t fan_id, uint32_t pwm) {
  const int k = FanIndex(fan_id);
  if (k < 0) return;
  const bool use_pwm = pwm == protocols::fan_drive::kPwm;
  if (fan_id != kCpuFanId) SwitchFanDrive(static_cast<uint32_t>(k), use_pwm);
  tables.live[k] = tables.presets[2 * k + (use_pwm ? 1 : 0)];
}

void ApplyFanModeSetting(uint32_t fan_id, uint32_t mode, const FanCurve* curve, uint32_t drive, uint8_t fan_stop) {
  const int k = FanIndex(fan_id);
  if (k < 0) return;
  LocateFanRegisterProtocol();
  if (LocateBoardSetupInterface() == nullptr) return;
  const std::span<uint8_t> ventrik = BoardVariableBuffer(kVentrikName, kSetupVariableGuid);
  if (ventrik.size() < ventrik::kSize) return;
  uint8_t* fan = ventrik.data() + k * ventrik::kFanStride;

  if (fan_id == kCpuFanId && drive == protocols::fan_drive::kCpuUnchosen) {
    drive = protocols::fan_drive::kDc;
    tables.presets[2 * k].drive = protocols::fan_drive::kDc;
  }
  const bool pwm = drive == protocols::fan_drive::kPwm;
  FanControlTable& preset = tables.presets[2 * k + (pwm ? 1 : 0)];
  FanControlTable& live = tables.live[k];
  if (mode != static_cast<uint32_t>(protocols::FanMode::kFullSpeed)) {
    fan[ventrik::kControlType] = pwm ? ventrik::kControlPwm : ventrik::kControlDc;
  }
  live.mode = mode;
  switch (static_cast<protocols::FanMode>(mode)) {
    case protocols::FanMode::kManual:
      if (fan_id != kCpuFanId && pwm) fan[ventrik::kFanStop] = live.fan_stop = fan_stop;
      fan[ventrik::kMode] = static_cast<uint8_t>(mode);
      if (curve != nullptr) {
        preset.curves[protocols::fan_curve::kManual] = *curve;
        live.curves[protocols::fan_curve::kManual] = *curve;
        StoreManualCurve(fan, pwm, *curve, live.minimum_duty);
      }
      break;
    case protocols::FanMode::kStandard:
    case protocols::FanMode::kSilent:
    case protocols::FanMode::kTurbo:
      fan[ventrik::kMode] = static_cast<uint8_t>(mode);
      break;
    case protocols::FanMode::kFullSpeed:
      fan[ventrik::kControlType] = ventrik::kControlOff;
      break;
    default:
      break;
  }
  const uint8_t stop = pwm ? fan_stop : 0;
  switch (k) {
    case 0:
      ProgramFan1Mode(preset, mode);
      break;
    case 1:
      ProgramFan2Mode(preset, mode, stop);
      break;
    default:
      ProgramFan3Mode(preset, mode, stop);
      break;
  }
}

}  // namespace setup
