// The console-input lock behind Console Control's LockStdIn. While it is held, every key read from the console input
// (Simple Text Input and Input Ex on the console-in handle) is taken by the lock and reaches no caller, who reads
// EFI_NOT_READY; once the last keys typed spell the password the lock lets go and input flows again. The password is
// kept only while locked, is never logged, and is wiped with the keys typed when the lock goes.
#pragma once

#include <cstddef>

#include "base/result.h"

namespace board {

class InputLock {
 public:
  static constexpr size_t kLongestPassword = 64;  // characters

  // Fails with EFI_INVALID_PARAMETER for a null, empty or overlong password, with EFI_ACCESS_DENIED when already
  // locked (a new password needs the old one) and EFI_NOT_FOUND without a console input.
  static base::Result<void> Lock(const char16_t* password);
  static bool locked();
  // Lets go without the password; for the board's own shutdown.
  static void Release();
};

}  // namespace board
