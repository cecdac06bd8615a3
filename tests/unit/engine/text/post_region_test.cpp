#include <gtest/gtest.h>

#include <string>

#include "engine/text/text_screen.h"
#include "tests/unit/engine/text/screen_test.h"

namespace engine::testing {
namespace {

class PostRegion : public ScreenTest {
 protected:
  void PrintLines(int first, int last) {
    for (int n = first; n <= last; ++n) {
      const std::string line = "line " + std::to_string(n);
      screen.PrintPostLines(base::AsciiToUcs2(line), PostPrint::kScrolling, 0x07);
    }
  }
  std::string Trimmed(uint32_t row) {
    std::string text = Row(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  PostMessageRegion& region = screen.post_region();
};

TEST_F(PostRegion, ScrollsWithinItsLimits) {
  region.bottom_limit = 2;
  region.right_limit = 10;
  screen.PutString(0, 3, u"below", 0x07);
  PrintLines(1, 4);
  EXPECT_EQ(Trimmed(0), "line 2");
  EXPECT_EQ(Trimmed(1), "line 3");
  EXPECT_EQ(Trimmed(2), "line 4");
  EXPECT_EQ(Trimmed(3), "below");
  EXPECT_EQ(region.cursor_row, 3u);
  EXPECT_EQ(region.cursor_column, 0u);
}

// At load the bottom limit is 31, one past the last screen row: scrolling must stay inside the buffers.
TEST_F(PostRegion, ScrollsAtTheBottomOfTheScreen) {
  PrintLines(1, 33);
  EXPECT_EQ(Trimmed(0), "line 3");
  EXPECT_EQ(Trimmed(30), "line 33");
  EXPECT_EQ(region.cursor_row, 31u);
}

TEST_F(PostRegion, SplitsAndCutsTheText) {
  region.right_limit = 10;
  screen.PrintPostLines(u"0123456789AB\r\nabc\rX\nlast", PostPrint::kScrolling, 0x1F);
  EXPECT_EQ(Trimmed(0), "0123456789");
  EXPECT_EQ(Trimmed(1), "AB");
  EXPECT_EQ(Trimmed(2), "Xbc");
  EXPECT_EQ(Trimmed(3), "last");
  EXPECT_EQ(screen.AttributeAt(0, 3), 0x1F);
  EXPECT_EQ(region.cursor_row, 4u);
}

TEST_F(PostRegion, AtCursorLeavesTheCursorAfterTheText) {
  const struct {
    uint32_t column, row;
    const char16_t* text;
    uint32_t cursor_column, cursor_row;
  } cases[] = {
      {5, 10, u"hello", 10, 10},
      {5, 10, u"ab\ncd", 2, 11},
      {98, 10, u"abcd", 2, 11},
  };
  for (const auto& c : cases) {
    region.cursor_column = c.column;
    region.cursor_row = c.row;
    screen.PrintPostLines(base::Ucs2Of(c.text), PostPrint::kAtCursor, 0x07);
    EXPECT_EQ(region.cursor_column, c.cursor_column) << base::Ucs2ToAscii(base::Ucs2Of(c.text));
    EXPECT_EQ(region.cursor_row, c.cursor_row) << base::Ucs2ToAscii(base::Ucs2Of(c.text));
  }
  EXPECT_EQ(Row(10, 98, 2), "ab");
  EXPECT_EQ(Row(11, 0, 2), "cd");
}

TEST_F(PostRegion, AtCursorTextEndingAtTheRowEndIsNotOverwrittenByTheNext) {
  region.cursor_column = 98;
  region.cursor_row = 10;
  screen.PrintPostLines(u"ab", PostPrint::kAtCursor, 0x07);
  screen.PrintPostLines(u"cd", PostPrint::kAtCursor, 0x07);
  EXPECT_EQ(Trimmed(10), std::string(98, ' ') + "ab");
  EXPECT_EQ(Trimmed(11), "cd");
  EXPECT_EQ(region.cursor_column, 2u);
  EXPECT_EQ(region.cursor_row, 11u);
}

TEST_F(PostRegion, AtCursorBelowTheLimitScrollsOnce) {
  region.bottom_limit = 5;
  PrintLines(1, 6);  // rows 0 to 5, cursor on row 6
  region.cursor_column = 0;
  screen.PrintPostLines(u"x", PostPrint::kAtCursor, 0x07);
  EXPECT_EQ(region.cursor_row, 5u);
  EXPECT_EQ(Trimmed(0), "line 2");
}

TEST_F(PostRegion, PlacingMovesTheLinesAndFlushesFromThen) {
  PrintLines(1, 3);
  EXPECT_TRUE(CallLog(console, true).empty());  // not placed: nothing reaches the console
  screen.PlacePostRegion(20);
  EXPECT_TRUE(region.placed);
  EXPECT_EQ(region.top, 20u);
  EXPECT_EQ(region.cursor_row, 23u);
  EXPECT_EQ(Trimmed(0), "");
  EXPECT_EQ(Trimmed(20), "line 1");
  EXPECT_EQ(Trimmed(22), "line 3");
  EXPECT_EQ(console.At(0, 20).character, u'l');

  PrintLines(4, 4);
  EXPECT_EQ(console.At(5, 23).character, u'4');

  screen.PlacePostRegion(2);  // a second placing only flushes
  EXPECT_EQ(region.top, 20u);
}

TEST_F(PostRegion, PlacingKeepsTheLastLinesThatFit) {
  PrintLines(1, 10);  // rows 0 to 9, cursor on row 10
  screen.PlacePostRegion(25);
  EXPECT_EQ(Trimmed(25), "line 6");
  EXPECT_EQ(Trimmed(29), "line 10");
  EXPECT_EQ(Trimmed(5), "");
  EXPECT_EQ(screen.AttributeAt(0, 5), kDefaultAttribute);
  EXPECT_EQ(region.cursor_row, 30u);
  EXPECT_LE(region.bottom_limit, 30u);
}

TEST_F(PostRegion, RelayoutPacksThePrintedRowsAtTheNewWidth) {
  PrintLines(1, 3);
  screen.RelayoutPostRows(80);
  ASSERT_TRUE(screen.SetScreenSize(80, 25));
  EXPECT_EQ(Trimmed(0).substr(0, 6), "line 1");
  EXPECT_EQ(Row(1, 0, 6), "line 2");
  EXPECT_EQ(Row(2, 0, 6), "line 3");
  EXPECT_EQ(screen.active()->characters[3 * 80 + 5], u' ');
}

}  // namespace
}  // namespace engine::testing
