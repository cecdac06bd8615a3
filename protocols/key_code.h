// KeyCodeProtocol: the board's key input on the console-input handle. It reads key records that begin like the
// UEFI key data; where a board lacks it, Simple Text Input Ex offers the same two services the driver uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// Toggle-state bit of a record that carries only the key state and no key.
inline constexpr uint8_t kKeyRecordStateOnly = 0x40;

struct KeyRecord {
  uint16_t ScanCode;
  char16_t UnicodeChar;
  uint32_t KeyShiftState;  // the UEFI shift-state bits; bit 31 marks them valid
  uint8_t KeyToggleState;
  uint8_t Reserved[11];  // carried along unread; the board leaves them zero
};
static_assert(sizeof(KeyRecord) == 20);
static_assert(offsetof(KeyRecord, KeyToggleState) == 8);

struct KeyCode {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("0ADFB62D-FF74-484C-8944-F85C4BEA87A8");

  uefi::EfiStatus(EFIAPI* Reset)(KeyCode* self, uint8_t extended_verification);
  // EFI_NOT_READY when no key waits.
  uefi::EfiStatus(EFIAPI* ReadKey)(KeyCode* self, KeyRecord* record);
  uefi::Event WaitForKey;  // signalled while a key waits
};
static_assert(offsetof(KeyCode, WaitForKey) == 16);

}  // namespace protocols
