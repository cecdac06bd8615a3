// HII String over the string packages of the HII Database, with the status rules of real firmware:
// EFI_INVALID_LANGUAGE for a language the list lacks, EFI_BUFFER_TOO_SMALL with the size needed, new strings
// reserving their id in every language of the list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "uefi/hii.h"

namespace fake {

class Firmware;

class HiiStrings {
 public:
  explicit HiiStrings(Firmware& firmware);
  HiiStrings(const HiiStrings&) = delete;
  HiiStrings& operator=(const HiiStrings&) = delete;

  uefi::HiiString* protocol() { return &port_.protocol; }
  // The text of an id in a language, or null; for tests.
  const std::u16string* Lookup(uefi::HiiHandle handle, std::string_view language, uefi::StringId id);

  // The services.
  uefi::EfiStatus NewString(uefi::HiiHandle handle, uefi::StringId* id, const char* language,
                            const char16_t* language_name, const char16_t* string);
  uefi::EfiStatus GetString(const char* language, uefi::HiiHandle handle, uefi::StringId id, char16_t* string,
                            uint64_t* size, uefi::FontInfo** font_info);
  uefi::EfiStatus SetString(uefi::HiiHandle handle, uefi::StringId id, const char* language, const char16_t* string);
  uefi::EfiStatus GetLanguages(uefi::HiiHandle handle, char* languages, uint64_t* size);
  uefi::EfiStatus GetSecondaryLanguages(uefi::HiiHandle handle, const char* primary, char* secondary, uint64_t* size);

  struct Port {
    uefi::HiiString protocol;
    HiiStrings* owner;
  };

 private:
  Firmware& firmware_;
  Port port_;
};

// RFC 4646 tags compare without regard to case.
bool SameLanguage(std::string_view a, std::string_view b);

}  // namespace fake
