#include "setup/frontend/fan_registers.h"

#include "protocols/fan_register.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

using protocols::FanControlTable;

constexpr uint8_t kDutyFull = 0xFF;
constexpr uint8_t kCurveOperation = 0x80;
constexpr uint8_t kLatchBit = 0x80;
constexpr uint8_t kSecondSegmentOn = 0x80;
constexpr uint8_t kSlopeBits = 0x7F;

protocols::FanRegisterProtocol* fan_registers = nullptr;

uint8_t Read(uint8_t bank, uint8_t reg) {
  uint8_t value = 0;
  if (fan_registers != nullptr && fan_registers->Read != nullptr) fan_registers->Read(bank, reg, &value);
  return value;
}

void Write(uint8_t bank, uint8_t reg, uint8_t value) {
  if (fan_registers != nullptr && fan_registers->Write != nullptr) fan_registers->Write(bank, reg, value);
}

void ClearSecondSegment(uint8_t n) {
  Write(fan_reg::kBank2, fan_reg::SecondSlope(n), 0);
  Write(fan_reg::kBank2, fan_reg::SecondClear15(n), 0);
  Write(fan_reg::kBank2, fan_reg::SecondClear19(n), 0);
}

// Sets the channel's curve operation and pulses the latch, so that the controller takes the new curve.
void LatchCurve(uint8_t n) {
  Write(fan_reg::kBank0, fan_reg::ChannelControl(n),
        static_cast<uint8_t>(Read(fan_reg::kBank0, fan_reg::ChannelControl(n)) | kCurveOperation));
  Write(fan_reg::kBank0, fan_reg::kLatch, static_cast<uint8_t>(Read(fan_reg::kBank0, fan_reg::kLatch) | kLatchBit));
  Write(fan_reg::kBank0, fan_reg::kLatch, static_cast<uint8_t>(Read(fan_reg::kBank0, fan_reg::kLatch) & ~kLatchBit));
}

void WriteSecondSegment(uint8_t n, uint8_t start, uint8_t difference) {
  Write(fan_reg::kBank2, fan_reg::SecondStart(n), start);
  Write(fan_reg::kBank2, fan_reg::SecondClear13(n), 0);
  Write(fan_reg::kBank2, fan_reg::SecondSlope(n), static_cast<uint8_t>(difference | kSecondSegmentOn));
  Write(fan_reg::kBank2, fan_reg::SecondClear15(n), 0);
  Write(fan_reg::kBank2, fan_reg::SecondClear19(n), 0);
}

uint8_t Capped(uint8_t slope) { return slope > fan_reg::kSlopeCap ? fan_reg::kSlopeCap : slope; }

uint8_t Low(uint32_t value) { return static_cast<uint8_t>(value); }

void ProgramFanMode(uint8_t n, const FanControlTable& table, uint32_t mode, uint8_t fan_stop) {
  using protocols::FanMode;
  switch (static_cast<FanMode>(mode)) {
    case FanMode::kStandard:
    case FanMode::kSilent:
    case FanMode::kTurbo: {
      const protocols::FanCurve& c = table.curves[protocols::fan_curve::kOfMode[mode]];
      if (table.drive == protocols::fan_drive::kDc) {
        SetFanTwoSlopeCurveRegs(n, Low(c.temperature[0]), Low(c.temperature[1]), Low(c.temperature[2]), Low(c.duty[0]),
                                Low(c.duty[1]));
      } else {
        SetFanOneSlopeCurveRegs(n, Low(c.temperature[0]), Low(c.temperature[1]), Low(c.duty[0]));
      }
      return;
    }
    case FanMode::kManual: {
      const protocols::FanCurve& c = table.curves[protocols::fan_curve::kManual];
      SetFanManualCurveRegs(n, Low(c.duty[3]), Low(c.temperature[3]), Low(c.duty[2]), Low(c.temperature[2]),
                            Low(c.duty[1]), Low(c.temperature[1]));
      const bool stops = n != 1 && fan_stop == 1;
      Write(fan_reg::kBank0, fan_reg::StopTemperature(n), stops ? Low(c.temperature[1]) : fan_reg::kNoStop);
      return;
    }
    case FanMode::kFullSpeed:
      SetFanFullSpeedRegs(n);
      return;
  }
}

}  // namespace

bool LocateFanRegisterProtocol() {
  if (fan_registers == nullptr) {
    auto located = uefi::LocateProtocol<protocols::FanRegisterProtocol>();
    if (located) fan_registers = *located;
  }
  return fan_registers != nullptr;
}

void ResetFanRegisterProtocol() { fan_registers = nullptr; }

