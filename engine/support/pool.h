// Boot-services pool memory for what crosses a protocol or is freed by someone else; everything the engine keeps
// to itself lives in base::Buffer and base::Text instead.
#pragma once

#include <cstddef>
#include <memory>

#include "uefi/firmware.h"

namespace engine {

struct PoolRelease {
  void operator()(void* block) const { uefi::PoolFree(block); }
};

// Owns a block of pool memory; Release() hands it over to whoever frees it next.
template <typename T>
using PoolPtr = std::unique_ptr<T, PoolRelease>;

// Null on failure.
inline void* AllocPool(size_t size) { return uefi::PoolAllocate(size); }
inline void* AllocZeroPool(size_t size) { return uefi::PoolAllocateZero(size); }

// Caches a protocol interface once it has been found; a failed look-up is tried again on the next use.
template <typename P>
class LocatedProtocol {
 public:
  base::Result<P*> Get() {
    if (interface_ == nullptr) interface_ = TRY(uefi::LocateProtocol<P>());
    return interface_;
  }
  P* cached() const { return interface_; }
  void Forget() { interface_ = nullptr; }

 private:
  P* interface_ = nullptr;
};

}  // namespace engine
