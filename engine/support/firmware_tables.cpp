#include "engine/support/firmware_tables.h"

#include <cstring>
#include <limits>

#include "uefi/firmware.h"

namespace engine {
namespace {

// Walks from the block at `offset`, never reading past `limit`.
base::Result<size_t> NextCapsule(const uint8_t* list, size_t limit, size_t offset) {
  size_t at = offset;
  for (;;) {
    if (limit - at < sizeof(uefi::HobHeader)) return base::kNotFound;
    uefi::HobHeader header;
    std::memcpy(&header, list + at, sizeof header);
    if (header.HobType == uefi::hob_type::kEndOfList) return base::kNotFound;
    if (at != offset && header.HobType == uefi::hob_type::kUefiCapsule) return at;
    if (header.HobLength < sizeof(uefi::HobHeader) || header.HobLength > limit - at) return base::kNotFound;
    at += header.HobLength;
  }
}

}  // namespace

void* FindConfigTable(const uefi::Guid& guid) {
  const uefi::SystemTable* system = uefi::Fw().system;
  if (system == nullptr || system->ConfigurationTable == nullptr) return nullptr;
  for (uint64_t i = 0; i < system->NumberOfTableEntries; ++i) {
    if (system->ConfigurationTable[i].VendorGuid == guid) return system->ConfigurationTable[i].VendorTable;
  }
  return nullptr;
}

base::Status FindNextCapsuleHob(const uefi::HobHeader** hob) {
  if (hob == nullptr || *hob == nullptr) return base::kInvalidParameter;
  auto next = NextCapsule(reinterpret_cast<const uint8_t*>(*hob), std::numeric_limits<size_t>::max(), 0);
  if (!next) return next.status();
  *hob = reinterpret_cast<const uefi::HobHeader*>(reinterpret_cast<const uint8_t*>(*hob) + *next);
  return base::kSuccess;
}

base::Result<size_t> FindNextCapsuleHob(base::Bytes list, size_t offset) {
  if (list.data() == nullptr || offset > list.size()) return base::kInvalidParameter;
  return NextCapsule(list.data(), list.size(), offset);
}

}  // namespace engine