uint8_t FanSegmentSlope(int32_t t1, int32_t d1, int32_t t2, int32_t d2) {
  if (t2 <= t1) return fan_reg::kSlopeCap;
  const int32_t rise = d2 - d1;
  const int32_t run = t2 - t1;
  const int32_t milli = 1000 * rise / run;
  const int32_t whole = rise / run;
  const int32_t eighths = (milli % 1000) / 125;
  return static_cast<uint8_t>(whole * 8 + eighths);
}

void ProgramFan1Mode(const FanControlTable& table, uint32_t mode) { ProgramFanMode(1, table, mode, 0); }
void ProgramFan2Mode(const FanControlTable& table, uint32_t mode, uint8_t fan_stop) {
  ProgramFanMode(2, table, mode, fan_stop);
}
void ProgramFan3Mode(const FanControlTable& table, uint32_t mode, uint8_t fan_stop) {
  ProgramFanMode(3, table, mode, fan_stop);
}

void SetFanFullSpeedRegs(uint8_t n) {
  Write(fan_reg::kBank0, fan_reg::StopTemperature(n), fan_reg::kNoStop);
  Write(fan_reg::kBank0, fan_reg::StartDuty(n), kDutyFull);
  ClearSecondSegment(n);
}

void SetFanTwoSlopeCurveRegs(uint8_t n, uint8_t t0, uint8_t t1, uint8_t t2, uint8_t d0, uint8_t d1) {
  Write(fan_reg::kBank2, fan_reg::SecondSlope(n), 0);
  const uint8_t s1 = FanSegmentSlope(t0, d0, t1, d1);
  const uint8_t s2 = FanSegmentSlope(t1, d1, t2, kDutyFull);
  Write(fan_reg::kBank0, fan_reg::StopTemperature(n), fan_reg::kNoStop);
  Write(fan_reg::kBank0, fan_reg::StartTemperature(n), t0);
  Write(fan_reg::kBank0, fan_reg::FullTemperature(n), t2);
  Write(fan_reg::kBank0, fan_reg::StartDuty(n), d0);
  Write(fan_reg::kBank0, fan_reg::Slope(n), static_cast<uint8_t>(s1 & kSlopeBits));
  Write(fan_reg::kBank0, fan_reg::SlopeExtra(n), 0);
  WriteSecondSegment(n, t1, static_cast<uint8_t>(s2 - s1));
  LatchCurve(n);
}

void SetFanOneSlopeCurveRegs(uint8_t n, uint8_t t0, uint8_t t1, uint8_t d0) {
  Write(fan_reg::kBank0, fan_reg::StopTemperature(n), fan_reg::kNoStop);
  Write(fan_reg::kBank0, fan_reg::StartTemperature(n), t0);
  Write(fan_reg::kBank0, fan_reg::FullTemperature(n), t1);
  Write(fan_reg::kBank0, fan_reg::StartDuty(n), d0);
  Write(fan_reg::kBank0, fan_reg::Slope(n), static_cast<uint8_t>(FanSegmentSlope(t0, d0, t1, kDutyFull) & kSlopeBits));
  Write(fan_reg::kBank0, fan_reg::SlopeExtra(n), 0);
  ClearSecondSegment(n);
  LatchCurve(n);
}

void SetFanManualCurveRegs(uint8_t n, uint8_t d3, uint8_t t3, uint8_t d2, uint8_t t2, uint8_t d1, uint8_t t1) {
  uint8_t s1 = Capped(FanSegmentSlope(t1, d1, t2, d2));
  const uint8_t s2 = Capped(FanSegmentSlope(t2, d2, t3, d3));
  uint8_t difference = static_cast<uint8_t>(s2 - s1);
  if (s1 > s2 && t3 > t1) {
    // A first segment steeper than the second cannot be followed: one straight segment instead.
    s1 = Capped(FanSegmentSlope(t1, d1, t3, d3));
    difference = 0;
  }
  Write(fan_reg::kBank2, fan_reg::SecondSlope(n), 0);
  Write(fan_reg::kBank0, fan_reg::StartTemperature(n), t1);
  Write(fan_reg::kBank0, fan_reg::FullTemperature(n), t3);
  Write(fan_reg::kBank0, fan_reg::StartDuty(n), d1);
  const uint8_t kept = Read(fan_reg::kBank0, fan_reg::Slope(n)) & ~kSlopeBits;
  Write(fan_reg::kBank0, fan_reg::Slope(n), static_cast<uint8_t>(kept | s1));
  WriteSecondSegment(n, t2, difference);
  LatchCurve(n);
}

}  // namespace setup
