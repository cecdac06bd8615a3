// Matching RFC 4646 language codes against a language list ("en-US;fr-FR;zh-Hans", as HII gives it).
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace engine {

// Calls visit(entry) for each entry of a ';'-separated list, in order, until it returns true.
template <typename Visit>
void ForEachLanguage(std::string_view list, Visit visit) {
  while (!list.empty()) {
    const size_t end = list.find(';');
    if (visit(list.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    list.remove_prefix(end + 1);
  }
}

// The entry of `supported` for the first wanted language that matches one, tried in order. An entry matches fully
// when the wanted language equals it or is a prefix of it ("fr" and "fr-FR"), which ends the search; it matches in
// part when they agree up to the wanted language's first '-' ("en-GB" and "en-US"), and a later partial match
// replaces an earlier one. Nothing for an empty wanted language.
std::optional<std::string_view> GetBestLanguage(std::string_view supported, std::span<const std::string_view> wanted);
inline std::optional<std::string_view> GetBestLanguage(std::string_view supported,
                                                       std::initializer_list<std::string_view> wanted) {
  return GetBestLanguage(supported, std::span<const std::string_view>(wanted.begin(), wanted.size()));
}

// The first entry of `list` that starts with the whole language, else with the language cut back before its last
// '-', and so on (case-sensitive): "en-US-x" finds "en" in "fr;en".
std::optional<std::string_view> FindLanguageByPrefix(std::string_view list, std::string_view language);

}  // namespace engine
