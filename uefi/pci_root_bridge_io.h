// PCI Root Bridge I/O: configuration, memory and I/O cycles below one root bridge. Only the configuration access is
// declared with its arguments; the other members are here for the layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct PciRootBridgeIoProtocol;

// Width of each access; kUint8 to kUint64 move one item per step.
enum class PciIoWidth : uint32_t { kUint8 = 0, kUint16 = 1, kUint32 = 2, kUint64 = 3 };

struct PciRootBridgeIoAccess {
  EfiStatus(EFIAPI* Read)(PciRootBridgeIoProtocol* self, PciIoWidth width, uint64_t address, uint64_t count,
                          void* buffer);
  EfiStatus(EFIAPI* Write)(PciRootBridgeIoProtocol* self, PciIoWidth width, uint64_t address, uint64_t count,
                           void* buffer);
};

struct PciRootBridgeIoProtocol {
  static constexpr Guid kGuid = MakeGuid("2F707EBB-4A1A-11D4-9A38-0090273FC14D");

  // A configuration address: bus, device, function and register.
  static constexpr uint64_t ConfigAddress(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg) {
    return (uint64_t{bus} << 24) | (uint64_t{device} << 16) | (uint64_t{function} << 8) | reg;
  }

  Handle ParentHandle;
  void* PollMem;
  void* PollIo;
  PciRootBridgeIoAccess Mem;
  PciRootBridgeIoAccess Io;
  PciRootBridgeIoAccess Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  void* GetAttributes;
  void* SetAttributes;
  void* Configuration;
  uint32_t SegmentNumber;
};
static_assert(offsetof(PciRootBridgeIoProtocol, Pci) == 56);
static_assert(sizeof(PciRootBridgeIoProtocol) == 152);

}  // namespace uefi
