#include "boards/qemu/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace board {
namespace {

std::vector<std::u16string> ParseAll(std::u16string_view line, size_t size_bytes) {
  Switches::Parse(line.data(), size_bytes);
  std::vector<std::u16string> out;
  for (size_t i = 0; i < Switches::count(); ++i) {
    out.push_back(std::u16string(Switches::at(i).key) + u"=" + std::u16string(Switches::at(i).value));
  }
  return out;
}

TEST(Switches, SplitsWordsIntoKeysAndValues) {
  const struct {
    const char* what;
    std::u16string_view line;
    std::vector<std::u16string> switches;
    size_t ignored;
  } cases[] = {
      {"empty", u"", {}, 0},
      {"two", u"fan=slow fault=none", {u"fan=slow", u"fault=none"}, 0},
      {"runs of blanks", u"  a=1 \t\r\n b=2  ", {u"a=1", u"b=2"}, 0},
      {"empty value", u"quiet=", {u"quiet="}, 0},
      {"value with '='", u"path=a=b", {u"path=a=b"}, 0},
      {"no '=' or no key", u"word =x a=1", {u"a=1"}, 2},
      {"stops at a NUL", std::u16string_view(u"a=1\0b=2", 7), {u"a=1"}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAll(c.line, c.line.size() * 2), c.switches) << c.what;
    EXPECT_EQ(Switches::ignored(), c.ignored) << c.what;
  }
}

TEST(Switches, TheLastOfAKeyWins) {
  const std::u16string_view line = u"fan=slow fan=fast";
  Switches::Parse(line.data(), line.size() * 2);
  EXPECT_EQ(Switches::Find(u"fan"), std::u16string_view(u"fast"));
  EXPECT_FALSE(Switches::Find(u"fa").has_value());
}

TEST(Switches, BoundsWhatItKeeps) {
  std::u16string many;
  for (size_t i = 0; i < Switches::kMostSwitches + 3; ++i) many += u"k=v ";
  EXPECT_EQ(ParseAll(many, many.size() * 2).size(), Switches::kMostSwitches);
  EXPECT_EQ(Switches::ignored(), 3u);

  std::u16string long_line(Switches::kLongestLine + 100, u'x');
  long_line.replace(0, 2, u"a=");
  EXPECT_EQ(ParseAll(long_line, long_line.size() * 2).size(), 1u);
  EXPECT_EQ(Switches::Find(u"a")->size(), Switches::kLongestLine - 2);

  EXPECT_EQ(ParseAll(u"a=1", 5).size(), 1u) << "an odd size drops the half character";
  Switches::Parse(nullptr, 100);
  EXPECT_EQ(Switches::count(), 0u);
}

}  // namespace
}  // namespace board
