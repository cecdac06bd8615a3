/*
 * Wraps sample strings to a width in columns and compares the text and line count, then checks the
 * functions that measure columns. Nothing is drawn: the widths come from the fake font, and colour
 * sequences and markers count as zero columns.
 */
#include "engine/text/text_wrap.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/text/text_measure.h"
#include "tests/unit/engine/text/screen_test.h"

namespace engine::testing {
namespace {

TEST(WrapText, CutsAtTheLastBlankOrMidWord) {
  // Every line gets a line end, the last one too, but empty text gives no line. The blank at a cut
  // is dropped: "aaaa b" is cut to "aaaa". At least one glyph is taken per line, even at width 0,
  // or wrapping would never advance.
  const struct {
    const char* what;
    const char16_t* text;
    size_t width;
    const char16_t* expected;
    size_t lines;
  } cases[] = {
      {"fits", u"short", 10, u"short\n", 1},
      {"at a blank", u"aaaa bbbb", 6, u"aaaa\nbbbb\n", 2},
      {"a word longer than the width", u"abcdefghij", 4, u"abcd\nefgh\nij\n", 3},
      {"a blank first does not count", u" bbbbbbbb", 4, u" bbb\nbbbb\nb\n", 3},
      {"line ends", u"a\r\nb\rc\nd", 10, u"a\nb\nc\nd\n", 4},
      {"empty lines stay", u"a\n\nb", 10, u"a\n\nb\n", 3},
      {"a line end at the end", u"a\n", 10, u"a\n", 1},
      {"nothing", u"", 10, u"", 0},
      {"wide glyphs count two", u"\u4E2D\u4E2D\u4E2D", 4, u"\u4E2D\u4E2D\n\u4E2D\n", 2},
      {"a glyph wider than the width", u"\u4E2D\u4E2D", 1, u"\u4E2D\n\u4E2D\n", 2},
      {"width zero", u"ab", 0, u"a\nb\n", 2},
  };
  FakeFontWidths widths;
  for (const auto& c : cases) {
    base::Result<WrappedText> wrapped = WrapText(base::Ucs2Of(c.text), c.width, widths);
    ASSERT_TRUE(wrapped) << c.what;
    EXPECT_EQ(wrapped->text.view(), base::Ucs2Of(c.expected)) << c.what;
    EXPECT_EQ(wrapped->lines, c.lines) << c.what;
    EXPECT_EQ(wrapped->text.c_str()[wrapped->text.length()], 0) << c.what;
  }
}

TEST(WrapText, CarriesTheLastColourToLaterLines) {
  FakeFontWidths widths;
  // Each later line repeats the last colour sequence, so it can be drawn alone in the right
  // colour.
  base::Result<WrappedText> wrapped = WrapText(u"\x1b[0;31;40mred text here \x1b[1;37;44mX", 5, widths);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->text.view(), u"\x1b[0;31;40mred\n\x1b[0;31;40mtext\n\x1b[0;31;40mhere\n\x1b[1;37;44mX\n");
  // A line that starts with a sequence of its own gets no copy.
  wrapped = WrapText(u"\x1b[0;31;40mab\n\x1b[0;32;40mcd\nef", 10, widths);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->text.view(), u"\x1b[0;31;40mab\n\x1b[0;32;40mcd\n\x1b[0;32;40mef\n");
}

TEST(TextMeasure, SequencesAndMarkersTakeNoColumns) {
  FakeFontWidths widths;
  EXPECT_EQ(TextColumns(u"a\x1b[1;37;44mb\xFFF0\u4E2D", widths), 4u);
  EXPECT_EQ(FitColumns(u"ab\u4E2Dc", 3, widths), 2u);          // the wide glyph would need columns 3 and 4
  // The result counts characters, not columns: two letters and the ten characters of the sequence
  // make 12.
  EXPECT_EQ(FitColumns(u"ab\x1b[1;37;44mc", 2, widths), 12u);  // a sequence right after the fit goes with it
  EXPECT_EQ(FitColumns(u"abc", 10, widths), 3u);
}

}  // namespace
}  // namespace engine::testing
