// SetupInterfaceProtocol: the graphical setup's door for other drivers and for the board code of the setup itself.
// Through it a caller reaches the engine's variable buffers, reads and writes setup variables by index, shows a
// message box or a text question, loads the standard defaults and opens the user profile page. Installed once per
// boot, at the first entry into setup, on the driver's image handle; a table of ten members, none taking the
// interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// What member 0 fills: the current values, one {buffer, size} per engine variable index, and the engine's
// variable list (a u32 count, then one u32 offset per variable from the list's start; each record starts with its
// 16-byte GUID and its UTF-16 name).
struct SetupVariableEntry {
  void* buffer;
  uint64_t size;
};
static_assert(sizeof(SetupVariableEntry) == 16);

struct SetupVariableTables {
  SetupVariableEntry* current_values;
  const uint8_t* variable_list;
};
static_assert(sizeof(SetupVariableTables) == 16);

// The part of a message-box template that member 3 reads.
namespace message_record {
inline constexpr size_t kTitleOffset = 2;     // u16 string id
inline constexpr size_t kHandleOffset = 8;    // HII handle of the package holding both strings
inline constexpr size_t kMessageOffset = 16;  // u16 string id
inline constexpr size_t kSize = 24;
}  // namespace message_record

// Member 3's answer when the box could not be shown.
inline constexpr uint8_t kNoAnswer = 255;

// Bits of member 5's word while a string edit box passes '+' or '-' on to its item as Enter.
namespace widget_event {
inline constexpr uint64_t kPlus = 1;
inline constexpr uint64_t kMinus = 2;
}  // namespace widget_event

// The user profile page's serializer, which the caller of member 8 supplies: serializer(mode, size, buffer).
// kSaveProfile hands out the profile image of the current settings (the buffer stays the serializer's until its
// next call; none means nothing can be saved); kLoadProfile takes a profile file read from a drive and answers one
// of the results below.
using ProfileSerializer = int64_t(EFIAPI*)(uint64_t mode, uint64_t* size, void** buffer);
namespace profile {
inline constexpr uint64_t kLoadProfile = 0;
inline constexpr uint64_t kSaveProfile = 1;
inline constexpr int64_t kLoaded = 0;
inline constexpr int64_t kDamaged = -1;
inline constexpr int64_t kOtherPlatform = -2;
inline constexpr int64_t kOtherCpuFamily = -3;
inline constexpr int64_t kOtherControlVersion = -4;
}  // namespace profile

struct SetupInterfaceProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("451175CF-377B-4BBC-B0C3-F592C4920871");

  uefi::EfiStatus(EFIAPI* GetSetupVariableTables)(SetupVariableTables* tables);
  uefi::EfiStatus(EFIAPI* WriteVariableByIndex)(uint32_t index, const void* buffer, uint64_t size);
  // A new pool copy that the caller frees, or null with size 0.
  void*(EFIAPI* ReadVariableByIndex)(uint32_t index, uint64_t* size);
  uint8_t(EFIAPI* ShowMessageByStringIds)(const void* record, uint8_t type);
  // The engine's own buffer: writes go straight into the current values.
  uefi::EfiStatus(EFIAPI* GetVariableBuffer)(const char16_t* name, const uefi::Guid* guid, void** buffer,
                                             uint64_t* size);
  uint64_t(EFIAPI* GetWidgetEventFlags)();
  uefi::EfiStatus(EFIAPI* Nothing)();
  uefi::EfiStatus(EFIAPI* AskTextInput)(void* hii_handle, uint16_t title, uint16_t prompt, char16_t* result,
                                        uint64_t max_length);
  uefi::EfiStatus(EFIAPI* LaunchUserProfile)(ProfileSerializer serializer);
  uefi::EfiStatus(EFIAPI* LoadSetupDefaults)();
};
static_assert(sizeof(SetupInterfaceProtocol) == 80);
static_assert(offsetof(SetupInterfaceProtocol, GetVariableBuffer) == 32);

// Signalled once the protocol is installed, so that drivers waiting for it wake up.
inline constexpr uefi::Guid kSetupInterfaceReady = uefi::MakeGuid("56A12F31-1AE8-47E8-AB28-4AAF6BDAA834");

}  // namespace protocols
