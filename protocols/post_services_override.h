// An outside protocol that may take over most POST-services members. The engine hands it its data through the
// set-datum slot before every forwarded call, so that the override always sees the engine's current state.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct PostServicesOverride {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("113FD31A-BE8B-418B-B034-7EAFE5C60C99");

  uefi::EfiStatus(EFIAPI* MessageBox)(const char16_t* title, const char16_t* message, uint8_t type, uint8_t* result);
  uefi::EfiStatus(EFIAPI* ProgressOpen)(uint64_t x, uint64_t y, uint64_t width, uint64_t height, uint64_t steps);
  uefi::EfiStatus(EFIAPI* ProgressStep)();
  void* Slot3;
  uefi::EfiStatus(EFIAPI* InfoBox)(const char16_t* title, const char16_t* message, uint64_t seconds,
                                   uefi::Event* event);
  uefi::EfiStatus(EFIAPI* PopupMenu)(void* hii_handle, uint16_t title_id, uint16_t help_id, void* items, uint16_t count,
                                     uint16_t* selection);
  uefi::EfiStatus(EFIAPI* OptionsBox)(const char16_t* title, const char16_t* message, const char16_t* legend,
                                      uint32_t type, uint8_t style, const uint16_t* buttons, uint16_t button_count,
                                      const void* key_filters, uint16_t key_filter_count, uint8_t* result,
                                      void* key_pressed);
  uefi::EfiStatus(EFIAPI* ProgressBox)(uint8_t action, const char16_t* title, const char16_t* message,
                                       const char16_t* text, uint64_t value, void** handle, uint8_t* result);
  uefi::EfiStatus(EFIAPI* EditBox)(void* hii_handle, uint16_t title_id, void* fields, uint16_t count,
                                   uint8_t(EFIAPI* validate)(uint64_t, uint64_t, const char16_t*));
  void* MaskedLineInput;  // slots 9 to 11 and 15 serve the password prompts, whose callers declare them
  void* PopupBox;
  void* PopupMessage;
  uefi::EfiStatus(EFIAPI* Start)(uefi::Handle image, void* system_table);
  void* Slot13;
  uefi::EfiStatus(EFIAPI* SetDatum)(uint64_t index, uint8_t direction, void* first, void* second);
  void* PasswordPrompt;
};
static_assert(sizeof(PostServicesOverride) == 16 * 8);

// The indexes of the data handed over with SetDatum.
namespace override_datum {
inline constexpr uint64_t kHiiHandle = 0;
inline constexpr uint64_t kLanguages = 3;
inline constexpr uint64_t kScreen = 4;
inline constexpr uint64_t kPostState = 5;
inline constexpr uint64_t kLogoActive = 6;
inline constexpr uint64_t kPostFlags = 7;
inline constexpr uint64_t kBootPlaceholder = 8;
inline constexpr uint64_t kDriverPlaceholder = 9;
inline constexpr uint64_t kLogoTable = 12;
inline constexpr uint64_t kLogoTableKey = 13;
}  // namespace override_datum

}  // namespace protocols
