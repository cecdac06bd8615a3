#include "boards/qemu/input_lock.h"

#include "uefi/firmware.h"
#include "uefi/system_table.h"
#include "uefi/text_console.h"

namespace board {
namespace {

struct Lock {
  bool held = false;
  char16_t password[InputLock::kLongestPassword] = {};
  size_t length = 0;
  char16_t typed[InputLock::kLongestPassword] = {};  // the last keys typed, the newest at the end
  uefi::SimpleTextInput* input = nullptr;
  decltype(uefi::SimpleTextInput::ReadKeyStroke) platform_read = nullptr;
  uefi::SimpleTextInputEx* input_ex = nullptr;
  decltype(uefi::SimpleTextInputEx::ReadKeyStrokeEx) platform_read_ex = nullptr;
};

Lock lock;

void Wipe(char16_t* text, size_t count) {
  volatile char16_t* characters = text;
  for (size_t i = 0; i < count; ++i) characters[i] = 0;
}

// Compares every character, so the time taken says nothing about how much of the password was right.
bool TypedMatches() {
  char16_t difference = 0;
  const size_t start = InputLock::kLongestPassword - lock.length;
  for (size_t i = 0; i < lock.length; ++i) difference |= lock.typed[start + i] ^ lock.password[i];
  return difference == 0;
}

void Unlock() {
  if (lock.input != nullptr) lock.input->ReadKeyStroke = lock.platform_read;
  if (lock.input_ex != nullptr) lock.input_ex->ReadKeyStrokeEx = lock.platform_read_ex;
  Wipe(lock.password, InputLock::kLongestPassword);
  Wipe(lock.typed, InputLock::kLongestPassword);
  lock = Lock{};
}

// Takes one key away from the caller; a character goes into the typed keys.
void Take(char16_t character) {
  if (character == u'\0') return;
  for (size_t i = 1; i < InputLock::kLongestPassword; ++i) lock.typed[i - 1] = lock.typed[i];
  lock.typed[InputLock::kLongestPassword - 1] = character;
  if (TypedMatches()) Unlock();
}

// Both readers take every key waiting while the lock holds; once the password lets it go, the keys typed after it
// are the caller's.
uefi::EfiStatus EFIAPI ReadKeyStroke(uefi::SimpleTextInput* self, uefi::InputKey* key) {
  const auto platform_read = lock.held ? lock.platform_read : self->ReadKeyStroke;
  while (lock.held) {
    uefi::InputKey taken = {};
    const uefi::EfiStatus status = platform_read(self, &taken);
    if (status != 0) return status;
    Take(taken.UnicodeChar);
  }
  return platform_read(self, key);
}

uefi::EfiStatus EFIAPI ReadKeyStrokeEx(uefi::SimpleTextInputEx* self, uefi::KeyData* key) {
  const auto platform_read = lock.held ? lock.platform_read_ex : self->ReadKeyStrokeEx;
  while (lock.held) {
    uefi::KeyData taken = {};
    const uefi::EfiStatus status = platform_read(self, &taken);
    if (status != 0) return status;
    Take(taken.Key.UnicodeChar);
  }
  return platform_read(self, key);
}

}  // namespace

base::Result<void> InputLock::Lock(const char16_t* password) {
  if (password == nullptr || password[0] == u'\0') return base::kInvalidParameter;
  size_t length = 0;
  while (length <= kLongestPassword && password[length] != u'\0') ++length;
  if (length > kLongestPassword) return base::kInvalidParameter;
  if (lock.held) return base::kAccessDenied;
  const uefi::SystemTable& system = *uefi::Fw().system;
  if (system.ConIn == nullptr) return base::kNotFound;

  lock.held = true;
  for (size_t i = 0; i < length; ++i) lock.password[i] = password[i];
  lock.length = length;
  lock.input = system.ConIn;
  lock.platform_read = system.ConIn->ReadKeyStroke;
  system.ConIn->ReadKeyStroke = ReadKeyStroke;
  if (auto input_ex = uefi::HandleProtocol<uefi::SimpleTextInputEx>(system.ConsoleInHandle)) {
    lock.input_ex = *input_ex;
    lock.platform_read_ex = lock.input_ex->ReadKeyStrokeEx;
    lock.input_ex->ReadKeyStrokeEx = ReadKeyStrokeEx;
  }
  return {};
}

bool InputLock::locked() { return lock.held; }

void InputLock::Release() {
  if (lock.held) Unlock();
}

}  // namespace board
