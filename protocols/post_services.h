// The driver's POST services: member 0 runs the boot phase; the others show POST messages, message boxes,
// progress bars, pop-up menus and edit boxes, and report the start-up state to other drivers. The table is
// writable: the graphical setup replaces some members while it runs.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct PostServicesProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF");

  uefi::EfiStatus(EFIAPI* MainStart)();
  uefi::EfiStatus(EFIAPI* ShowLine)(const char16_t* text);
  uefi::EfiStatus(EFIAPI* ShowLineEx)(const char16_t* text, uint64_t mode);
  uefi::EfiStatus(EFIAPI* DrawTextImage)(const char16_t* text, uint64_t x, uint64_t y, uint32_t alignment,
                                         uint32_t foreground, uint32_t background);
  uefi::EfiStatus(EFIAPI* MessageBox)(const char16_t* title, const char16_t* message, uint8_t type, uint8_t* result);
  uefi::EfiStatus(EFIAPI* ShowTextScreen)();
  uefi::EfiStatus(EFIAPI* SetCursor)(uint64_t column, uint64_t row);
  uefi::EfiStatus(EFIAPI* GetCursor)(uint64_t* column, uint64_t* row);
  uefi::EfiStatus(EFIAPI* ProgressOpen)(uint64_t x, uint64_t y, uint64_t width, uint64_t height, uint64_t steps);
  uefi::EfiStatus(EFIAPI* ProgressStep)();
  uint32_t(EFIAPI* GetState)();
  uefi::EfiStatus(EFIAPI* InfoBox)(const char16_t* title, const char16_t* message, uint64_t seconds,
                                   uefi::Event* event);
  uefi::EfiStatus(EFIAPI* SetLineAttribute)(uint8_t attribute);
  uefi::EfiStatus(EFIAPI* PopupMenu)(void* hii_handle, uint16_t title_id, uint16_t help_id, void* items, uint16_t count,
                                     uint16_t* selection);
  uefi::EfiStatus(EFIAPI* OptionsBox)(const char16_t* title, const char16_t* message, const char16_t* legend,
                                      uint32_t type, uint8_t style, const uint16_t* buttons, uint16_t button_count,
                                      const void* key_filters, uint16_t key_filter_count, uint8_t* result,
                                      void* key_pressed);
  uefi::EfiStatus(EFIAPI* ProgressBox)(uint8_t action, const char16_t* title, const char16_t* message,
                                       const char16_t* text, uint64_t value, void** handle, uint8_t* result);
  uefi::EfiStatus(EFIAPI* GetLineAttribute)(uint8_t* attribute);
  uefi::EfiStatus(EFIAPI* EditBox)(void* hii_handle, uint16_t title_id, void* fields, uint16_t count,
                                   uint8_t(EFIAPI* validate)(uint64_t, uint64_t, const char16_t*));
};
static_assert(sizeof(PostServicesProtocol) == 18 * 8);

// The boot logo is no longer shown: clears the displayed flag of the boot-logo ACPI table.
struct LogoStatusProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("73905351-EB4D-4637-A83B-D1BF6C1C48EB");

  uefi::EfiStatus(EFIAPI* OnLogoRemoved)();
};

}  // namespace protocols
