#include "tests/fake_uefi/hardware.h"

#include <cstdio>
#include <cstdlib>

#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
constexpr uint16_t kCmosIndex = 0x70;
constexpr uint16_t kCmosData = 0x71;
constexpr uint16_t kCmosUpperIndex = 0x72;
constexpr uint16_t kCmosUpperData = 0x73;
}  // namespace

void SimulatedHardware::HookPort(uint16_t port, PortReader read, PortWriter write) {
  hooks_[port] = {std::move(read), std::move(write)};
}

uint8_t SimulatedHardware::In8(uint16_t port) {
  if (auto hook = hooks_.find(port); hook != hooks_.end() && hook->second.first) return hook->second.first();
  switch (port) {
    case kCmosData:
      return cmos[cmos_index_[0] & 0x7F];
    case kCmosUpperData:
      return cmos[0x80 | (cmos_index_[1] & 0x7F)];
    default:
      return 0xFF;
  }
}

void SimulatedHardware::Out8(uint16_t port, uint8_t value) {
  port_writes_.push_back({port, value});
  if (auto hook = hooks_.find(port); hook != hooks_.end() && hook->second.second) {
    hook->second.second(value);
    return;
  }
  switch (port) {
    case kCmosIndex:
      cmos_index_[0] = value;  // bit 7 masks NMI and is not part of the index
      break;
    case kCmosData:
      cmos[cmos_index_[0] & 0x7F] = value;
      break;
    case kCmosUpperIndex:
      cmos_index_[1] = value;
      break;
    case kCmosUpperData:
      cmos[0x80 | (cmos_index_[1] & 0x7F)] = value;
      break;
    default:
      break;
  }
}

uint64_t SimulatedHardware::ReadMsr(uint32_t index) {
  auto found = msrs.find(index);
  if (found == msrs.end()) {
    // On the machine this is a general-protection fault.
    firmware_.Fault("read of an MSR that the simulated processor does not have");
    return 0;
  }
  return found->second;
}

uint8_t SimulatedHardware::MmioRead8(uint64_t address) {
  auto found = mmio.find(address);
  return found == mmio.end() ? 0xFF : found->second;
}

uint32_t SimulatedHardware::MmioRead32(uint64_t address) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | MmioRead8(address + static_cast<uint64_t>(i));
  return value;
}

void SimulatedHardware::MmioWrite32(uint64_t address, uint32_t value) {
  for (int i = 0; i < 4; ++i) mmio[address + static_cast<uint64_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

uefi::CpuidResult SimulatedHardware::Cpuid(uint32_t leaf, uint32_t subleaf) {
  auto found = cpuid.find({leaf, subleaf});
  return found == cpuid.end() ? uefi::CpuidResult{0, 0, 0, 0} : found->second;
}

uint64_t SimulatedHardware::ReadTimeStampCounter() {
  const auto ns = static_cast<unsigned __int128>(firmware_.clock().now().count());
  return static_cast<uint64_t>(ns * tsc_frequency / 1'000'000'000);
}

}  // namespace fake

// The native build's side of the seam in uefi/hardware.h: the firmware image links the real machine instead.
namespace uefi {
namespace {
HardwareAccess* installed = nullptr;
}  // namespace

HardwareAccess& Hardware() {
  if (installed == nullptr) {
    std::fprintf(stderr, "hardware accessed with no fake firmware bound\n");
    std::abort();
  }
  return *installed;
}

void SetHardware(HardwareAccess* access) { installed = access; }

}  // namespace uefi
