#include "engine/strings/engine_string.h"

namespace engine {

uefi::StringId AddEngineString(HiiStrings& strings, std::span<const protocols::LanguageEntry> languages,
                               uefi::HiiHandle handle, const char16_t* text, uefi::StringId id) {
  if (text == nullptr) return kNoStringId;
  bool taken = false;
  for (size_t i = 0; i < languages.size(); ++i) {
    if (id != 0 && strings.SetStringInLanguage(handle, id, languages[i].wide_code, text) != kNoStringId) {
      taken = true;
      continue;
    }
    const uefi::StringId fresh = strings.SetStringInLanguage(handle, 0, languages[i].wide_code, text);
    if (fresh == kNoStringId) continue;
    id = fresh;
    taken = true;
    for (size_t j = 0; j < i; ++j) strings.SetStringInLanguage(handle, id, languages[j].wide_code, text);
  }
  return taken ? id : kNoStringId;
}

}  // namespace engine
