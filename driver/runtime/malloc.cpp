// The C library's allocation functions over the boot services' pool, for the third-party libraries. Each block
// keeps its size and the pool's address in front of it, aligned to 16 bytes like operator new's.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "uefi/firmware.h"
#include "uefi/pool_figures.h"

namespace {

struct Header {
  void* pool;
  size_t size;
};
constexpr size_t kHeaderSpace = 16;
static_assert(sizeof(Header) <= kHeaderSpace);

Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeaderSpace); }

}  // namespace

extern "C" {

void* malloc(size_t size) {
  // The pool aligns to 8 bytes: ask for 8 more so that the block can start on 16.
  if (size > SIZE_MAX - kHeaderSpace - 8) return nullptr;
  void* pool = uefi::PoolAllocate(size + kHeaderSpace + 8);
  if (pool == nullptr) return nullptr;
  const uintptr_t block = (reinterpret_cast<uintptr_t>(pool) + kHeaderSpace + 15) & ~uintptr_t{15};
  Header* header = HeaderOf(reinterpret_cast<void*>(block));
  header->pool = pool;
  header->size = size;
  uefi::CountPoolAllocation(size);
  return reinterpret_cast<void*>(block);
}

void free(void* block) {
  if (block == nullptr) return;
  uefi::CountPoolRelease(HeaderOf(block)->size);
  uefi::PoolFree(HeaderOf(block)->pool);
}

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* block = malloc(count * size);
  if (block != nullptr) memset(block, 0, count * size);
  return block;
}

void* realloc(void* block, size_t size) {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  const size_t old_size = HeaderOf(block)->size;
  if (size <= old_size) return block;
  void* grown = malloc(size);
  if (grown == nullptr) return nullptr;
  memcpy(grown, block, old_size);
  free(block);
  return grown;
}

}  // extern "C"
