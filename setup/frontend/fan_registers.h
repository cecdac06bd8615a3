// Fan register programming: turns one FanControlTable and a fan mode into writes to the board's fan controller
// (FanRegisterProtocol), so that a fan follows a new mode or curve at once. The order of the writes is part of the
// contract: the controller latches a curve when bit 7 of register 0x0A is pulsed.
#pragma once

#include <cstdint>

#include "protocols/fan_table.h"

namespace setup {

// Controller registers of channel n (1 for fan 14, 2 for 15, 3 for 16).
namespace fan_reg {
inline constexpr uint8_t kBank0 = 0;
inline constexpr uint8_t kBank2 = 2;
inline constexpr uint8_t StopTemperature(uint8_t n) { return static_cast<uint8_t>(0x60 + 8 * (n - 1)); }
inline constexpr uint8_t StartTemperature(uint8_t n) { return static_cast<uint8_t>(0x61 + 8 * (n - 1)); }
inline constexpr uint8_t FullTemperature(uint8_t n) { return static_cast<uint8_t>(0x62 + 8 * (n - 1)); }
inline constexpr uint8_t StartDuty(uint8_t n) { return static_cast<uint8_t>(0x63 + 8 * (n - 1)); }
inline constexpr uint8_t Slope(uint8_t n) { return static_cast<uint8_t>(0x64 + 8 * (n - 1)); }
inline constexpr uint8_t SlopeExtra(uint8_t n) { return static_cast<uint8_t>(0x65 + 8 * (n - 1)); }
inline constexpr uint8_t ChannelControl(uint8_t n) { return static_cast<uint8_t>(0x14 + n); }
inline constexpr uint8_t kLatch = 0x0A;
inline constexpr uint8_t SecondStart(uint8_t n) { return static_cast<uint8_t>(0x10 + 16 * (n - 1)); }
inline constexpr uint8_t SecondSlope(uint8_t n) { return static_cast<uint8_t>(0x11 + 16 * (n - 1)); }
inline constexpr uint8_t SecondClear13(uint8_t n) { return static_cast<uint8_t>(0x13 + 16 * (n - 1)); }
inline constexpr uint8_t SecondClear15(uint8_t n) { return static_cast<uint8_t>(0x15 + 16 * (n - 1)); }
inline constexpr uint8_t SecondClear19(uint8_t n) { return static_cast<uint8_t>(0x19 + 16 * (n - 1)); }
inline constexpr uint8_t kNoStop = 0x80;
inline constexpr uint8_t kSlopeCap = 0x7F;
}  // namespace fan_reg

// Locates FanRegisterProtocol once; false when the board has none (the programming then writes nothing).
bool LocateFanRegisterProtocol();
void ResetFanRegisterProtocol();

// Slope byte of a segment: whole duty steps per degree in bits 6-3 and eighths in bits 2-0, truncated to 8 bits;
// 0x7F when the end temperature is not above the start.
uint8_t FanSegmentSlope(int32_t t1, int32_t d1, int32_t t2, int32_t d2);

void ProgramFan1Mode(const protocols::FanControlTable& table, uint32_t mode);
void ProgramFan2Mode(const protocols::FanControlTable& table, uint32_t mode, uint8_t fan_stop);
void ProgramFan3Mode(const protocols::FanControlTable& table, uint32_t mode, uint8_t fan_stop);

void SetFanFullSpeedRegs(uint8_t n);
void SetFanTwoSlopeCurveRegs(uint8_t n, uint8_t t0, uint8_t t1, uint8_t t2, uint8_t d0, uint8_t d1);
void SetFanOneSlopeCurveRegs(uint8_t n, uint8_t t0, uint8_t t1, uint8_t d0);
void SetFanManualCurveRegs(uint8_t n, uint8_t d3, uint8_t t3, uint8_t d2, uint8_t t2, uint8_t d1, uint8_t t1);

}  // namespace setup
