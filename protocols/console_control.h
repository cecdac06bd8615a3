// Console Control: switches the screen between the text console and the graphics that the driver draws.
// The board supplies it; the driver records it and may find it absent.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

enum class ScreenMode : uint32_t { kText = 0, kGraphics = 1 };

struct ConsoleControl {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("F42F7782-012E-4C12-9956-49F94304F721");

  // graphics_present: a graphics output exists; input_locked: LockStdIn holds the console input. Either out
  // pointer may be null.
  uefi::EfiStatus(EFIAPI* GetMode)(ConsoleControl* self, ScreenMode* mode, uint8_t* graphics_present,
                                   uint8_t* input_locked);
  uefi::EfiStatus(EFIAPI* SetMode)(ConsoleControl* self, ScreenMode mode);
  // Holds the console input until the password is typed.
  uefi::EfiStatus(EFIAPI* LockStdIn)(ConsoleControl* self, const char16_t* password);
};

}  // namespace protocols
