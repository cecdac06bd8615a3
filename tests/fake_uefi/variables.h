// The variable store of the fake runtime services, with the status rules of real firmware, write-protected
// variables, a limited store and injected write failures. Tests seed and read it directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace fake {

class Variables {
 public:
  struct Variable {
    std::u16string name;
    uefi::Guid guid;
    uint32_t attributes;
    std::vector<uint8_t> data;
    bool write_protected = false;
  };

  // Seeding bypasses every rule; it replaces a variable of the same name and GUID.
  void Seed(std::u16string_view name, const uefi::Guid& guid, uint32_t attributes, std::vector<uint8_t> data);
  void Protect(std::u16string_view name, const uefi::Guid& guid);
  void Remove(std::u16string_view name, const uefi::Guid& guid);
  const Variable* Find(std::u16string_view name, const uefi::Guid& guid) const;
  const std::vector<Variable>& all() const { return variables_; }
  // Successful SetVariable calls so far (deletes included).
  uint64_t write_count() const { return writes_; }

  // The next count SetVariable calls fail with status, before any other check.
  void FailNextSets(base::Status status, uint32_t count = 1) {
    fail_status_ = status;
    fail_count_ = count;
  }
  // Every SetVariable of this variable fails with status until cleared with kSuccess.
  void FailSetsOf(std::u16string_view name, const uefi::Guid& guid, base::Status status);

  // Room for names and data together; a write that does not fit fails with EFI_OUT_OF_RESOURCES.
  uint64_t capacity = 64 * 1024;
  uint64_t max_variable_size = 32 * 1024;

  // The services.
  uefi::EfiStatus Get(const char16_t* name, const uefi::Guid* guid, uint32_t* attributes, uint64_t* data_size,
                      void* data);
  uefi::EfiStatus GetNextName(uint64_t* name_size, char16_t* name, uefi::Guid* guid);
  uefi::EfiStatus Set(const char16_t* name, const uefi::Guid* guid, uint32_t attributes, uint64_t data_size,
                      const void* data);
  uefi::EfiStatus QueryInfo(uint32_t attributes, uint64_t* maximum_storage, uint64_t* remaining_storage,
                            uint64_t* maximum_variable_size);

 private:
  Variable* Lookup(std::u16string_view name, const uefi::Guid& guid);
  uint64_t Used() const;

  std::vector<Variable> variables_;
  struct TargetedFailure {
    std::u16string name;
    uefi::Guid guid;
    base::Status status;
  };
  std::vector<TargetedFailure> targeted_;
  base::Status fail_status_;
  uint32_t fail_count_ = 0;
  uint64_t writes_ = 0;
};

inline constexpr uint32_t kVariableHardwareErrorRecord = 0x8;
inline constexpr uint32_t kVariableAuthenticatedWrite = 0x10;
inline constexpr uint32_t kVariableAppendWrite = 0x40;

}  // namespace fake
