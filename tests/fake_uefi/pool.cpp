/*
 * Backs the pool and page services with the host heap. Both kinds of allocation draw from one
 * serial counter, which decides injected failures, and are recorded in one map keyed by address,
 * where the pages flag keeps them apart. The free calls consult that map before touching the heap:
 * an unknown address or one of the wrong kind is reported to the firmware as a fault and nothing
 * is released.
 */
#include "tests/fake_uefi/pool.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/status.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
// Fresh pool memory holds garbage on real firmware; a fixed pattern makes code that reads it before writing fail
// the same way every time.
constexpr uint8_t kFreshPattern = 0xAF;
constexpr uint64_t kPageSize = 4096;
constexpr uint64_t kMaxBlock = uint64_t{1} << 32;

// Below the OEM and OS ranges, values 0 to 13 pass except conventional memory; 15 up to 0x6FFFFFFF
// is refused.
bool ValidPoolType(uefi::MemoryType type) {
  const auto raw = static_cast<uint32_t>(type);
  if (raw >= 0x70000000) return true;  // OEM and OS ranges
  return raw < 15 && type != uefi::MemoryType::kConventional && raw != 14 /* persistent */;
}
}  // namespace

Pool::~Pool() {
  for (auto& [address, block] : blocks_) std::free(address);
}

// Copies the records in address order, not allocation order; serial tells which came first.
std::vector<Pool::Allocation> Pool::Live() const {
  std::vector<Allocation> live;
  for (const auto& [address, block] : blocks_) live.push_back(block);
  return live;
}

size_t Pool::SizeOf(const void* address) const {
  auto found = blocks_.find(const_cast<void*>(address));
  return found == blocks_.end() || found->second.pages ? 0 : found->second.size;
}

// Counts first, then compares, so a fail_at_ of 0 matches nothing. With serial_ at 5, FailNth(2)
// sets fail_at_ to 7: the next call succeeds and the one after fails. Failed attempts use up a
// serial too.
bool Pool::NextFails() {
  ++serial_;
  return fail_all_ || serial_ == fail_at_;
}

void* Pool::AllocateForCaller(size_t size) {
  if (NextFails() || size > kMaxBlock) return nullptr;
  // malloc(0) may return null, which would look like exhaustion, so an empty request still gets a
  // unique address.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  std::memset(block, kFreshPattern, size);
  blocks_[block] = Allocation{block, size, serial_, false};
  return block;
}

uefi::EfiStatus Pool::AllocatePool(uefi::MemoryType type, uint64_t size, void** buffer) {
  if (buffer == nullptr || !ValidPoolType(type)) return base::kInvalidParameter.raw();
  *buffer = AllocateForCaller(size);
  return *buffer == nullptr ? base::kOutOfResources.raw() : 0;
}

uefi::EfiStatus Pool::FreePool(void* buffer) {
  if (buffer == nullptr) return base::kInvalidParameter.raw();
  auto found = blocks_.find(buffer);
  if (found == blocks_.end() || found->second.pages) {
    firmware_.Fault("FreePool of an address that is not a live pool block");
    return base::kInvalidParameter.raw();
  }
  std::free(buffer);
  blocks_.erase(found);
  return 0;
}

uefi::EfiStatus Pool::AllocatePages(uefi::AllocateType type, uefi::MemoryType memory_type, uint64_t pages,
                                    uefi::PhysicalAddress* memory) {
  if (memory == nullptr || !ValidPoolType(memory_type)) return base::kInvalidParameter.raw();
  // The fake has no physical memory map: only "any address" can be honoured.
  if (type != uefi::AllocateType::kAnyPages) return base::kNotFound.raw();
  // Bounding the count first keeps the multiplication below from wrapping: 2^52 pages would come
  // out as 0 bytes. A request refused here uses no serial.
  if (pages == 0 || pages > kMaxBlock / kPageSize) return base::kOutOfResources.raw();
  if (NextFails()) return base::kOutOfResources.raw();
  const size_t size = pages * kPageSize;
  void* block = std::aligned_alloc(kPageSize, size);
  if (block == nullptr) return base::kOutOfResources.raw();
  std::memset(block, kFreshPattern, size);
  blocks_[block] = Allocation{block, size, serial_, true};
  *memory = reinterpret_cast<uefi::PhysicalAddress>(block);
  return 0;
}

uefi::EfiStatus Pool::FreePages(uefi::PhysicalAddress memory, uint64_t pages) {
  void* block = reinterpret_cast<void*>(memory);
  auto found = blocks_.find(block);
  if (found == blocks_.end() || !found->second.pages) {
    firmware_.Fault("FreePages of an address that no AllocatePages returned");
    return base::kNotFound.raw();
  }
  // Blocks are freed whole: 3 pages are recorded as 12288 bytes, so a count of 2 (8192) faults and
  // the block stays live.
  if (found->second.size != pages * kPageSize) {
    firmware_.Fault("FreePages with a page count other than the one allocated");
    return base::kInvalidParameter.raw();
  }
  std::free(block);
  blocks_.erase(found);
  return 0;
}

}  // namespace fake
