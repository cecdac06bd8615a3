#include "net/update_index.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/net/test_bytes.h"

namespace net {
namespace {

using testing::Text;

std::string Entry(int version, const std::string& date, const std::string& path, const char* end = "\r\n") {
  return "<version> " + std::to_string(version) + end + "<release-date>\t" + date + end + "<path>" + path + end;
}

TEST(UpdateIndex, ReadsReleases) {
  const std::string text = "model Q1\r\n" + Entry(1001, "25/03/2019", "/pub/a/b/file.zip") + "\r\nnotes\r\n" +
                           Entry(1002, "1/1/2020", "\\pub\\c\\other.zip");
  base::Result<UpdateIndex> index = ParseUpdateIndex(Text(text));
  ASSERT_TRUE(index);
  ASSERT_EQ(index->count, 2u);
  const Release& first = index->releases[0];
  EXPECT_EQ(first.version, 1001u);
  EXPECT_EQ(first.day, 25);
  EXPECT_EQ(first.month, 3);
  EXPECT_EQ(first.year, 2019);
  EXPECT_EQ(first.folder(), "/pub/a/b");
  EXPECT_EQ(first.name(), "file.zip");
  EXPECT_EQ(index->releases[1].folder(), "\\pub\\c");
  std::array<char, kMaxIndexPath + 1> path;
  ASSERT_TRUE(DownloadPath(index->releases[1], path));
  EXPECT_STREQ(path.data(), "/pub/c/other.zip");
}

TEST(UpdateIndex, TheNewestReleaseBringsItsOwnPath) {
  const std::string text =
      Entry(1001, "1/1/2020", "/r/a.zip") + Entry(1005, "1/1/2020", "/r/e.zip") + Entry(1003, "1/1/2020", "/r/c.zip");
  base::Result<UpdateIndex> index = ParseUpdateIndex(Text(text));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->newest().version, 1005u);
  EXPECT_EQ(index->newest().name(), "e.zip");
}

TEST(UpdateIndex, StopsAtTwentyOrAtAMissingTag) {
  std::string many;
  for (int i = 0; i < 25; ++i) many += Entry(1000 + i, "1/1/2020", "/r/f.zip");
  base::Result<UpdateIndex> index = ParseUpdateIndex(Text(many));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->count, 20u);

  const std::string two_and_a_half = Entry(1, "1/1/2020", "/r/a.zip") + Entry(2, "1/1/2020", "/r/b.zip") +
                                     "<version> 3\r\n<release-date> 1/1/2020\r\n";
  index = ParseUpdateIndex(Text(two_and_a_half));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->count, 2u);
  EXPECT_EQ(index->newest().name(), "b.zip");
}

TEST(UpdateIndex, ValuesStayWithinTheirLine) {
  // A line ending in LF alone keeps its whole name; a path without separator on its own line does not borrow one
  // from the next line.
  base::Result<UpdateIndex> index = ParseUpdateIndex(Text(Entry(7, "2/3/2021", "/r/file.zip", "\n")));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->releases[0].name(), "file.zip");
  EXPECT_FALSE(ParseUpdateIndex(Text("<version> 1\r\n<release-date> 1/1/2020\r\n<path> file.zip\r\n/x/y\r\n")));
  index = ParseUpdateIndex(Text("<version> 1\n<release-date> 1/1/2020\n<path> /r/last.zip"));
  ASSERT_TRUE(index) << "the last value may end with the text";
  EXPECT_EQ(index->releases[0].name(), "last.zip");
}

TEST(UpdateIndex, RefusesMalformedIndexes) {
  const struct {
    const char* what;
    std::string text;
    base::Status status;
  } cases[] = {
      {"no release", "nothing here\r\n", base::kNotFound},
      {"empty", "", base::kNotFound},
      {"version not a number", "<version> x1\r\n<release-date> 1/1/2020\r\n<path> /a/b\r\n", base::kProtocolError},
      {"version too large", "<version> 99999999999999999999\r\n<release-date> 1/1/2020\r\n<path> /a/b\r\n",
       base::kProtocolError},
      {"date without separators", "<version> 1\r\n<release-date> 1-1-2020\r\n<path> /a/b\r\n", base::kProtocolError},
      {"date with one separator", "<version> 1\r\n<release-date> 1/2020\r\n<path> /a/b\r\n", base::kProtocolError},
      {"date across lines", "<version> 1\r\n<release-date> 1/1\r\n/2020\r\n<path> /a/b\r\n", base::kProtocolError},
      {"path ending in a folder", "<version> 1\r\n<release-date> 1/1/2020\r\n<path> /a/\r\n", base::kProtocolError},
      {"path with a space", "<version> 1\r\n<release-date> 1/1/2020\r\n<path> /a b/c\r\n", base::kProtocolError},
      {"path too long", "<version> 1\r\n<release-date> 1/1/2020\r\n<path> /" + std::string(127, 'a') + "\r\n",
       base::kProtocolError},
  };
  for (const auto& c : cases) {
    base::Result<UpdateIndex> index = ParseUpdateIndex(Text(c.text));
    EXPECT_FALSE(index) << c.what;
    EXPECT_EQ(index.status(), c.status) << c.what;
  }
}

}  // namespace
}  // namespace net
