/*
 * Serves the HII String protocol from the string packages in the HII Database. A call enters
 * through a static function in the protocol table, which recovers the owning object from the
 * protocol pointer and forwards the arguments. The methods look up the package list by handle on
 * each call, pick a package by language and work on its map from id to text, so no string state is
 * kept here. Writes set the changed flag of the packages they touch.
 */
#include "tests/fake_uefi/hii_string.h"

#include <algorithm>
#include <cstring>

#include "base/status.h"
#include "base/ucs2.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;
using base::kNotFound;

// The cast relies on protocol being the first member of Port, so that both share one address; a
// field placed in front of it would break the calls. The pointer must come from protocol().
HiiStrings& Of(const uefi::HiiString* self) { return *reinterpret_cast<const HiiStrings::Port*>(self)->owner; }

EFIAPI uefi::EfiStatus StrNew(const uefi::HiiString* self, uefi::HiiHandle handle, uefi::StringId* id,
                              const char* language, const char16_t* language_name, const char16_t* string,
                              const uefi::FontInfo*) {
  return Of(self).NewString(handle, id, language, language_name, string);
}
EFIAPI uefi::EfiStatus StrGet(const uefi::HiiString* self, const char* language, uefi::HiiHandle handle,
                              uefi::StringId id, char16_t* string, uint64_t* size, uefi::FontInfo** font_info) {
  return Of(self).GetString(language, handle, id, string, size, font_info);
}
EFIAPI uefi::EfiStatus StrSet(const uefi::HiiString* self, uefi::HiiHandle handle, uefi::StringId id,
                              const char* language, const char16_t* string, const uefi::FontInfo*) {
  return Of(self).SetString(handle, id, language, string);
}
EFIAPI uefi::EfiStatus StrLanguages(const uefi::HiiString* self, uefi::HiiHandle handle, char* languages,
                                    uint64_t* size) {
  return Of(self).GetLanguages(handle, languages, size);
}
EFIAPI uefi::EfiStatus StrSecondary(const uefi::HiiString* self, uefi::HiiHandle handle, const char* primary,
                                    char* secondary, uint64_t* size) {
  return Of(self).GetSecondaryLanguages(handle, primary, secondary, size);
}

// Packages of other kinds have no strings and are passed over. Of two packages in the same
// language the first wins.
HiiDatabase::Package* PackageOf(HiiDatabase::PackageList& list, std::string_view language) {
  for (HiiDatabase::Package& package : list.packages) {
    if (package.strings && SameLanguage(package.strings->language, language)) return &package;
  }
  return nullptr;
}
}  // namespace

