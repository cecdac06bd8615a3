#include "setup/frontend/setup_search.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

TEST(SetupSearch, QueriesOfOneLetterOrNoneAreTooShortButADigitIsNot) {
  const struct {
    const char16_t* query;
    bool too_short;
  } cases[] = {{u"", true}, {u"x", true}, {u" ", true}, {u"7", false}, {u"0", false}, {u"fa", false}};
  for (const auto& c : cases) EXPECT_EQ(SearchQueryTooShort(c.query), c.too_short) << int(c.query[0]);
}

TEST(SetupSearch, PromptsMatchWhateverTheCaseOfTheirLetters) {
  const std::u16string query = UpperAscii(u"fan");
  EXPECT_EQ(query, u"FAN");
  const struct {
    const char16_t* prompt;
    bool found;
  } cases[] = {
      {u"Fan control", true}, {u"Case fan minimum", true}, {u"CPU FAN", true},
      {u"Fa n", false},       {u"Power profile", false},   {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PromptMatches(c.prompt, query), c.found) << std::string(c.prompt, c.prompt + 3);
  EXPECT_EQ(UpperAscii(u"\u00E4z1-"), u"\u00E4Z1-");  // only a to z change
  EXPECT_FALSE(PromptMatches(u"anything", u""));
}

TEST(SetupSearch, LeavesOutItsFormsAndFormZero) {
  for (const uint16_t form : {0, 10005, 10082, 10038, 10081, 10056}) EXPECT_FALSE(FormSearched(form)) << form;
  for (const uint16_t form : {10004, 10009, 10010, 10013, 10015}) EXPECT_TRUE(FormSearched(form)) << form;
}

}  // namespace
}  // namespace setup
