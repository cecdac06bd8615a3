/*
 * Models the hardware in memory: tables give the starting values, and the object holds what
 * changes. Advance moves the clock, from which the temperatures and voltages are computed, and
 * steers each fan toward the speed that FanDuty derives from the fan registers and a temperature.
 * ReadSensor puts fixed and failed sensors ahead of the live value, and the fan curve reads
 * through it, so a test that fixes a temperature also moves the fans. MmioRead and MmioWrite route
 * chipset addresses to ConfigRead, ConfigWrite or a few plain registers, and report whether the
 * address belongs to the board.
 */
#include "boards/qemu/simulated_machine.h"

#include <iterator>

#include "protocols/hw_monitor.h"

namespace board {
namespace {

namespace sensor = protocols::hw_sensor;

// Each sensor drifts along a triangle wave around its base: base +- swing over period_ms.
struct SensorModel {
  uint16_t id;
  SensorKind kind;
  // In the sensor's own unit. The CPU temperature's 440 with a swing of 80 runs between 360 and
  // 520, that is 36.0 to 52.0 degrees.
  uint64_t base;
  uint64_t swing;
  uint64_t period_ms;
};
constexpr SensorModel kSensorTable[] = {
    {sensor::kCpuTemperature, SensorKind::kTemperature, 440, 80, 40'000},
    {sensor::kBoardTemperature, SensorKind::kTemperature, 330, 20, 90'000},
    {sensor::kCpuCoreVoltage, SensorKind::kVoltage, 1250, 12, 7'000},
    {sensor::kRail3v3, SensorKind::kVoltage, 3312, 16, 11'000},
    {sensor::kRail5v, SensorKind::kVoltage, 5040, 20, 13'000},
    {sensor::kRail12v, SensorKind::kVoltage, 12096, 48, 17'000},
    {sensor::kCpuFanSpeed, SensorKind::kFanSpeed, 0, 0, 1},
    {sensor::kChassisFan1Speed, SensorKind::kFanSpeed, 0, 0, 1},
    {sensor::kChassisFan2Speed, SensorKind::kFanSpeed, 0, 0, 1},
};
// SimulatedMachine keeps its per-sensor state in an array of 16 that is indexed by the row in this
// table.
static_assert(std::size(kSensorTable) <= 16);
// The row of the first fan in kSensorTable. The fan rows must stay last and in the order of
// kFanTable, because LiveReading subtracts this number to get the fan's index.
constexpr size_t kFirstFanSensor = 6;

// The fans: top speed, and which temperature drives the curve (the CPU fan the processor's, the others the board's).
struct FanModel {
  uint32_t max_rpm;
  uint16_t temperature_sensor;
};
constexpr FanModel kFanTable[SimulatedMachine::kFans] = {
    {2600, sensor::kCpuTemperature},
    {1800, sensor::kBoardTemperature},
    {1500, sensor::kBoardTemperature},
};
// How far a fan's speed moves toward its target in each 100 ms.
constexpr uint32_t kFanResponsePercent = 25;
constexpr uint64_t kFanStepMs = 100;

// The fan controller at power-on: one segment from 30 degrees at duty 80 to full speed at 70.
struct PowerOnCurve {
  // The slope is in eighths of a duty step per degree: 0x22 is 34, or 4.25 per degree. Just below
  // 70 degrees the curve has therefore nearly reached full duty, as 80 + 34 * 40 / 8 is 250.
  uint8_t start_temperature, full_temperature, start_duty, slope;
};
constexpr PowerOnCurve kPowerOnCurve = {30, 70, 80, 0x22};

// Fan controller register layout (the same one the setup programs).
constexpr uint8_t kBank0 = 0, kBank2 = 2;
// Each fan has a block of eight registers in bank 0, so fan 1 has its stop temperature at 0x68 and
// its slope at 0x6C.
constexpr uint8_t StopReg(size_t n) { return static_cast<uint8_t>(0x60 + 8 * n); }
constexpr uint8_t StartReg(size_t n) { return static_cast<uint8_t>(0x61 + 8 * n); }
constexpr uint8_t FullReg(size_t n) { return static_cast<uint8_t>(0x62 + 8 * n); }
constexpr uint8_t DutyReg(size_t n) { return static_cast<uint8_t>(0x63 + 8 * n); }
constexpr uint8_t SlopeReg(size_t n) { return static_cast<uint8_t>(0x64 + 8 * n); }
constexpr uint8_t ControlReg(size_t n) { return static_cast<uint8_t>(0x15 + n); }
// The second segment of the curve is in bank 2, with 16 registers from one fan to the next.
constexpr uint8_t SecondStartReg(size_t n) { return static_cast<uint8_t>(0x10 + 16 * n); }
constexpr uint8_t SecondSlopeReg(size_t n) { return static_cast<uint8_t>(0x11 + 16 * n); }
// This exact value in the stop register means that the fan does not stop at low temperature.
constexpr uint8_t kNoStop = 0x80;
// Bit 7 of the control register. While it is clear, the fan keeps its start duty whatever the
// temperature, unless the stop temperature applies.
constexpr uint8_t kCurveOperation = 0x80;

// Board controller registers at power-on.
struct BoardRegister {
  uint16_t address;
  uint8_t value;
};
constexpr BoardRegister kBoardRegisterTable[] = {
    {0x83B0, 0x01},  // platform type 1
    {0x8290, 0x00},  // CPU fan temperature offset, degrees
};

// Memory speeds of the profiles: none, profile 1, profile 2.
constexpr uint32_t kMemorySpeedTable[] = {2133, 3200, 3600};

// The processor as CPUID 0x80000001 shows it: a signature with the chipset SATA controller at bus 0 device 0x11,
// in a desktop package.
constexpr uefi::CpuidResult kExtendedSignature = {0x00660F01, 0x20000000, 0, 0};

// Chipset windows the board answers in full.
constexpr uint64_t kConfigWindow = 0xF8000000;
constexpr uint64_t kConfigWindowSize = 0x100000;  // bus 0
constexpr uint64_t kFanDriveSelect = 0xFEC30000;
constexpr uint64_t kFanDriveHold = 0xFEC30008;
constexpr uint64_t kChipsetMiscBase = 0xFED81600;
constexpr uint64_t kChipsetMiscEnd = 0xFED81800;
// Fan drive bits: chassis fans 1 and 2 (fans 15 and 16).
constexpr uint32_t kFanDriveBits[SimulatedMachine::kFans] = {0, 1u << 3, 1u << 4};

// Configuration registers of bus 0 the board has (offsets from the window).
constexpr uint32_t kControllerSelect = 0xC110C;
// An index and data pair: a write here selects which kSmnTable entry the next read of kSmnData
// returns. kIndirectIndex and kIndirectData work alike on kIndirectTable.
constexpr uint32_t kSmnAddress = 0xB8;
constexpr uint32_t kSmnData = 0xBC;
constexpr uint32_t kIndirectIndex = 0xC2098;
constexpr uint32_t kIndirectData = 0xC209C;
constexpr uint32_t kIndirectReady = 1u << 31;

// The memory controllers' timing registers, one column per controller (channel A, channel B).
struct TimingRegister {
  uint32_t offset;
  uint32_t value[2];
};
constexpr TimingRegister kTimingRegisterTable[] = {
    {0xC2040, {0x00000001, 0x00000001}},  // channel populated
    {0xC2200, {0x0F0F0F0F, 0x0F0F0F0F}},  // CL 15, tRCDWR 15, tRCDRD 15, tRAS 15 (bits 29-24: 0x0F)
    {0xC2204, {0x238C9E24, 0x238C9E24}}, {0xC2208, {0x00000808, 0x00000808}}, {0xC220C, {0x0606061E, 0x0606061E}},
    {0xC2214, {0x00040404, 0x00040404}}, {0xC2218, {0x04104104, 0x04104104}}, {0xC221C, {0x0C0C0C0C, 0x0C0C0C0C}},
    {0xC2220, {0x00000404, 0x00000404}}, {0xC2224, {0x00070707, 0x00070707}}, {0xC2228, {0x00002424, 0x00002424}},
    {0xC222C, {0x0000A00C, 0x0000A00C}}, {0xC22A0, {0x01380138, 0x01380138}}, {0xC2094, {0x00100000, 0x00100000}},
};
// Indirect registers: the drive strengths' codes.
struct IndirectRegister {
  uint32_t index;
  uint32_t value;
};
constexpr IndirectRegister kIndirectTable[] = {
    {0x3041, 7}, {0x209041, 15}, {0x4041, 31}, {0x102041, 63}, {0x10041, 48}, {0x18041, 49}, {0x1B04D, 13},
};
// The system management network of the types 2-4 layout: both channels populated.
constexpr IndirectRegister kSmnTable[] = {{0x50200, 1}, {0x150200, 1}};
// The root port of the processor's SATA link and its secondary bus.
constexpr uint32_t kLinkRootPortSecondaryBus = 0x11000 + 0x19;
constexpr uint8_t kLinkSecondaryBus = 3;
// The M.2 slot shares the chipset's SATA ports (bit 0): a drive on the controller's port 1 is SATA6G_6.
constexpr uint64_t kM2Share = 0xFED81676;
constexpr uint8_t kM2ShareValue = 0x01;

// The wave starts at its lowest point. For base 440, swing 80 and period 40000 it gives 360 at 0
// ms, 440 at 10000 ms, 520 at 20000 ms, and then falls again. The arithmetic is unsigned, so swing
// must not exceed base.
uint64_t Triangle(uint64_t now_ms, uint64_t base, uint64_t swing, uint64_t period_ms) {
  if (swing == 0 || period_ms == 0) return base;
  const uint64_t phase = (now_ms % period_ms) * 4 * swing / period_ms;  // 0 .. 4 swing
  const uint64_t up = phase < 2 * swing ? phase : 4 * swing - phase;    // 0 .. 2 swing
  return base - swing + up;
}

}  // namespace

SimulatedMachine::SimulatedMachine() {
  for (size_t n = 0; n < kFans; ++n) {
    fan_registers_[kBank0][StopReg(n)] = kNoStop;
    fan_registers_[kBank0][StartReg(n)] = kPowerOnCurve.start_temperature;
    fan_registers_[kBank0][FullReg(n)] = kPowerOnCurve.full_temperature;
    fan_registers_[kBank0][DutyReg(n)] = kPowerOnCurve.start_duty;
    fan_registers_[kBank0][SlopeReg(n)] = kPowerOnCurve.slope;
    fan_registers_[kBank0][ControlReg(n)] = kCurveOperation;
    // The registers above must be set first, since FanDuty reads them. At time 0 the CPU is at 36
    // degrees, which gives duty 80 + 34 * 6 / 8 = 105 and 1070 RPM, so the fans start at their
    // settled speed.
    fan_rpm_[n] = static_cast<uint32_t>(uint64_t{FanDuty(n)} * kFanTable[n].max_rpm / 255);
  }
}

// The result indexes both kSensorTable and sensors_. An id of 0 matches no row.
int SimulatedMachine::SensorIndex(uint16_t id) const {
  for (size_t i = 0; i < std::size(kSensorTable); ++i) {
    if (id != 0 && kSensorTable[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

uint64_t SimulatedMachine::LiveReading(size_t index) const {
  const SensorModel& model = kSensorTable[index];
  if (index >= kFirstFanSensor) return fan_rpm_[index - kFirstFanSensor];
  return Triangle(now_ms_, model.base, model.swing, model.period_ms);
}

uint64_t SimulatedMachine::ReadSensor(uint16_t id, SensorKind kind) const {
  const int index = SensorIndex(id);
  // Asking for a sensor under the wrong kind reads 0, just like an unknown id.
  if (index < 0 || kSensorTable[index].kind != kind) return 0;
  const SensorState& state = sensors_[index];
  if (state.failed) return 0;
  if (state.fixed) return *state.fixed;
  return LiveReading(static_cast<size_t>(index));
}

bool SimulatedMachine::FixSensor(uint16_t id, uint64_t value) {
  const int index = SensorIndex(id);
  if (index < 0) return false;
  // Replaces the whole state, so fixing a failed sensor also ends its failure. Fixing a fan's
  // speed changes only the reading, while the simulated fan goes on following its curve.
  sensors_[index] = {value, false};
  return true;
}

bool SimulatedMachine::FailSensor(uint16_t id) {
  const int index = SensorIndex(id);
  if (index < 0) return false;
  sensors_[index] = {std::nullopt, true};
  return true;
}

bool SimulatedMachine::ReleaseSensor(uint16_t id) {
  const int index = SensorIndex(id);
  if (index < 0) return false;
  sensors_[index] = {};
  return true;
}

int32_t SimulatedMachine::FanTemperature(size_t fan) const {
  // Tenths become whole degrees by truncation, so 365 is 36. A failed sensor counts as 0 degrees.
  return static_cast<int32_t>(ReadSensor(kFanTable[fan].temperature_sensor, SensorKind::kTemperature) / 10);
}

// The order of the tests sets their priority: stop temperature, full start duty, fixed duty, full
// temperature, and only then the slopes. The index n must be below kFans.
uint8_t SimulatedMachine::FanDuty(size_t n) const {
  const uint8_t* bank0 = fan_registers_[kBank0];
  const uint8_t* bank2 = fan_registers_[kBank2];
  const int32_t t = FanTemperature(n);
  const int32_t start = bank0[StartReg(n)];
  const int32_t full = bank0[FullReg(n)];
  const int32_t duty0 = bank0[DutyReg(n)];
  const uint8_t stop = bank0[StopReg(n)];
  if (stop != kNoStop && t < stop) return 0;
  if (duty0 == 0xFF) return 0xFF;
  if ((bank0[ControlReg(n)] & kCurveOperation) == 0) return static_cast<uint8_t>(duty0);
  // The full temperature counts only when it lies above the start temperature.
  if (t >= full && full > start) return 0xFF;
  if (t <= start) return static_cast<uint8_t>(duty0);
  // Slopes are in eighths of a duty step per degree.
  const int32_t slope1 = bank0[SlopeReg(n)] & 0x7F;
  const uint8_t second = bank2[SecondSlopeReg(n)];
  const int32_t second_start = bank2[SecondStartReg(n)];
  int32_t duty = 0;
  if ((second & 0x80) != 0 && t > second_start && second_start > start) {
    // The second register holds a difference that is added modulo 128, so it can also make the
    // curve flatter: 0x22 + 0x70 is 146, which wraps to 18.
    const int32_t slope2 = (slope1 + (second & 0x7F)) & 0x7F;
    // Multiplying before dividing keeps the eighths. With start 30, duty 80, second start 50 and
    // slopes 34 and 18, 60 degrees gives 80 + 85 + 22 = 187.
    duty = duty0 + slope1 * (second_start - start) / 8 + slope2 * (t - second_start) / 8;
  } else {
    duty = duty0 + slope1 * (t - start) / 8;
  }
  return static_cast<uint8_t>(duty < 0 ? 0 : duty > 0xFF ? 0xFF : duty);
}

bool SimulatedMachine::FanDrivenByPwm(size_t index) const {
  // The CPU fan's mask is 0, so the answer for fan 0 is always false.
  return index < kFans && (fan_drive_select_ & kFanDriveBits[index]) != 0;
}

// Long intervals are cut into steps of 100 ms, so that the fans follow the temperature along the
// way: 250 ms runs as 100, 100 and 50.
void SimulatedMachine::Advance(uint64_t milliseconds) {
  for (uint64_t done = 0; done < milliseconds; done += kFanStepMs) {
    const uint64_t step = milliseconds - done < kFanStepMs ? milliseconds - done : kFanStepMs;
    now_ms_ += step;
    for (size_t n = 0; n < kFans; ++n) {
      const auto target = static_cast<int64_t>(uint64_t{FanDuty(n)} * kFanTable[n].max_rpm / 255);
      const int64_t current = fan_rpm_[n];
      // Signed, because the target may lie below the current speed. From 1070 toward 2600 RPM a
      // full step adds 1530 * 25 / 100 = 382.
      int64_t next = current + (target - current) * static_cast<int64_t>(kFanResponsePercent * step / kFanStepMs) / 100;
      // Near the target the division truncates the change to 0, for a full step from a gap of 3
      // RPM down. Without this line the speed would stay there for good.
      if (next == current && next != target) next = target;
      fan_rpm_[n] = static_cast<uint32_t>(next);
    }
  }
}

uint8_t SimulatedMachine::ReadFanRegister(uint8_t bank, uint8_t reg) const {
  return bank < 3 ? fan_registers_[bank][reg] : 0;
}

void SimulatedMachine::WriteFanRegister(uint8_t bank, uint8_t reg, uint8_t value) {
  if (bank >= 3) return;
  fan_registers_[bank][reg] = value;
  // A full log drops further entries, but the register still takes the value.
  if (log_count_ < kRegisterLogSize) log_[log_count_++] = {bank, reg, value};
}

uint8_t SimulatedMachine::ReadBoardRegister(uint16_t address) const {
  for (const BoardRegister& entry : kBoardRegisterTable) {
    if (entry.address == address) return entry.value;
  }
  return 0xFF;
}

void SimulatedMachine::WriteBoardRegister(uint16_t, uint8_t) {}

void SimulatedMachine::SelectMemoryProfile(uint8_t profile) {
  // An unknown profile leaves the current one, which keeps the index in memory_speed_mhz within
  // the table.
  if (profile < std::size(kMemorySpeedTable)) memory_profile_ = profile;
}

uint32_t SimulatedMachine::memory_speed_mhz() const { return kMemorySpeedTable[memory_profile_]; }

bool SimulatedMachine::ClaimsCpuid(uint32_t leaf, uint32_t, uefi::CpuidResult* result) const {
  if (leaf != 0x80000001) return false;
  *result = kExtendedSignature;
  return true;
}

uint32_t SimulatedMachine::ConfigRead(uint32_t offset) const {
  switch (offset) {
    case kControllerSelect:
      return controller_select_;
    case kSmnAddress:
      return smn_address_;
    case kSmnData:
      for (const IndirectRegister& entry : kSmnTable) {
        if (entry.index == smn_address_) return entry.value;
      }
      return 0;
    case kIndirectIndex:
      // The ready bit is made up on each read and is not stored. With indirect_stuck_ set it stays
      // clear, so a caller that polls for it runs into its timeout.
      return indirect_index_ | (indirect_stuck_ ? 0 : kIndirectReady);
    case kIndirectData:
      for (const IndirectRegister& entry : kIndirectTable) {
        if (entry.index == indirect_index_) return entry.value;
      }
      return 0;
    default:
      break;
  }
  // The timing registers of both controllers share the same offsets, and the low three bits of the
  // select register choose the column. Only the value 1 picks the second.
  const size_t controller = (controller_select_ & 0x7) == 1 ? 1 : 0;
  for (const TimingRegister& entry : kTimingRegisterTable) {
    if (entry.offset == offset) return entry.value[controller];
  }
  // The bus number is byte 1 of its dword, hence the shift. A byte read at offset 0x11019 gets the
  // dword of 0x11018, and MmioRead shifts the 3 back down.
  if (offset == (kLinkRootPortSecondaryBus & ~3u)) return uint32_t{kLinkSecondaryBus} << 8;
  // All ones is what a PCI configuration read yields where no device answers.
  return 0xFFFFFFFF;
}

void SimulatedMachine::ConfigWrite(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kControllerSelect:
      controller_select_ = value;
      break;
    case kSmnAddress:
      smn_address_ = value;
      break;
    case kIndirectIndex:
      // The ready bit is removed so that the stored index can match kIndirectTable.
      indirect_index_ = value & ~kIndirectReady;
      break;
    default:
      break;
  }
}

bool SimulatedMachine::MmioRead(uint64_t address, uint32_t width, uint32_t* value) {
  uint32_t dword = 0;
  const uint64_t aligned = address & ~uint64_t{3};
  if (address >= kConfigWindow && address < kConfigWindow + kConfigWindowSize) {
    dword = ConfigRead(static_cast<uint32_t>(aligned - kConfigWindow));
  } else if (aligned == kFanDriveSelect) {
    dword = fan_drive_select_;
  } else if (aligned == kFanDriveHold) {
    dword = fan_drive_hold_;
  } else if (address >= kChipsetMiscBase && address < kChipsetMiscEnd) {
    // This address is not dword-aligned and its value is stored unshifted, so the branch returns
    // before the byte selection below, which would shift the value away.
    dword = address == kM2Share ? kM2ShareValue : 0;
    *value = dword;
    return true;
  } else {
    return false;
  }
  *value = width == 1 ? (dword >> (8 * (address & 3))) & 0xFF : dword;
  return true;
}

bool SimulatedMachine::MmioWrite(uint64_t address, uint32_t width, uint32_t value) {
  if (address >= kConfigWindow && address < kConfigWindow + kConfigWindowSize) {
    // Narrower writes to the window are claimed but change nothing.
    if (width == 4) ConfigWrite(static_cast<uint32_t>(address - kConfigWindow), value);
    return true;
  }
  if (address == kFanDriveSelect) {
    fan_drive_select_ = value;
    return true;
  }
  if (address == kFanDriveHold) {
    fan_drive_hold_ = value;
    return true;
  }
  // Writes to the miscellaneous registers are claimed and dropped, so reads there keep their
  // values.
  return address >= kChipsetMiscBase && address < kChipsetMiscEnd;
}

}  // namespace board
