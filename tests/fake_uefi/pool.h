// Pool and page memory of the fake boot services. Every block handed out is remembered, so that a test can see
// what the code under test failed to give back, and allocations can be made to fail on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "uefi/system_table.h"
#include "uefi/types.h"

namespace fake {

class Firmware;

class Pool {
 public:
  struct Allocation {
    void* address;
    size_t size;
    uint64_t serial;  // 1 for the first allocation of the firmware's life
    bool pages;
  };

  explicit Pool(Firmware& firmware) : firmware_(firmware) {}
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The nth allocation from now fails with EFI_OUT_OF_RESOURCES (1: the next one); failures of the firmware's own
  // allocations for callers (handle buffers, images, sections) count too.
  void FailNth(uint64_t n) { fail_at_ = serial_ + n; }
  // Every allocation from now on fails, until StopFailing().
  void FailAll() { fail_all_ = true; }
  void StopFailing() {
    fail_all_ = false;
    fail_at_ = 0;
  }

  std::vector<Allocation> Live() const;
  size_t live_count() const { return blocks_.size(); }
  uint64_t allocation_count() const { return serial_; }
  bool Owns(const void* address) const { return blocks_.count(const_cast<void*>(address)) != 0; }
  // The size of a live pool block; 0 for anything else.
  size_t SizeOf(const void* address) const;

  // The services.
  uefi::EfiStatus AllocatePool(uefi::MemoryType type, uint64_t size, void** buffer);
  uefi::EfiStatus FreePool(void* buffer);
  uefi::EfiStatus AllocatePages(uefi::AllocateType type, uefi::MemoryType memory_type, uint64_t pages,
                                uefi::PhysicalAddress* memory);
  uefi::EfiStatus FreePages(uefi::PhysicalAddress memory, uint64_t pages);

  // A pool block that a service of the firmware hands to its caller, who must free it. Null when the allocation
  // fails (injected or not); the service then reports EFI_OUT_OF_RESOURCES.
  void* AllocateForCaller(size_t size);

 private:
  bool NextFails();

  Firmware& firmware_;
  std::map<void*, Allocation> blocks_;
  uint64_t serial_ = 0;
  uint64_t fail_at_ = 0;
  bool fail_all_ = false;
};

}  // namespace fake
