#include "engine/strings/language_match.h"

namespace engine {
namespace {

enum class Match { kNone, kPartial, kFull };

Match MatchLanguage(std::string_view wanted, std::string_view entry) {
  size_t agreed = 0;
  while (agreed < wanted.size() && agreed < entry.size() && wanted[agreed] == entry[agreed]) ++agreed;
  if (agreed == 0) return Match::kNone;
  if (agreed == wanted.size()) return Match::kFull;
  const size_t dash = wanted.find('-');
  return dash != std::string_view::npos && dash <= agreed ? Match::kPartial : Match::kNone;
}

}  // namespace

std::optional<std::string_view> GetBestLanguage(std::string_view supported, std::span<const std::string_view> wanted) {
  for (std::string_view language : wanted) {
    std::optional<std::string_view> chosen;
    ForEachLanguage(supported, [&](std::string_view entry) {
      const Match match = MatchLanguage(language, entry);
      if (match != Match::kNone) chosen = entry;
      return match == Match::kFull;
    });
    if (chosen) return chosen;
  }
  return std::nullopt;
}

std::optional<std::string_view> FindLanguageByPrefix(std::string_view list, std::string_view language) {
  while (!language.empty()) {
    std::optional<std::string_view> found;
    ForEachLanguage(list, [&](std::string_view entry) {
      if (entry.starts_with(language)) found = entry;
      return found.has_value();
    });
    if (found) return found;
    const size_t dash = language.rfind('-');
    if (dash == std::string_view::npos) break;
    language = language.substr(0, dash);
  }
  return std::nullopt;
}

}  // namespace engine
