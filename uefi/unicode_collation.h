// Unicode Collation: case-insensitive comparison and matching, and the FAT 8.3 character set. The second version
// differs only in its GUID and in naming its languages in RFC 4646 form.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct UnicodeCollation {
  static constexpr Guid kGuid = MakeGuid("1D85CD7F-F43D-11D2-9A0C-0090273FC14D");

  int64_t(EFIAPI* StriColl)(UnicodeCollation* self, const char16_t* first, const char16_t* second);
  uint8_t(EFIAPI* MetaiMatch)(UnicodeCollation* self, const char16_t* string, const char16_t* pattern);
  void(EFIAPI* StrLwr)(UnicodeCollation* self, char16_t* string);
  void(EFIAPI* StrUpr)(UnicodeCollation* self, char16_t* string);
  void(EFIAPI* FatToStr)(UnicodeCollation* self, uint64_t fat_size, const char* fat, char16_t* string);
  uint8_t(EFIAPI* StrToFat)(UnicodeCollation* self, const char16_t* string, uint64_t fat_size, char* fat);
  const char* SupportedLanguages;
};

struct UnicodeCollation2 : UnicodeCollation {
  static constexpr Guid kGuid = MakeGuid("A4C751FC-23AE-4C3E-92E9-4964CF63F349");
};
static_assert(sizeof(UnicodeCollation2) == 56);

}  // namespace uefi
