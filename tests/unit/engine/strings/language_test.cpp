/*
 * Checks three pure string routines against tables and single calls, without any fake firmware.
 * Two pick an entry from a semicolon-separated language list, by ranked matching or by cutting the
 * request back at dashes. The third reads the numbers of a color escape into a struct that the
 * caller fills beforehand. Where nothing matches, the first two return no value and the third
 * returns 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/strings/color_escape.h"
#include "engine/strings/language_match.h"

namespace engine {
namespace {

TEST(GetBestLanguage, FollowsTheWantedOrderAndTheMatchKinds) {
  const struct {
    std::string_view supported;
    std::initializer_list<std::string_view> wanted;
    std::optional<std::string_view> chosen;
  } cases[] = {
      {"en-US;fr-FR", {"fr"}, "fr-FR"},
      {"en-US;fr-FR", {"de-DE", "en-US"}, "en-US"},
      {"en-US;fr-FR", {"en-GB"}, "en-US"},
      {"en-US;en-GB", {"en-AU"}, "en-GB"},  // a later partial match replaces an earlier one
      {"en-GB;en-US", {"en-US"}, "en-US"},  // an exact match beats an earlier partial one
      {"en;fr", {"en-US"}, "en"},
      {"en-US;fr-FR", {"de-DE", "it"}, std::nullopt},
      {"en-US;fr-FR", {""}, std::nullopt},
      {"", {"en-US"}, std::nullopt},
      {"fr-FR;de-DE", {"ja-JP", "fr-FR;de-DE"}, "fr-FR"},  // the list itself falls back to its first entry
  };
  for (const auto& c : cases) {
    // The message reads the first wanted language, so a row's list must not be empty.
    EXPECT_EQ(GetBestLanguage(c.supported, c.wanted), c.chosen) << c.supported << " / " << *c.wanted.begin();
  }
}

TEST(FindLanguageByPrefix, CutsTheLanguageBackAtDashes) {
  EXPECT_EQ(FindLanguageByPrefix("fr-FR;en-US", "en-US"), "en-US");
  // The request shrinks from "en-US-x" to "en-US" to "en", which matches.
  EXPECT_EQ(FindLanguageByPrefix("fr-FR;en", "en-US-x"), "en");
  EXPECT_EQ(FindLanguageByPrefix("fr-FR;en-US", "en"), "en-US");
  // The comparison is case-sensitive.
  EXPECT_EQ(FindLanguageByPrefix("fr-FR;en-US", "EN-US"), std::nullopt);
  EXPECT_EQ(FindLanguageByPrefix("fr-FR", "de-DE"), std::nullopt);
}

// The result is the index of the 'm', so "\x1b[44m" gives 4. A lone number goes to last, and two
// go to first and last; an empty place becomes 255.
TEST(ParseColorEscape, ReadsUpToThreeNumbers) {
  const std::u16string esc = u"\x1b[";
  const struct {
    std::u16string text;
    size_t result;
    ColorEscapeNumbers numbers;
  } cases[] = {
      {esc + u"1;37;44mText", 9, {1, 37, 44}}, {esc + u"44m", 4, {100, 101, 44}},
      {esc + u"1;44m", 6, {1, 101, 44}},       {esc + u";37;m", 6, {255, 37, 255}},
      {esc + u"m", 2, {100, 101, 102}},        {esc + u"1;37;44;1m", 0, {100, 101, 102}},  // the 'm' comes too late
      {esc + u"1;37", 0, {100, 101, 102}},     {u"[1m", 0, {100, 101, 102}},
      {u"\x1b", 0, {100, 101, 102}},
  };
  for (const auto& c : cases) {
    // These starting values show which fields were left alone; a rejected text must change none of
    // them.
    ColorEscapeNumbers numbers{100, 101, 102};
    EXPECT_EQ(ParseColorEscape(c.text, numbers), c.result) << c.text.size();
    EXPECT_EQ(numbers.first, c.numbers.first);
    EXPECT_EQ(numbers.second, c.numbers.second);
    EXPECT_EQ(numbers.last, c.numbers.last);
  }
}

}  // namespace
}  // namespace engine
