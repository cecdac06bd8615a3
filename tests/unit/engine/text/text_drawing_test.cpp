/*
 * Draws text, boxes and single characters into the text screen's buffer and reads the cells back
 * by character and attribute. The checks look at the buffer and not at the console, so they say
 * nothing about what a flush writes. The colour sequence parser and stripper are called directly,
 * on tables of whole, partial and malformed sequences.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/text/color_sequence.h"
#include "engine/text/text_screen.h"
#include "tests/unit/engine/text/screen_test.h"

namespace engine::testing {
namespace {

using Drawing = ScreenTest;

TEST_F(Drawing, ColourSequenceSwitchesTheFollowingCharactersAndTakesNoCells) {
  // In an attribute, bits 0 to 2 are the foreground, bit 3 makes it bright and bits 4 to 6 are the
  // background. Red and blue swap bits against the sequence's numbers, so 44 (blue) becomes
  // background 1 and 1;37;44 gives 0x1F.
  screen.PutString(0, 0, u"a\x1b[1;37;44mBC", 0x07);
  EXPECT_EQ(Row(0, 0, 4), "aBC ");
  EXPECT_EQ(screen.AttributeAt(0, 0), 0x07);
  EXPECT_EQ(screen.AttributeAt(1, 0), 0x1F);
  EXPECT_EQ(screen.AttributeAt(2, 0), 0x1F);
  EXPECT_EQ(screen.AttributeAt(3, 0), 0x07);
}

TEST_F(Drawing, AttributeZeroKeepsTheCellsColours) {
  screen.FillBox(0, 1, 10, 1, 0x4E);
  screen.PutString(2, 1, u"ab", 0);
  EXPECT_EQ(Row(1, 0, 5), "  ab ");
  EXPECT_EQ(screen.AttributeAt(2, 1), 0x4E);
}

TEST_F(Drawing, GlyphWidthMarkersAreSkipped) {
  // The literal is in pieces because a hex escape takes in every hex digit after it: \xFFF0a would
  // be read as one number.
  screen.PutString(0, 0,
                   u"\xFFF0"
                   u"a\xFFF1"
                   u"b",
                   0x07);
  EXPECT_EQ(Row(0, 0, 3), "ab ");
}

TEST_F(Drawing, TextRunsOnIntoTheNextRow) {
  screen.PutString(98, 0, u"abcd", 0x07);
  EXPECT_EQ(Row(0, 98, 2), "ab");
  EXPECT_EQ(Row(1, 0, 2), "cd");
}

TEST(ColorEscape, ReadsBrightForegroundAndBackground) {
  // The length counts the escape character and the final m, but not text after it. An empty field
  // keeps its part of the old attribute: ;;47 on 0x0C changes the background alone and gives 0x7C.
  // A colour number out of range counts as 0, so 1;99;40 leaves just the bright bit, 0x08.
  const struct {
    const char16_t* text;
    uint8_t attribute;
    std::optional<ColorEscape> expected;
  } cases[] = {
      {u"\x1b[1;37;44m", 0x07, ColorEscape{10, 0x1F}},
      {u"\x1b[0;31;40mx", 0x0F, ColorEscape{10, 0x04}},
      {u"\x1b[0;33;46m", 0x00, ColorEscape{10, 0x36}},
      {u"\x1b[;;47m", 0x0C, ColorEscape{7, 0x7C}},
      {u"\x1b[1;;m", 0x17, ColorEscape{6, 0x1F}},
      {u"\x1b[m", 0x4E, ColorEscape{3, 0x4E}},
      {u"\x1b[44m", 0x0A, ColorEscape{5, 0x1A}},    // a lone number is the background
      {u"\x1b[1;44m", 0x02, ColorEscape{7, 0x1A}},  // a pair is bright and background
      {u"\x1b[1;99;40m", 0x07, ColorEscape{10, 0x08}},
      {u"\x1b[1;37;444m", 0x07, std::nullopt},  // 11 characters
      {u"\x1b[1;x;44m", 0x07, std::nullopt},
      {u"\x1b[1;37;44;0m", 0x07, std::nullopt},
      {u"\x1b[1;37", 0x07, std::nullopt},
      {u"[1;37;44m", 0x07, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<ColorEscape> escape = ReadColorEscape(base::Ucs2Of(c.text), c.attribute);
    ASSERT_EQ(escape.has_value(), c.expected.has_value()) << base::Ucs2ToAscii(base::Ucs2Of(c.text + 1));
    if (!escape) continue;
    EXPECT_EQ(escape->length, c.expected->length) << base::Ucs2ToAscii(base::Ucs2Of(c.text + 1));
    EXPECT_EQ(escape->attribute, c.expected->attribute) << base::Ucs2ToAscii(base::Ucs2Of(c.text + 1));
  }
}

TEST(ColorEscape, StripRemovesBothForms) {
  // The two forms are a real escape character and the four typed characters \x1b. A sequence that
  // never ends stays in the text.
  const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"a\x1b[1;37;44mb\x1b[0m", u"ab"},
      {u"\\x1b[1;31;40mred", u"red"},
      {u"open \x1b[1;37", u"open \x1b[1;37"},
      {u"plain", u"plain"},
  };
  for (const auto& c : cases) {
    base::Result<base::Text> stripped = StripEscapeSequences(base::Ucs2Of(c.text));
    ASSERT_TRUE(stripped);
    EXPECT_EQ(stripped->view(), base::Ucs2Of(c.expected));
  }
}

TEST_F(Drawing, JustifiedStringsStartWhereTheyShould) {
  // The second position is the column after the span, not a width: columns 10 to 19 are used, so a
  // right-justified "abc" starts at 20 - 3 = 17. Centred text is cut to those ten columns, while
  // right-justified text that is too wide runs past them.
  const struct {
    Justification justification;
    const char16_t* text;
    uint32_t start;
    const char* shown;
  } cases[] = {
      {Justification::kLeft, u"abc", 10, "abc"},
      {Justification::kRight, u"abc", 17, "abc"},
      {Justification::kCentre, u"abc", 13, "abc"},                     // 10 + (20 - 3 - 10) / 2
      {Justification::kCentre, u"abcdefghijklm", 10, "abcdefghij"},    // cut to the span
      {Justification::kRight, u"abcdefghijklm", 10, "abcdefghijklm"},  // too wide: from the first column
  };
  for (const auto& c : cases) {
    screen.ResetScreenBuffer();
    screen.PutStringJustified(10, 20, 4, c.justification, base::Ucs2Of(c.text), 0x07);
    const std::string shown(c.shown);
    EXPECT_EQ(Row(4, c.start, static_cast<uint32_t>(shown.size())), shown) << c.shown;
    EXPECT_EQ(Row(4, c.start - 1, 1), " ") << c.shown;
    EXPECT_EQ(Row(4, c.start + static_cast<uint32_t>(shown.size()), 1), " ") << c.shown;
  }
}

TEST_F(Drawing, BoxBesideAStraddlingWideGlyphBlanksIt) {
  // The wide glyph covers columns 9 and 10, and the box starts at column 10, so half a glyph would
  // be left.
  screen.PutString(9, 3, u"\u4E2D", 0x07);
  screen.PutString(9, 2, u"x", 0x07);
  FlushAll();
  screen.FillBox(10, 2, 5, 3, 0x1F);
  EXPECT_EQ(screen.CharacterAt(9, 3), u' ');  // the glyph reached into the box
  EXPECT_EQ(screen.CharacterAt(9, 2), u'x');  // a narrow one stays
  EXPECT_EQ(screen.AttributeAt(10, 3), 0x1F);
}

TEST_F(Drawing, BoxesStopBeforeTheLastColumnAndRow) {
  // The box asks for columns 90 to 109 and rows 25 to 44; on 100 x 31 cells it ends at column 98
  // and row 29.
  screen.FillBox(90, 25, 20, 20, 0x1F);
  EXPECT_EQ(screen.AttributeAt(98, 29), 0x1F);
  EXPECT_EQ(screen.AttributeAt(99, 29), 0x07);
  EXPECT_EQ(screen.AttributeAt(98, 30), 0x07);
}

TEST_F(Drawing, BoxWithFrameAndShadow) {
  screen.DrawBox(10, 5, 6, 4, 0x1F, BoxFrame::kSingleLine, BoxShadow::kDropShadow);
  const char16_t* expected[] = {u"\u250C\u2500\u2500\u2500\u2500\u2510", u"\u2502    \u2502", u"\u2502    \u2502",
                                u"\u2514\u2500\u2500\u2500\u2500\u2518"};
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 6; ++column) {
      EXPECT_EQ(screen.CharacterAt(10 + column, 5 + row), expected[row][column]) << column << "," << row;
      EXPECT_EQ(screen.AttributeAt(10 + column, 5 + row), 0x1F);
    }
  }
  // The box covers columns 10 to 15 and rows 5 to 8. The shadow below is shifted right, so column
  // 11 of row 9 keeps its colours.
  EXPECT_EQ(screen.AttributeAt(17, 8), 0x00);  // the shadow to the right and below
  EXPECT_EQ(screen.AttributeAt(13, 9), 0x00);
  EXPECT_EQ(screen.AttributeAt(11, 9), 0x07);
}

TEST_F(Drawing, DrawCharAtUsesTheFrameAttribute) {
  // The position is a cell index: 105 is row 1, column 5.
  screen.DrawCharAt(u'*', 105);
  EXPECT_EQ(screen.CharacterAt(5, 1), u'*');
  EXPECT_EQ(screen.AttributeAt(5, 1), kFrameAttribute);
}

TEST_F(Drawing, TextLinesAreWrappedAndLimited) {
  // The first ten characters are "one two th", so the first cut is after "two". The result counts
  // the lines drawn, not those the whole text needs.
  base::Result<size_t> drawn = screen.DrawTextLines(4, 2, 10, 2, u"one two three four five", 0x1F);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(*drawn, 2u);
  EXPECT_EQ(Row(2, 4, 10), "one two   ");
  // "three four" would fit, but the cut is at the last blank among the characters that fit.
  EXPECT_EQ(Row(3, 4, 10), "three     ");
  EXPECT_EQ(Row(4, 4, 10), std::string(10, ' '));
}

}  // namespace
}  // namespace engine::testing
