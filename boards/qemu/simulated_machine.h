// The board's simulated machine: the sensors, fan controller, memory controller, board controller and chipset
// registers that QEMU does not have. Temperatures drift with time; each fan runs at the duty that its programmed
// curve gives for its temperature and its speed moves toward that duty's RPM. Every fan register write is logged.
// The values it starts from are the named tables of simulated_machine.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "uefi/hardware.h"

namespace board {

// The board's sensors, by the hardware monitor's ids.
enum class SensorKind { kTemperature, kVoltage, kFanSpeed };

struct FanRegisterWrite {
  uint8_t bank;
  uint8_t reg;
  uint8_t value;
};

class SimulatedMachine {
 public:
  static constexpr size_t kFans = 3;
  static constexpr size_t kRegisterLogSize = 512;

  SimulatedMachine();

  // Moves the machine's time forward: temperatures drift, fans approach their target speed.
  void Advance(uint64_t milliseconds);

  // The sensor's reading in its unit (tenths of a degree, millivolts, RPM); 0 for an id without a sensor or a
  // failed one.
  uint64_t ReadSensor(uint16_t id, SensorKind kind) const;
  // A fixed sensor reads `value` until released; a failed one reads 0.
  bool FixSensor(uint16_t id, uint64_t value);
  bool FailSensor(uint16_t id);
  bool ReleaseSensor(uint16_t id);

  // Fan controller registers, three banks of 256.
  uint8_t ReadFanRegister(uint8_t bank, uint8_t reg) const;
  void WriteFanRegister(uint8_t bank, uint8_t reg, uint8_t value);
  // The writes since the last ClearRegisterLog, oldest first; at most kRegisterLogSize are kept.
  std::span<const FanRegisterWrite> register_log() const { return {log_, log_count_}; }
  void ClearRegisterLog() { log_count_ = 0; }
  // The duty (0-255) that fan `index` (0 for the CPU fan) is driven at now.
  uint8_t FanDuty(size_t index) const;
  // Whether fan `index` is driven by PWM (the drive select bit) or by DC.
  bool FanDrivenByPwm(size_t index) const;

  // Board controller registers by 16-bit address.
  uint8_t ReadBoardRegister(uint16_t address) const;
  void WriteBoardRegister(uint16_t address, uint8_t value);

  // The memory overclocking profile: 0 none, 1 or 2; changes the memory speed at once.
  uint8_t memory_profile() const { return memory_profile_; }
  void SelectMemoryProfile(uint8_t profile);
  uint32_t memory_speed_mhz() const;

  // The chipset as the hardware seam sees it: true when the address or leaf is the board's.
  bool ClaimsCpuid(uint32_t leaf, uint32_t subleaf, uefi::CpuidResult* result) const;
  bool MmioRead(uint64_t address, uint32_t width, uint32_t* value);
  bool MmioWrite(uint64_t address, uint32_t width, uint32_t value);
  // The memory controller's indirect registers never report ready (for the timeout).
  void set_indirect_stuck(bool stuck) { indirect_stuck_ = stuck; }

 private:
  struct SensorState {
    std::optional<uint64_t> fixed;
    bool failed = false;
  };

  int SensorIndex(uint16_t id) const;
  uint64_t LiveReading(size_t index) const;
  int32_t FanTemperature(size_t fan) const;
  uint32_t ConfigRead(uint32_t offset) const;
  void ConfigWrite(uint32_t offset, uint32_t value);

  uint64_t now_ms_ = 0;
  SensorState sensors_[16];
  uint8_t fan_registers_[3][256] = {};
  uint32_t fan_rpm_[kFans] = {};
  FanRegisterWrite log_[kRegisterLogSize] = {};
  size_t log_count_ = 0;
  uint8_t memory_profile_ = 0;
  uint32_t controller_select_ = 0;
  uint32_t smn_address_ = 0;
  uint32_t indirect_index_ = 0;
  bool indirect_stuck_ = false;
  uint32_t fan_drive_select_ = 0;
  uint32_t fan_drive_hold_ = 0;
};

}  // namespace board
