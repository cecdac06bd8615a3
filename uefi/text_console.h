// Simple Text Input, Simple Text Input Ex and Simple Text Output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct InputKey {
  uint16_t ScanCode;
  char16_t UnicodeChar;
};

// Scan codes of the keys that have no character.
namespace scan {
inline constexpr uint16_t kNull = 0x00;
inline constexpr uint16_t kUp = 0x01;
inline constexpr uint16_t kDown = 0x02;
inline constexpr uint16_t kRight = 0x03;
inline constexpr uint16_t kLeft = 0x04;
inline constexpr uint16_t kHome = 0x05;
inline constexpr uint16_t kEnd = 0x06;
inline constexpr uint16_t kInsert = 0x07;
inline constexpr uint16_t kDelete = 0x08;
inline constexpr uint16_t kPageUp = 0x09;
inline constexpr uint16_t kPageDown = 0x0A;
inline constexpr uint16_t kF1 = 0x0B;
inline constexpr uint16_t kF2 = 0x0C;
inline constexpr uint16_t kF3 = 0x0D;
inline constexpr uint16_t kF4 = 0x0E;
inline constexpr uint16_t kF5 = 0x0F;
inline constexpr uint16_t kF6 = 0x10;
inline constexpr uint16_t kF7 = 0x11;
inline constexpr uint16_t kF8 = 0x12;
inline constexpr uint16_t kF9 = 0x13;
inline constexpr uint16_t kF10 = 0x14;
inline constexpr uint16_t kF11 = 0x15;
inline constexpr uint16_t kF12 = 0x16;
inline constexpr uint16_t kEscape = 0x17;
}  // namespace scan

struct SimpleTextInput {
  static constexpr Guid kGuid = MakeGuid("387477C1-69C7-11D2-8E39-00A0C969723B");

  EfiStatus(EFIAPI* Reset)(SimpleTextInput* self, uint8_t extended_verification);
  EfiStatus(EFIAPI* ReadKeyStroke)(SimpleTextInput* self, InputKey* key);
  Event WaitForKey;
};

// Shift-state bits of KeyState; kShiftStateValid marks the others as meaningful.
inline constexpr uint32_t kShiftStateValid = 0x80000000;
inline constexpr uint32_t kRightShiftPressed = 0x00000001;
inline constexpr uint32_t kLeftShiftPressed = 0x00000002;
inline constexpr uint32_t kRightControlPressed = 0x00000004;
inline constexpr uint32_t kLeftControlPressed = 0x00000008;
inline constexpr uint32_t kRightAltPressed = 0x00000010;
inline constexpr uint32_t kLeftAltPressed = 0x00000020;
inline constexpr uint32_t kRightLogoPressed = 0x00000040;
inline constexpr uint32_t kLeftLogoPressed = 0x00000080;
inline constexpr uint8_t kToggleStateValid = 0x80;
inline constexpr uint8_t kKeyStateExposed = 0x40;

struct KeyState {
  uint32_t KeyShiftState;
  uint8_t KeyToggleState;
};

struct KeyData {
  InputKey Key;
  KeyState KeyState;
};
static_assert(sizeof(KeyData) == 12);

using KeyNotify = EfiStatus(EFIAPI*)(KeyData* key);

struct SimpleTextInputEx {
  static constexpr Guid kGuid = MakeGuid("DD9E7534-7762-4698-8C14-F58517A625AA");

  EfiStatus(EFIAPI* Reset)(SimpleTextInputEx* self, uint8_t extended_verification);
  EfiStatus(EFIAPI* ReadKeyStrokeEx)(SimpleTextInputEx* self, KeyData* key);
  Event WaitForKeyEx;
  EfiStatus(EFIAPI* SetState)(SimpleTextInputEx* self, const uint8_t* toggle_state);
  EfiStatus(EFIAPI* RegisterKeyNotify)(SimpleTextInputEx* self, KeyData* key, KeyNotify notify, void** handle);
  EfiStatus(EFIAPI* UnregisterKeyNotify)(SimpleTextInputEx* self, void* handle);
};

struct SimpleTextOutputMode {
  int32_t MaxMode;
  int32_t Mode;
  int32_t Attribute;
  int32_t CursorColumn;
  int32_t CursorRow;
  uint8_t CursorVisible;
};

struct SimpleTextOutput {
  static constexpr Guid kGuid = MakeGuid("387477C2-69C7-11D2-8E39-00A0C969723B");

  EfiStatus(EFIAPI* Reset)(SimpleTextOutput* self, uint8_t extended_verification);
  EfiStatus(EFIAPI* OutputString)(SimpleTextOutput* self, const char16_t* text);
  EfiStatus(EFIAPI* TestString)(SimpleTextOutput* self, const char16_t* text);
  EfiStatus(EFIAPI* QueryMode)(SimpleTextOutput* self, uint64_t mode, uint64_t* columns, uint64_t* rows);
  EfiStatus(EFIAPI* SetMode)(SimpleTextOutput* self, uint64_t mode);
  EfiStatus(EFIAPI* SetAttribute)(SimpleTextOutput* self, uint64_t attribute);
  EfiStatus(EFIAPI* ClearScreen)(SimpleTextOutput* self);
  EfiStatus(EFIAPI* SetCursorPosition)(SimpleTextOutput* self, uint64_t column, uint64_t row);
  EfiStatus(EFIAPI* EnableCursor)(SimpleTextOutput* self, uint8_t visible);
  SimpleTextOutputMode* Mode;
};
static_assert(offsetof(SimpleTextOutput, Mode) == 72);

// Text attributes: foreground in the low nibble, background in bits 4-6.
namespace text_color {
inline constexpr uint8_t kBlack = 0x0;
inline constexpr uint8_t kBlue = 0x1;
inline constexpr uint8_t kGreen = 0x2;
inline constexpr uint8_t kCyan = 0x3;
inline constexpr uint8_t kRed = 0x4;
inline constexpr uint8_t kMagenta = 0x5;
inline constexpr uint8_t kBrown = 0x6;
inline constexpr uint8_t kLightGray = 0x7;
inline constexpr uint8_t kBright = 0x8;
inline constexpr uint8_t kWhite = 0xF;
}  // namespace text_color

constexpr uint8_t TextAttribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(foreground | (background << 4));
}

}  // namespace uefi
