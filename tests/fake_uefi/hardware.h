// The machine as the native build simulates it behind the hardware seam: I/O ports (with a CMOS behind 0x70/0x71
// and 0x72/0x73), model-specific registers, sparse memory-mapped registers, CPUID answers and a time-stamp counter
// that runs with the firmware's clock. Tests seed values or hook a port or an address.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "uefi/hardware.h"

namespace fake {

class Firmware;

class SimulatedHardware final : public uefi::HardwareAccess {
 public:
  struct PortWrite {
    uint16_t port;
    uint8_t value;
  };
  using PortReader = std::function<uint8_t()>;
  using PortWriter = std::function<void(uint8_t)>;

  explicit SimulatedHardware(Firmware& firmware) : firmware_(firmware) {}

  // Time-stamp counter ticks per second.
  uint64_t tsc_frequency = 2'000'000'000;

  uint8_t cmos[256] = {};
  std::map<uint32_t, uint64_t> msrs;
  std::map<uint64_t, uint8_t> mmio;  // bytes; unset addresses read as 0xFF
  std::map<std::pair<uint32_t, uint32_t>, uefi::CpuidResult> cpuid;
  // Ports without a hook read as 0xFF; every write is logged.
  void HookPort(uint16_t port, PortReader read, PortWriter write);
  const std::vector<PortWrite>& port_writes() const { return port_writes_; }

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  uint64_t ReadMsr(uint32_t index) override;
  void WriteMsr(uint32_t index, uint64_t value) override { msrs[index] = value; }
  uint32_t MmioRead32(uint64_t address) override;
  void MmioWrite32(uint64_t address, uint32_t value) override;
  uint8_t MmioRead8(uint64_t address) override;
  void MmioWrite8(uint64_t address, uint8_t value) override { mmio[address] = value; }
  uefi::CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf) override;
  uint64_t ReadTimeStampCounter() override;

 private:
  Firmware& firmware_;
  std::map<uint16_t, std::pair<PortReader, PortWriter>> hooks_;
  std::vector<PortWrite> port_writes_;
  uint8_t cmos_index_[2] = {};
};

}  // namespace fake
