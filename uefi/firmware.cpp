#include "uefi/firmware.h"

#include <cstring>

namespace uefi {
namespace {
Firmware firmware;
}  // namespace

void BindFirmware(Handle image, SystemTable* system) {
  if (firmware.system != nullptr) return;
  firmware.image = image;
  firmware.system = system;
  firmware.boot = system->BootServices;
  firmware.runtime = system->RuntimeServices;
}

void UnbindFirmware() { firmware = Firmware{}; }

const Firmware& Fw() { return firmware; }

HandleBuffer& HandleBuffer::operator=(HandleBuffer&& other) noexcept {
  if (this != &other) {
    if (handles_ != nullptr) PoolFree(handles_);
    handles_ = other.handles_;
    count_ = other.count_;
    other.handles_ = nullptr;
    other.count_ = 0;
  }
  return *this;
}

HandleBuffer::~HandleBuffer() {
  if (handles_ != nullptr) PoolFree(handles_);
}

base::Result<HandleBuffer> LocateHandles(const Guid& protocol) {
  Handle* handles = nullptr;
  uint64_t count = 0;
  const EfiStatus status = Boot().LocateHandleBuffer(LocateSearch::kByProtocol, &protocol, nullptr, &count, &handles);
  if (status != 0) return ToStatus(status);
  return HandleBuffer(handles, count);
}

void* PoolAllocate(uint64_t size) {
  void* buffer = nullptr;
  if (Boot().AllocatePool(MemoryType::kBootServicesData, size, &buffer) != 0) return nullptr;
  return buffer;
}

void* PoolAllocateZero(uint64_t size) {
  void* buffer = PoolAllocate(size);
  if (buffer != nullptr) std::memset(buffer, 0, size);
  return buffer;
}

void PoolFree(void* buffer) {
  if (buffer != nullptr) Boot().FreePool(buffer);
}

}  // namespace uefi
