// operator new and delete over the boot services' pool. The pool aligns to 8 bytes and C++ promises 16, so each
// block keeps the pool's own address in the word before the one handed out, and its size, which the pool figures
// count, in the word before that. Plain new is for small fixed
// bookkeeping and stops the image when the pool is exhausted; anything sized by outside data uses the nothrow
// form or base::Buffer and fails with a status.
#include <cstddef>
#include <cstdint>
#include <new>

#include "driver/runtime/start.h"
#include "uefi/firmware.h"
#include "uefi/pool_figures.h"

namespace {

constexpr size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* Allocate(size_t size, size_t alignment) {
  if (alignment < kDefaultAlignment) alignment = kDefaultAlignment;
  if ((alignment & (alignment - 1)) != 0) return nullptr;
  if (size > SIZE_MAX - alignment - 2 * sizeof(void*)) return nullptr;
  void* pool = uefi::PoolAllocate(size + alignment + sizeof(void*));
  if (pool == nullptr) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(pool);
  const uintptr_t block = (start + 2 * sizeof(void*) + alignment - 1) & ~(uintptr_t{alignment} - 1);
  reinterpret_cast<void**>(block)[-1] = pool;
  reinterpret_cast<uintptr_t*>(block)[-2] = size;
  uefi::CountPoolAllocation(size);
  return reinterpret_cast<void*>(block);
}

void Release(void* block) {
  if (block == nullptr) return;
  uefi::CountPoolRelease(static_cast<uintptr_t*>(block)[-2]);
  uefi::PoolFree(static_cast<void**>(block)[-1]);
}

void* AllocateOrStop(size_t size, size_t alignment) {
  void* block = Allocate(size == 0 ? 1 : size, alignment);
  if (block == nullptr) runtime::Fatal("out of memory for bookkeeping");
  return block;
}

}  // namespace

void* operator new(size_t size) { return AllocateOrStop(size, kDefaultAlignment); }
void* operator new[](size_t size) { return AllocateOrStop(size, kDefaultAlignment); }
void* operator new(size_t size, std::align_val_t alignment) {
  return AllocateOrStop(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return AllocateOrStop(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size == 0 ? 1 : size, kDefaultAlignment);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size == 0 ? 1 : size, kDefaultAlignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size == 0 ? 1 : size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size == 0 ? 1 : size, static_cast<size_t>(alignment));
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }

namespace std {
const nothrow_t nothrow{};
}  // namespace std