// Folds ASCII letters only and compares whole tags: en-US equals EN-us, but en does not match
// en-US.
bool SameLanguage(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

HiiStrings::HiiStrings(Firmware& firmware) : firmware_(firmware) {
  port_.protocol = {StrNew, StrGet, StrSet, StrLanguages, StrSecondary};
  port_.owner = this;
}

const std::u16string* HiiStrings::Lookup(uefi::HiiHandle handle, std::string_view language, uefi::StringId id) {
  HiiDatabase::PackageList* list = firmware_.hii_database().Find(handle);
  HiiDatabase::Package* package = list == nullptr ? nullptr : PackageOf(*list, language);
  if (package == nullptr) return nullptr;
  auto found = package->strings->strings.find(id);
  return found == package->strings->strings.end() ? nullptr : &found->second;
}

uefi::EfiStatus HiiStrings::GetString(const char* language, uefi::HiiHandle handle, uefi::StringId id, char16_t* string,
                                      uint64_t* size, uefi::FontInfo** font_info) {
  // A null buffer is accepted with a size of 0, which is how a caller asks for the size. Even an
  // empty text needs its terminator, so such a call ends at the size check and never reaches the
  // copy.
  if (language == nullptr || size == nullptr || (*size != 0 && string == nullptr)) return kInvalidParameter.raw();
  HiiDatabase::PackageList* list = firmware_.hii_database().Find(handle);
  if (list == nullptr) return kNotFound.raw();
  HiiDatabase::Package* package = PackageOf(*list, language);
  if (package == nullptr) return base::kInvalidLanguage.raw();
  auto found = package->strings->strings.find(id);
  // An id that NewString reserved for another language lands here until SetString gives it a text
  // in this one.
  if (found == package->strings->strings.end()) return kNotFound.raw();
  // In bytes, terminator included: 2 characters need (2 + 1) * 2 = 6, so a size of 4 fails and
  // comes back as 6.
  const uint64_t needed = (found->second.size() + 1) * sizeof(char16_t);
  if (*size < needed) {
    *size = needed;
    return base::kBufferTooSmall.raw();
  }
  std::memcpy(string, found->second.c_str(), needed);
  *size = needed;
  // The packages carry no font blocks that the fake keeps, so no string has font information of its own.
  if (font_info != nullptr) *font_info = nullptr;
  return 0;
}

uefi::EfiStatus HiiStrings::SetString(uefi::HiiHandle handle, uefi::StringId id, const char* language,
                                      const char16_t* string) {
  HiiDatabase::PackageList* list = firmware_.hii_database().Find(handle);
  if (list == nullptr) return kNotFound.raw();
  if (language == nullptr || string == nullptr) return kInvalidParameter.raw();
  HiiDatabase::Package* package = PackageOf(*list, language);
  // An id up to last_id may be set even if it has no text yet: with last_id 5, id 5 is accepted
  // and id 6 refused. A missing language gives kNotFound here, where GetString gives
  // kInvalidLanguage.
  if (package == nullptr || id == 0 || id > package->strings->last_id) return kNotFound.raw();
  package->strings->strings[id] = std::u16string(base::Ucs2Of(string));
  package->changed = true;
  return 0;
}

uefi::EfiStatus HiiStrings::NewString(uefi::HiiHandle handle, uefi::StringId* id, const char* language,
                                      const char16_t* language_name, const char16_t* string) {
  if (id == nullptr || language == nullptr || string == nullptr) return kInvalidParameter.raw();
  HiiDatabase::PackageList* list = firmware_.hii_database().Find(handle);
  if (list == nullptr) return kNotFound.raw();
  // The packages of a list may have reached different ids, so the new one follows the highest:
  // with 7 in one language and 4 in another, both move on to 8.
  uint32_t last = 0;
  for (const HiiDatabase::Package& package : list->packages) {
    if (package.strings) last = std::max<uint32_t>(last, package.strings->last_id);
  }
  // Ids are 16 bits wide, so 0xFFFF is the last. The checks all come before the first change, so a
  // refused call leaves the list as it was.
  if (last >= 0xFFFF) return base::kOutOfResources.raw();
  const auto new_id = static_cast<uefi::StringId>(last + 1);
  if (PackageOf(*list, language) == nullptr) {
    // A language that the list lacks gets a string package of its own.
    StringPackage created;
    created.language = language;
    created.window.assign(16, 0);
    // Goes in with last_id still 0; the loop below gives it the new id and the text. The bytes
    // made here are just a header and an end block, for the language fr 46 + 3 + 1 = 50.
    HiiDatabase::Package package{uefi::hii_package::kStrings, {}, std::move(created), true};
    package.bytes = SerializeStringPackage(*package.strings);
    list->packages.push_back(std::move(package));
  }
  // The id is taken in every language; only the named one has a text for it.
  for (HiiDatabase::Package& package : list->packages) {
    if (!package.strings) continue;
    package.strings->last_id = new_id;
    if (SameLanguage(package.strings->language, language)) {
      package.strings->strings[new_id] = std::u16string(base::Ucs2Of(string));
    }
    package.changed = true;
  }
  *id = new_id;
  return 0;
}

uefi::EfiStatus HiiStrings::GetLanguages(uefi::HiiHandle handle, char* languages, uint64_t* size) {
  if (size == nullptr || (*size != 0 && languages == nullptr)) return kInvalidParameter.raw();
  HiiDatabase::PackageList* list = firmware_.hii_database().Find(handle);
  if (list == nullptr) return kNotFound.raw();
  std::string joined;
  // Languages that differ only in case are listed once, in the spelling met first: en-US, fr,
  // EN-us gives en-US;fr, which needs 8 + 1 = 9 bytes.
  std::vector<std::string> seen;
  for (const HiiDatabase::Package& package : list->packages) {
    if (!package.strings) continue;
    const std::string& language = package.strings->language;
    if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameLanguage(s, language); })) {
      continue;
    }
    seen.push_back(language);
    if (!joined.empty()) joined.push_back(';');
    joined += language;
  }
  const uint64_t needed = joined.size() + 1;
  if (*size < needed) {
    *size = needed;
    return base::kBufferTooSmall.raw();
  }
  std::memcpy(languages, joined.c_str(), needed);
  *size = needed;
  return 0;
}

uefi::EfiStatus HiiStrings::GetSecondaryLanguages(uefi::HiiHandle handle, const char* primary, char* secondary,
                                                  uint64_t* size) {
  if (primary == nullptr || size == nullptr || (*size != 0 && secondary == nullptr)) return kInvalidParameter.raw();
  HiiDatabase::PackageList* list = firmware_.hii_database().Find(handle);
  if (list == nullptr) return kNotFound.raw();
  // Tells a language the list lacks from one without secondary languages; neither answer touches
  // the buffer or the size.
  if (PackageOf(*list, primary) == nullptr) return base::kInvalidLanguage.raw();
  return kNotFound.raw();  // no package of the fake names secondary languages
}

}  // namespace fake
