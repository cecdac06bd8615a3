// The real machine behind the hardware seam. Only the firmware image links this file.
#include "uefi/hardware.h"

namespace uefi {
namespace {

class MachineHardware final : public HardwareAccess {
 public:
  uint8_t In8(uint16_t port) override {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
  }
  void Out8(uint16_t port, uint8_t value) override { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
  uint64_t ReadMsr(uint32_t index) override {
    uint32_t low, high;
    asm volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(index));
    return (uint64_t{high} << 32) | low;
  }
  void WriteMsr(uint32_t index, uint64_t value) override {
    asm volatile("wrmsr" : : "c"(index), "a"(static_cast<uint32_t>(value)), "d"(static_cast<uint32_t>(value >> 32)));
  }
  uint32_t MmioRead32(uint64_t address) override { return *reinterpret_cast<volatile uint32_t*>(address); }
  void MmioWrite32(uint64_t address, uint32_t value) override {
    *reinterpret_cast<volatile uint32_t*>(address) = value;
  }
  uint8_t MmioRead8(uint64_t address) override { return *reinterpret_cast<volatile uint8_t*>(address); }
  void MmioWrite8(uint64_t address, uint8_t value) override { *reinterpret_cast<volatile uint8_t*>(address) = value; }
  CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf) override {
    CpuidResult r;
    asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
    return r;
  }
  uint64_t ReadTimeStampCounter() override {
    uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return (uint64_t{high} << 32) | low;
  }
};

MachineHardware machine;
HardwareAccess* installed = nullptr;

}  // namespace

HardwareAccess& Hardware() { return installed != nullptr ? *installed : machine; }
void SetHardware(HardwareAccess* access) { installed = access; }

}  // namespace uefi
