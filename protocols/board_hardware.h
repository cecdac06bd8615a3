// BoardHardwareProtocol: the board's answers to hardware accesses that the machine under it lacks (the chipset's
// registers, the processor's identity, model-specific registers). The driver asks it first for every memory-mapped
// access and CPUID leaf; what it does not claim goes to the machine. The members take no interface.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/hardware.h"
#include "uefi/types.h"

namespace protocols {

struct BoardHardwareProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("B6D2F0A4-3E1C-4D7B-8A95-2C6E0F4B1D37");

  // Each answers true when the board claims the access; `width` is 1 or 4 bytes.
  bool(EFIAPI* Cpuid)(uint32_t leaf, uint32_t subleaf, uefi::CpuidResult* result);
  bool(EFIAPI* MmioRead)(uint64_t address, uint32_t width, uint32_t* value);
  bool(EFIAPI* MmioWrite)(uint64_t address, uint32_t width, uint32_t value);
  // Model-specific registers that the machine lacks (a board may leave these null).
  bool(EFIAPI* MsrRead)(uint32_t index, uint64_t* value);
  bool(EFIAPI* MsrWrite)(uint32_t index, uint64_t value);
};
static_assert(sizeof(BoardHardwareProtocol) == 40);

}  // namespace protocols

namespace protocols {

// The hardware seam over a board that answers some accesses itself: what the board does not claim goes to the
// machine underneath.
class BoardHardwareForwarder final : public uefi::HardwareAccess {
 public:
  BoardHardwareForwarder(const BoardHardwareProtocol& board, uefi::HardwareAccess& machine)
      : board_(board), machine_(machine) {}

  uint8_t In8(uint16_t port) override { return machine_.In8(port); }
  void Out8(uint16_t port, uint8_t value) override { machine_.Out8(port, value); }
  uint64_t ReadMsr(uint32_t index) override {
    uint64_t value = 0;
    return board_.MsrRead != nullptr && board_.MsrRead(index, &value) ? value : machine_.ReadMsr(index);
  }
  void WriteMsr(uint32_t index, uint64_t value) override {
    if (board_.MsrWrite == nullptr || !board_.MsrWrite(index, value)) machine_.WriteMsr(index, value);
  }
  uint32_t MmioRead32(uint64_t address) override {
    uint32_t value = 0;
    return board_.MmioRead(address, 4, &value) ? value : machine_.MmioRead32(address);
  }
  void MmioWrite32(uint64_t address, uint32_t value) override {
    if (!board_.MmioWrite(address, 4, value)) machine_.MmioWrite32(address, value);
  }
  uint8_t MmioRead8(uint64_t address) override {
    uint32_t value = 0;
    return board_.MmioRead(address, 1, &value) ? static_cast<uint8_t>(value) : machine_.MmioRead8(address);
  }
  void MmioWrite8(uint64_t address, uint8_t value) override {
    if (!board_.MmioWrite(address, 1, value)) machine_.MmioWrite8(address, value);
  }
  uefi::CpuidResult Cpuid(uint32_t leaf, uint32_t subleaf) override {
    uefi::CpuidResult result = {};
    return board_.Cpuid(leaf, subleaf, &result) ? result : machine_.Cpuid(leaf, subleaf);
  }
  uint64_t ReadTimeStampCounter() override { return machine_.ReadTimeStampCounter(); }

 private:
  const BoardHardwareProtocol& board_;
  uefi::HardwareAccess& machine_;
};

}  // namespace protocols
