/*
 * Holds the variables in one vector, whose order is also the order of enumeration. An entry with
 * no attributes and no data is a placeholder: reads and enumeration skip it, yet it can carry
 * write protection for a name that doesn't exist. A write passes the injected failures, the
 * argument checks and the protection check, then becomes a delete, an append or a replacement, the
 * last two subject to the size limits. Seeding, protecting and removing change the vector directly
 * and don't count as writes.
 */
#include "tests/fake_uefi/variables.h"

#include <algorithm>
#include <cstring>

#include "base/ucs2.h"
#include "uefi/system_table.h"

namespace fake {
namespace {
using base::kInvalidParameter;

// The bits stored with a variable and compared on later writes; the append bit only steers a
// single call.
constexpr uint32_t kAccessBits = uefi::kVariableNonVolatile | uefi::kVariableBootService | uefi::kVariableRuntime;
constexpr uint32_t kKnownBits = kAccessBits | kVariableHardwareErrorRecord | kVariableAuthenticatedWrite |
                                uefi::kVariableTimeBasedAuthenticatedWrite | kVariableAppendWrite;

// Counts the terminator: a name of 4 characters takes 10 bytes.
uint64_t NameBytes(std::u16string_view name) { return (name.size() + 1) * sizeof(char16_t); }
}  // namespace

// The pointer leads into the vector, so adding or removing a variable can invalidate it.
Variables::Variable* Variables::Lookup(std::u16string_view name, const uefi::Guid& guid) {
  for (Variable& variable : variables_) {
    if (variable.guid == guid && variable.name == name) return &variable;
  }
  return nullptr;
}

// The cast is sound because Lookup changes nothing. Placeholders are returned too, unlike in Get.
const Variables::Variable* Variables::Find(std::u16string_view name, const uefi::Guid& guid) const {
  return const_cast<Variables*>(this)->Lookup(name, guid);
}

// An existing entry keeps its place in the order and its write protection.
void Variables::Seed(std::u16string_view name, const uefi::Guid& guid, uint32_t attributes, std::vector<uint8_t> data) {
  if (Variable* existing = Lookup(name, guid)) {
    existing->attributes = attributes;
    existing->data = std::move(data);
    return;
  }
  variables_.push_back(Variable{std::u16string(name), guid, attributes, std::move(data)});
}

void Variables::Protect(std::u16string_view name, const uefi::Guid& guid) {
  if (Variable* existing = Lookup(name, guid)) {
    existing->write_protected = true;
  } else {
    // A protected name that does not exist yet cannot be created either.
    variables_.push_back(Variable{std::u16string(name), guid, 0, {}, true});
  }
}

void Variables::Remove(std::u16string_view name, const uefi::Guid& guid) {
  variables_.erase(std::remove_if(variables_.begin(), variables_.end(),
                                  [&](const Variable& v) { return v.guid == guid && v.name == name; }),
                   variables_.end());
}

void Variables::FailSetsOf(std::u16string_view name, const uefi::Guid& guid, base::Status status) {
  // Dropping the old entry first leaves at most one per variable, and makes a success status
  // simply clear it.
  targeted_.erase(std::remove_if(targeted_.begin(), targeted_.end(),
                                 [&](const TargetedFailure& f) { return f.guid == guid && f.name == name; }),
                  targeted_.end());
  if (!status.ok()) targeted_.push_back({std::u16string(name), guid, status});
}

uint64_t Variables::Used() const {
  uint64_t used = 0;
  for (const Variable& variable : variables_) used += NameBytes(variable.name) + variable.data.size();
  return used;
}

uefi::EfiStatus Variables::Get(const char16_t* name, const uefi::Guid* guid, uint32_t* attributes, uint64_t* data_size,
                               void* data) {
  if (name == nullptr || guid == nullptr || data_size == nullptr) return kInvalidParameter.raw();
  const Variable* variable = Find(base::Ucs2Of(name), *guid);
  // A protected placeholder exists only to refuse writes.
  if (variable == nullptr || (variable->attributes == 0 && variable->data.empty())) return base::kNotFound.raw();
  if (attributes != nullptr) *attributes = variable->attributes;
  // Attributes are already filled in by now, and data may still be null: a caller can pass size 0
  // to learn the size needed.
  if (*data_size < variable->data.size()) {
    *data_size = variable->data.size();
    return base::kBufferTooSmall.raw();
  }
  if (data == nullptr) return kInvalidParameter.raw();
  if (!variable->data.empty()) std::memcpy(data, variable->data.data(), variable->data.size());
  *data_size = variable->data.size();
  return 0;
}

uefi::EfiStatus Variables::GetNextName(uint64_t* name_size, char16_t* name, uefi::Guid* guid) {
  if (name_size == nullptr || name == nullptr || guid == nullptr) return kInvalidParameter.raw();
  // The name passed in must be terminated within the buffer that it says it has.
  const uint64_t units = *name_size / sizeof(char16_t);
  uint64_t length = 0;
  while (length < units && name[length] != 0) ++length;
  // No terminator was found: a size of 6 bytes gives 3 units, and one of them must be zero. A size
  // of 0 or 1 fails here as well.
  if (length == units) return kInvalidParameter.raw();

  std::vector<const Variable*> visible;
  for (const Variable& variable : variables_) {
    if (variable.attributes != 0 || !variable.data.empty()) visible.push_back(&variable);
  }
  size_t next = 0;
  // An empty name starts the walk at the first visible variable; otherwise the name and GUID must
  // match a visible one, so deleting the current variable between calls ends the walk with an
  // error.
  if (length != 0) {
    const std::u16string_view current(name, length);
    auto at = std::find_if(visible.begin(), visible.end(),
                           [&](const Variable* v) { return v->guid == *guid && v->name == current; });
    if (at == visible.end()) return kInvalidParameter.raw();
    next = static_cast<size_t>(at - visible.begin()) + 1;
  }
  if (next >= visible.size()) return base::kNotFound.raw();
  const Variable& found = *visible[next];
  const uint64_t needed = NameBytes(found.name);
  // Name and GUID stay untouched, so the caller can retry from the same position with a larger
  // buffer.
  if (*name_size < needed) {
    *name_size = needed;
    return base::kBufferTooSmall.raw();
  }
  std::memcpy(name, found.name.c_str(), needed);
  *name_size = needed;
  *guid = found.guid;
  return 0;
}

uefi::EfiStatus Variables::Set(const char16_t* name, const uefi::Guid* guid, uint32_t attributes, uint64_t data_size,
                               const void* data) {
  if (fail_count_ != 0) {
    --fail_count_;
    return fail_status_.raw();
  }
  if (name == nullptr || name[0] == 0 || guid == nullptr) return kInvalidParameter.raw();
  if (data_size != 0 && data == nullptr) return kInvalidParameter.raw();
  if ((attributes & ~kKnownBits) != 0) return kInvalidParameter.raw();
  if ((attributes & uefi::kVariableRuntime) && !(attributes & uefi::kVariableBootService)) {
    return kInvalidParameter.raw();
  }
  // This store verifies no signatures, so no authenticated write can pass.
  if (attributes & (kVariableAuthenticatedWrite | uefi::kVariableTimeBasedAuthenticatedWrite)) {
    return base::kSecurityViolation.raw();
  }
  const std::u16string_view key = base::Ucs2Of(name);
  // Comes after the argument checks, so a malformed call gets its own status and not the injected
  // one.
  for (const TargetedFailure& failure : targeted_) {
    if (failure.guid == *guid && failure.name == key) return failure.status.raw();
  }
  Variable* existing = Lookup(key, *guid);
  // Must precede the next line, which treats a placeholder as absent; otherwise a protected name
  // could be created.
  if (existing != nullptr && existing->write_protected) return base::kWriteProtected.raw();
  if (existing != nullptr && existing->attributes == 0 && existing->data.empty()) existing = nullptr;

  const bool append = (attributes & kVariableAppendWrite) != 0;
  const uint32_t access = attributes & kAccessBits;
  // Without boot-service or runtime access a variable cannot exist: such a write deletes it.
  const bool reachable = (attributes & (uefi::kVariableBootService | uefi::kVariableRuntime)) != 0;
  if (!append && (data_size == 0 || !reachable)) {
    if (existing == nullptr) return base::kNotFound.raw();
    // A delete may give no access bits or exactly the stored ones; a partial set is refused.
    if (access != 0 && access != existing->attributes) return kInvalidParameter.raw();
    Remove(key, *guid);
    ++writes_;
    return 0;
  }
  // Only an append gets here without access, as other such writes were handled as deletes.
  if (!reachable) return kInvalidParameter.raw();
  if (existing != nullptr && existing->attributes != access) return kInvalidParameter.raw();
  // An empty append succeeds without creating a variable or raising the write count.
  if (append && data_size == 0) return 0;

  // The replaced entry's room counts as free. With 65000 of 65536 bytes used, growing a variable
  // with a 10-byte name from 1000 to 1500 bytes gives 65000 - 1010 + 1510 = 65500, which fits.
  const uint64_t old_size = existing == nullptr ? 0 : NameBytes(key) + existing->data.size();
  // The limit applies to the whole result: appending 3000 bytes to 30000 exceeds the default
  // 32768.
  const uint64_t new_data = (append && existing != nullptr ? existing->data.size() : 0) + data_size;
  if (new_data > max_variable_size || Used() - old_size + NameBytes(key) + new_data > capacity) {
    return base::kOutOfResources.raw();
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (existing == nullptr) {
    variables_.push_back(Variable{std::u16string(key), *guid, access, std::vector<uint8_t>(bytes, bytes + data_size)});
  } else if (append) {
    existing->data.insert(existing->data.end(), bytes, bytes + data_size);
  } else {
    existing->data.assign(bytes, bytes + data_size);
  }
  ++writes_;
  return 0;
}

// The figures are the same for any accepted attributes. Seeding ignores the capacity, so the used
// size is capped before subtracting to keep the remainder from wrapping below zero.
uefi::EfiStatus Variables::QueryInfo(uint32_t attributes, uint64_t* maximum_storage, uint64_t* remaining_storage,
                                     uint64_t* maximum_variable_size) {
  if (maximum_storage == nullptr || remaining_storage == nullptr || maximum_variable_size == nullptr ||
      (attributes & kAccessBits) == 0) {
    return kInvalidParameter.raw();
  }
  *maximum_storage = capacity;
  *remaining_storage = capacity - std::min(capacity, Used());
  *maximum_variable_size = max_variable_size;
  return 0;
}

}  // namespace fake
