#include "boards/qemu/post_override.h"

#include <array>
#include <cstring>
#include <string_view>

#include "boards/qemu/debug_log.h"
#include "protocols/password_store.h"
#include "protocols/post_services_override.h"
#include "uefi/firmware.h"

namespace board {
namespace {

using uefi::EfiStatus;

constexpr uint32_t kStoreAttributes = 0x3;  // non-volatile, boot-service access

EfiStatus EFIAPI MessageBox(const char16_t* title, const char16_t*, uint8_t type, uint8_t* result) {
  LogLine("override")
      .Text("MessageBox ")
      .Text(title == nullptr ? u"" : std::u16string_view(title))
      .Text(" type ")
      .Hex(type);
  if (result != nullptr) *result = 0;
  return 0;
}

EfiStatus EFIAPI ProgressOpen(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t steps) {
  LogLine("override").Text("ProgressOpen steps ").Decimal(steps);
  return 0;
}

EfiStatus EFIAPI ProgressStep() {
  LogLine("override").Text("ProgressStep");
  return 0;
}

EfiStatus EFIAPI InfoBox(const char16_t* title, const char16_t*, uint64_t seconds, uefi::Event* event) {
  LogLine("override")
      .Text("InfoBox ")
      .Text(title == nullptr ? u"" : std::u16string_view(title))
      .Text(" seconds ")
      .Decimal(seconds);
  if (event != nullptr) *event = nullptr;
  return 0;
}

EfiStatus EFIAPI PopupMenu(void*, uint16_t, uint16_t, void*, uint16_t count, uint16_t* selection) {
  LogLine("override").Text("PopupMenu items ").Decimal(count);
  if (selection != nullptr) *selection = 0;
  return 0;
}

EfiStatus EFIAPI OptionsBox(const char16_t* title, const char16_t*, const char16_t*, uint32_t, uint8_t style,
                            const uint16_t*, uint16_t count, const void*, uint16_t, uint8_t* result, void*) {
  LogLine("override").Text("OptionsBox style ").Hex(style).Text(" labels ").Decimal(count);
  if (result != nullptr) *result = 0;
  return 0;
}

EfiStatus EFIAPI ProgressBox(uint8_t action, const char16_t*, const char16_t*, const char16_t*, uint64_t value,
                             void** handle, uint8_t*) {
  static uint8_t box;
  LogLine("override").Text("ProgressBox action ").Decimal(action).Text(" value ").Decimal(value);
  if (handle != nullptr) *handle = action == 3 ? nullptr : &box;
  return 0;
}

EfiStatus EFIAPI EditBox(void*, uint16_t, void*, uint16_t count,
                         uint8_t(EFIAPI*)(uint64_t, uint64_t, const char16_t*)) {
  LogLine("override").Text("EditBox fields ").Decimal(count);
  return 0;
}

EfiStatus EFIAPI Start(uefi::Handle, void*) { return 0; }
EfiStatus EFIAPI SetDatum(uint64_t, uint8_t, void*, void*) { return 0; }

protocols::PostServicesOverride override_table = {
    MessageBox, ProgressOpen, ProgressStep, nullptr, InfoBox, PopupMenu, OptionsBox, ProgressBox,
    EditBox,    nullptr,      nullptr,      nullptr, Start,   nullptr,   SetDatum,   nullptr,
};
uefi::Handle override_handle = nullptr;

}  // namespace

base::Result<void> PostOverrideDevice::Install() {
  return base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(
      &override_handle, &protocols::PostServicesOverride::kGuid, uefi::InterfaceType::kNative, &override_table)));
}

void PostOverrideDevice::Uninstall() {
  if (override_handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(override_handle, &protocols::PostServicesOverride::kGuid, &override_table);
  override_handle = nullptr;
}

base::Result<void> StorePasswordSwitch(std::u16string_view value) {
  const size_t colon = value.find(u':');
  if (colon == std::u16string_view::npos) return base::kInvalidParameter;
  const std::u16string_view who = value.substr(0, colon);
  const std::u16string_view text = value.substr(colon + 1);
  size_t offset = 0;
  if (who == u"user") {
    offset = protocols::kUserSlotOffset;
  } else if (who == u"admin") {
    offset = protocols::kAdministratorSlotOffset;
  } else {
    return base::kInvalidParameter;
  }
  if (text.empty() || text.size() > protocols::kPasswordChars) return base::kInvalidParameter;

  std::array<uint8_t, protocols::kPasswordStoreSize> store{};
  uint64_t size = store.size();
  uint32_t attributes = 0;
  const EfiStatus read = uefi::Runtime().GetVariable(protocols::kPasswordStoreName, &protocols::kPasswordStoreGuid,
                                                     &attributes, &size, store.data());
  if (read != 0 || size != store.size()) store.fill(0);
  std::array<char16_t, protocols::kPasswordChars> slot{};
  std::copy(text.begin(), text.end(), slot.begin());
  protocols::EncodePasswordChars(slot);
  std::memcpy(store.data() + offset, slot.data(), protocols::kPasswordSlotSize);
  slot.fill(0);
  const EfiStatus written = uefi::Runtime().SetVariable(protocols::kPasswordStoreName, &protocols::kPasswordStoreGuid,
                                                        kStoreAttributes, store.size(), store.data());
  store.fill(0);
  return base::Check(uefi::ToStatus(written));
}

}  // namespace board
