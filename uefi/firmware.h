// The firmware the driver runs on: the service tables, bound once at entry, and typed calls over them.
// A protocol's type selects its GUID, so a lookup cannot name one protocol and cast to another.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "uefi/guid.h"
#include "uefi/system_table.h"
#include "uefi/types.h"

namespace uefi {

struct Firmware {
  Handle image = nullptr;
  SystemTable* system = nullptr;
  BootServices* boot = nullptr;
  RuntimeServices* runtime = nullptr;
};

// Keeps the tables of the first binding; a second entry into the same image changes nothing.
void BindFirmware(Handle image, SystemTable* system);
// Forgets the binding; only for tests that start a new fake firmware.
void UnbindFirmware();
const Firmware& Fw();
inline BootServices& Boot() { return *Fw().boot; }
inline RuntimeServices& Runtime() { return *Fw().runtime; }

template <typename P>
base::Result<P*> LocateProtocol() {
  void* interface = nullptr;
  const EfiStatus status = Boot().LocateProtocol(&P::kGuid, nullptr, &interface);
  if (status != 0) return ToStatus(status);
  if (interface == nullptr) return base::kNotFound;
  return static_cast<P*>(interface);
}

template <typename P>
base::Result<P*> HandleProtocol(Handle handle) {
  void* interface = nullptr;
  const EfiStatus status = Boot().HandleProtocol(handle, &P::kGuid, &interface);
  if (status != 0) return ToStatus(status);
  if (interface == nullptr) return base::kNotFound;
  return static_cast<P*>(interface);
}

// A handle buffer from LocateHandleBuffer, freed to the pool when it goes.
class HandleBuffer {
 public:
  HandleBuffer() = default;
  HandleBuffer(Handle* handles, uint64_t count) : handles_(handles), count_(count) {}
  HandleBuffer(HandleBuffer&& other) noexcept : handles_(other.handles_), count_(other.count_) {
    other.handles_ = nullptr;
    other.count_ = 0;
  }
  HandleBuffer& operator=(HandleBuffer&& other) noexcept;
  HandleBuffer(const HandleBuffer&) = delete;
  HandleBuffer& operator=(const HandleBuffer&) = delete;
  ~HandleBuffer();

  std::span<Handle> handles() const { return {handles_, static_cast<size_t>(count_)}; }

 private:
  Handle* handles_ = nullptr;
  uint64_t count_ = 0;
};

base::Result<HandleBuffer> LocateHandles(const Guid& protocol);
template <typename P>
base::Result<HandleBuffer> LocateHandles() {
  return LocateHandles(P::kGuid);
}

// Pool memory of the boot services: for anything that another driver frees or that crosses a protocol.
void* PoolAllocate(uint64_t size);
void* PoolAllocateZero(uint64_t size);
void PoolFree(void* buffer);

}  // namespace uefi
