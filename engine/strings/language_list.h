// The engine's language list: the languages that setup offers, in the order of PlatformLangCodes. The language
// question shows it, the language variable is cached as an index into it, the engine's strings are filled per
// language from it, and an outside override of the POST services is handed its entries as they lie here.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "engine/strings/hii_strings.h"
#include "protocols/language_entry.h"
#include "uefi/hii.h"

namespace engine {

// The string of the engine's package that holds each language's own name.
inline constexpr uefi::StringId kLanguageNameString = 1;

// Calls visit(part) for each ';'-separated part of a language-code list, in order, skipping empty parts:
// "en-US;;fr-FR;" has two.
template <typename Visit>
void ForEachLanguageCode(std::string_view list, Visit visit) {
  while (!list.empty()) {
    const size_t end = list.find(';');
    if (end != 0) visit(list.substr(0, end));
    if (end == std::string_view::npos) return;
    list.remove_prefix(end + 1);
  }
}

class EngineLanguageList {
 public:
  EngineLanguageList() = default;
  ~EngineLanguageList() { Clear(); }
  EngineLanguageList(const EngineLanguageList&) = delete;
  EngineLanguageList& operator=(const EngineLanguageList&) = delete;

  // Builds the list again: from PlatformLangCodes when it names a language, else from PlatformLang, else "en-US".
  // Each name is the engine's string 1 in that language (or what the strings' language fallback gives), added to
  // the engine's package under an id of its own. When the entries cannot be allocated the list is empty.
  void Build(HiiStrings& strings);
  bool built() const { return built_; }

  size_t count() const { return count_; }
  std::span<const protocols::LanguageEntry> entries() const { return {entries_, count_}; }
  // For the override, which takes the array as it is.
  protocols::LanguageEntry* data() { return entries_; }
  // The ASCII code of an entry; empty past the end.
  std::string_view code(size_t index) const;

  void Clear();

 private:
  base::Status Fill(HiiStrings& strings, std::string_view codes);

  protocols::LanguageEntry* entries_ = nullptr;
  size_t count_ = 0;
  bool built_ = false;
};

}  // namespace engine
