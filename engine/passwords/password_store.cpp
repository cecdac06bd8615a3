// Reading the password slots and matching a typed password against them.
#include "protocols/password_store.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/passwords/passwords.h"
#include "engine/popups/edit_control.h"
#include "engine/support/variable_read.h"

namespace engine {
namespace {

using protocols::kPasswordChars;
using protocols::kPasswordSlotSize;

// The typed text as a zero-filled slot; wiped when it goes.
struct TypedSlot {
  char16_t chars[kPasswordChars] = {};
  ~TypedSlot() {
    volatile char16_t* wipe = chars;
    for (size_t i = 0; i < kPasswordChars; ++i) wipe[i] = 0;
  }
};

bool SlotEquals(const base::Buffer& stored, size_t offset, const TypedSlot& slot) {
  return std::memcmp(stored.data() + offset, slot.chars, kPasswordSlotSize) == 0;
}

}  // namespace

base::Result<base::Buffer> ReadPasswordVariable(Engine& engine) {
  if (engine.has_tables() && engine.tables().variable_count() > var_index::kEngineSettings) {
    if (VariableCache* current = engine.variables().current();
        current != nullptr && current->size() > var_index::kEngineSettings) {
      const base::Buffer& cached = (*current)[var_index::kEngineSettings].data;
      if (cached.size() == protocols::kPasswordStoreSize) return base::Buffer::CopyOf(cached);
    }
    return engine.variables().ReadVariableByIndex(var_index::kEngineSettings);
  }
  VariableData stored = TRY(ReadVariableAlloc(protocols::kPasswordStoreName, protocols::kPasswordStoreGuid));
  return base::Buffer::CopyOf(base::Bytes(stored.bytes.data(), stored.size));
}

uint32_t GetPasswordStatus(Engine& engine) {
  base::Result<base::Buffer> stored = ReadPasswordVariable(engine);
  if (!stored.ok() || stored->size() != protocols::kPasswordStoreSize) return 0;
  const auto set = [&](size_t offset) {
    return std::any_of(stored->data() + offset, stored->data() + offset + kPasswordSlotSize,
                       [](uint8_t b) { return b != 0; });
  };
  uint32_t status = 0;
  if (set(protocols::kUserSlotOffset)) status |= password_set::kUser;
  if (set(protocols::kAdministratorSlotOffset)) status |= password_set::kAdministrator;
  return status;
}

uint64_t DefaultPasswordEncoding(Engine&, uint64_t buffer, uint64_t size) {
  auto* chars = reinterpret_cast<char16_t*>(buffer);  // NOLINT(performance-no-int-to-ptr)
  protocols::EncodePasswordChars(std::span<char16_t>(chars, size / sizeof(char16_t)));
  return 0;
}

base::Result<base::Buffer> EncodePassword(Engine& engine, const char16_t* text, size_t size) {
  if (text == nullptr || text[0] == 0) return base::Buffer();
  base::Buffer copy = TRY(base::Buffer::Allocate(size));
  std::memcpy(copy.data(), text, size);
  engine.hooks().CallWithArgs(engine, Hook::kPasswordEncoding, DefaultPasswordEncoding,
                              reinterpret_cast<uint64_t>(copy.data()), size);
  return copy;
}

AccessLevel MatchPassword(Engine& engine, const char16_t* typed, uint32_t status) {
  base::Result<base::Buffer> stored = ReadPasswordVariable(engine);
  if (!stored.ok() || stored->size() != protocols::kPasswordStoreSize) return AccessLevel::kNoPassword;
  TypedSlot upper;
  for (size_t i = 0; i < kPasswordChars && typed[i] != 0; ++i) upper.chars[i] = protocols::PasswordUpper(typed[i]);
  TypedSlot encoded;
  std::copy_n(upper.chars, kPasswordChars, encoded.chars);
  engine.hooks().CallWithArgs(engine, Hook::kPasswordEncoding, DefaultPasswordEncoding,
                              reinterpret_cast<uint64_t>(encoded.chars), kPasswordSlotSize);
  const auto matches = [&](size_t offset) {
    return SlotEquals(*stored, offset, upper) || SlotEquals(*stored, offset, encoded);
  };
  uint32_t result = 0;
  if (matches(protocols::kAdministratorSlotOffset)) {
    result = password_set::kAdministrator;
  } else if (matches(protocols::kUserSlotOffset)) {
    result = password_set::kUser;
  }
  // A match counts only on a slot that holds a password.
  std::fill_n(stored->data(), stored->size(), uint8_t{0});
  return static_cast<AccessLevel>(result & status);
}

bool IsPasswordControlSet(Engine& engine, const SetupControl& control) {
  if (control.question == 0) return false;
  uint16_t offset = 0;
  std::memcpy(&offset, reinterpret_cast<const uint8_t*>(control.question) + 10,  // NOLINT(performance-no-int-to-ptr)
              sizeof offset);
  if (GetQuestionMaximum(control.question) == 0) return false;
  char16_t first = 0;
  const base::Status read = engine.variables().ReadCachedValue(control.variable_index, offset, sizeof first,
                                                               reinterpret_cast<uint8_t*>(&first), Defaults::kCurrent);
  return read.ok() && first != 0;
}

}  // namespace engine
