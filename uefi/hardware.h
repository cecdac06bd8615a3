// The one seam between the driver and the machine: I/O ports, model-specific registers, memory-mapped registers,
// CPUID and the time-stamp counter. The driver never touches hardware except through Hardware(); a board image
// may install its own implementation to answer the chipset accesses that its machine lacks, and the native
// build installs a simulated one.
#pragma once

#include <cstdint>

namespace uefi {

struct CpuidResult {
  uint32_t eax, ebx, ecx, edx;
};

class HardwareAccess {
 public:
  virtual ~HardwareAccess() = default;

  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  virtual uint64_t ReadMsr(uint32_t index) = 0;
  virtual void WriteMsr(uint32_t index, uint64_t value) = 0;
  virtual uint32_t MmioRead32(uint64_t address) = 0;
  virtual void MmioWrite32(uint64_t address, uint32_t value) = 0;
  virtual uint8_t MmioRead8(uint64_t address) = 0;
  virtual void MmioWrite8(uint64_t address, uint8_t value) = 0;
  virtual CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf) = 0;
  virtual uint64_t ReadTimeStampCounter() = 0;
};

HardwareAccess& Hardware();
// Installs another implementation; null restores the default one.
void SetHardware(HardwareAccess* access);

}  // namespace uefi
