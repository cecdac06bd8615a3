/*
 * Checks how text is measured, broken into lines, coloured and drawn. The fixture loads a Latin
 * face and a fallback face into one font host and publishes them through CurrentFonts(), which has
 * to happen before a text view is made and be undone before the host goes away. Tests then either
 * hang text views under the root and read their size, or call the layout functions directly;
 * several expected widths come from MeasureTextWidth, so they follow the font file instead of
 * fixed numbers. The system font test uses a host of its own, and the last test runs the display
 * stages by hand and compares a screenshot.
 */
#include <gtest/gtest.h>

#include "gui/graphics/canvas.h"
#include "gui/runtime/display_manager.h"
#include "gui/runtime/font_table.h"
#include "gui/runtime/system_fonts.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/view.h"
#include "tests/unit/gui/screenshot.h"

namespace gui {
namespace {

// Points at the string's own storage, so the string must stay alive and unchanged while the bytes
// are in use. The cast only changes the pointer type, from char to the unsigned bytes the font
// code takes.
base::Bytes AsBytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    latin_ = testing::ReadFile(testing::LatinFontPath());
    cjk_ = testing::ReadFile(testing::CjkFontPath());
    Typeface* latin = host.AddFace(AsBytes(latin_)).ValueOr(nullptr);
    // ValueOr turns a failed load into null, so a fallback font that cannot be read stops the test
    // here and not later as a wrong width.
    ASSERT_NE(host.AddFallbackFace(AsBytes(cjk_)).ValueOr(nullptr), nullptr);
    table.Add(uefi::MakeGuid("00000000-0000-0000-0000-000000000001"), latin);
    // These are addresses of fixture members, which is why TearDown empties the entry before the
    // members are destroyed.
    CurrentFonts() = {&host, &table};
    root = View::CreateRoot();
    root->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override { CurrentFonts() = {}; }
  // The default of 18 has to agree with the size a new TextElement uses: the width test compares
  // an element whose size was never set with a measurement made in this font.
  TextFont Font(uint32_t size = 18) { return {&host, nullptr, size}; }

  // Members are destroyed in reverse order: the root view first, then the table and the host, and
  // the font bytes last. Keep the strings above the host that was given pointers into them.
  std::string latin_, cjk_;
  FontHost host;
  FontTable table;
  Ref<View> root;
};

TEST_F(Text, AutoWidthTakesTheMeasuredWidth) {
  TextElement* t = TextElement::Create(root.get());
  t->view()->SetAutoWidth(true);
  t->SetText(u"Boot Override");
  EXPECT_EQ(t->view()->width(), MeasureTextWidth(u"Boot Override", Font()));
  // Guards the comparison above, which would also hold if both widths were 0.
  EXPECT_GT(t->view()->width(), 50);
}

TEST_F(Text, AutoHeightCountsWrappedLines) {
  TextElement* t = TextElement::Create(root.get());
  // Wide enough for the first two words with 4 pixels to spare, so "Enabled" has to go to a second
  // line.
  t->view()->SetWidth(MeasureTextWidth(u"Quiet Boot", Font()) + 4);
  t->view()->SetAutoHeight(true);
  t->SetText(u"Quiet Boot Enabled");
  EXPECT_EQ(t->view()->height(), 48);  // two lines of 22 pixels, and 4
}

TEST_F(Text, ColourSequencesAreRemovedAndChangeTheColour) {
  // In the first row the backslash is doubled, so the text holds the four characters \x1b; in the
  // others it is the single escape character. There the bracket also ends the hex escape, which
  // would otherwise take in any hex digits that followed. A recognised sequence vanishes even when
  // it sets no new colour, while one that is not closed stays in the text as it is.
  const struct {
    const char* what;
    std::u16string text;
    std::u16string stripped;
    Color last;
  } cases[] = {
      {"written out", u"ab\\x1b[;33;mcd", u"abcd", 0xfffff100},
      {"escape character", u"ab\x1b[;45;mcd", u"abcd", 0xffffffff},
      {"one semicolon", u"ab\x1b[1;33mcd", u"abcd", 0xff123456},
      {"not closed", u"ab\x1b[;33;123456cd", u"ab\x1b[;33;123456cd", 0xff123456},
      {"unknown code", u"ab\x1b[;99;mcd", u"abcd", 0xff000000},
  };
  for (const auto& c : cases) {
    const StyledText s = StripColorSequences(c.text, 0xff123456);
    EXPECT_EQ(s.text, c.stripped) << c.what;
    // The first letter stands before the sequence, so it keeps the base colour in every row; only
    // the last entry shows what the sequence did.
    EXPECT_EQ(s.colors.front(), 0xff123456u) << c.what;
    EXPECT_EQ(s.colors.back(), c.last) << c.what;
  }
}

TEST_F(Text, LinesBreakAtWordsAtFeedsAndInsideLongWords) {
  const TextFont f = Font();
  const float word = static_cast<float>(MeasureTextWidth(u"Setup ", f));
  // The result counts the characters the line takes, with the blank or the feed that ends it:
  // "Setup " is 6 and "ab\n" is 3. Five spare pixels are too few for a second word.
  EXPECT_EQ(FindLineBreak(u"Setup Setup Setup", f, word + 5), 6u);
  EXPECT_EQ(FindLineBreak(u"ab\ncd", f, 1000), 3u);
  // Inside a long word the break comes one character before the last that would fit.
  EXPECT_EQ(FindLineBreak(u"Supercalifragilistic", f, 30), CountCharsInWidth(u"Supercalifragilistic", f, 30) - 1);
  EXPECT_EQ(FindLineBreak(u"W", f, 1), 1u);  // at least one character
}

TEST_F(Text, TooltipIsSixPixelsLargerThanItsText) {
  Tooltip* tip = Tooltip::Create(root.get());
  tip->SetText(u"Help");
  tip->view()->SetX(10);
  tip->view()->SetY(10);
  EXPECT_EQ(tip->text_element()->font_size, 12);
  EXPECT_EQ(tip->text_element()->view()->width(), 300);
  EXPECT_EQ(tip->text_element()->view()->height(), 20);
  // The text box is 300 by 20 and has 3 pixels on each side: 300 + 3 + 3 = 306 and 20 + 3 + 3 =
  // 26. Its position of 3, 3 is relative to the tooltip, so moving the tooltip to 10, 10 leaves it
  // alone.
  EXPECT_EQ(tip->view()->width(), 306);
  EXPECT_EQ(tip->view()->height(), 26);
  EXPECT_EQ(tip->text_element()->view()->x(), 3);
  EXPECT_EQ(tip->text_element()->view()->y(), 3);
}

TEST_F(Text, NoMoreThanFiftyLinesAreDrawn) {
  std::u16string many;
  for (int i = 0; i < 80; ++i) many += u"x\n";
  // Tall enough for all 80 lines, at 22 pixels each 1760, so it is the line limit that stops the
  // drawing and not the bottom edge.
  Bitmap b = Bitmap::Create(40, 4000).ReleaseValue();
  Canvas canvas(b);
  TextLayout layout;
  layout.bounds = {0, 0, 40, 4000};
  layout.SetText(many, Font(), 0xffffffff);
  EXPECT_EQ(layout.Draw(canvas, Paint()), TextLayout::kMaxLines);
}

// Text placed at the bottom (or centred) moves as a whole block, whether its lines break at words or between
// characters: every line is drawn.
TEST_F(Text, PlacedTextShowsEveryLineInBothWrappingModes) {
  for (const LayoutMode mode : {LayoutMode::kMultiWords, LayoutMode::kMultiChars}) {
    for (const Placement placement : {Placement::kBottom, Placement::kCentre}) {
      SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << " placement "
                                        << static_cast<int>(placement));
      Bitmap b = Bitmap::Create(200, 200).ReleaseValue();
      Canvas canvas(b);
      TextLayout layout;
      layout.mode = mode;
      layout.placement = placement;
      // Room for about four of the twelve letters. The text has no blank, so even the word mode
      // has to break inside it.
      layout.bounds = {0, 0, static_cast<float>(MeasureTextWidth(u"ABCD", Font())), 200};
      layout.SetText(u"ABCDEFGHIJKL", Font(), 0xffffffff);
      const int lines = static_cast<int>(layout.MeasureHeight() / layout.LineHeight());
      // With a single line the test could not tell a block that moves as a whole from one that
      // loses lines.
      ASSERT_GE(lines, 3);
      EXPECT_EQ(layout.Draw(canvas, Paint()), lines);
    }
  }
}

// A single line that runs past its width is still one line high: a sized label must not grow and push it down.
TEST_F(Text, SingleLineTextMeasuresOneLineHoweverLong) {
  for (const LayoutMode mode : {LayoutMode::kSingleWords, LayoutMode::kSingleChars}) {
    TextLayout layout;
    layout.mode = mode;
    layout.bounds = {0, 0, static_cast<float>(MeasureTextWidth(u"ABCD", Font())), 200};
    // The blank offers the word mode a place to break, which it must not use here.
    layout.SetText(u"ABCDEFGH IJKL", Font(), 0xffffffff);
    EXPECT_EQ(layout.MeasureHeight(), layout.LineHeight()) << static_cast<int>(mode);
  }
}

TEST(SystemFonts, OnlyTheFontsServedFromMemoryLoad) {
  const std::string bytes = testing::ReadFile(testing::LatinFontPath());
  // The entry points into the string above, which therefore has to outlive the host that loads
  // from it.
  const BuiltInFile built_in[] = {{"DroidSans.ttf", AsBytes(bytes)}};
  FilePort files(built_in);
  FontHost host;
  SystemFonts fonts;
  fonts.Load(files, host);
  ASSERT_NE(fonts.default_face(), nullptr);
  EXPECT_EQ(host.default_face(), fonts.default_face());
  // One file gives one family, reachable under the five names below.
  EXPECT_EQ(fonts.family_count(), 1u);
  EXPECT_EQ(fonts.registered_names(),
            (std::vector<std::string>{"arial", "helvetica", "sans-serif", "tahoma", "verdana"}));
  fonts.Load(files, host);  // once only
  EXPECT_EQ(host.FaceFor(u'A', nullptr), fonts.default_face());
  // Removing the face has to clear it in both places, the names here and the default in the host,
  // or the host would keep pointing at a removed face.
  fonts.Remove(fonts.default_face(), host);
  EXPECT_TRUE(fonts.registered_names().empty());
  EXPECT_EQ(fonts.family_count(), 0u);
  EXPECT_EQ(host.default_face(), nullptr);
}

// Ignores the requests, because the test runs the stages itself and reads the display's own
// bitmap.
class Sink : public ScreenSink, public PaintRequests {
 public:
  void Flush(const Bitmap&, std::span<const IRect>) override {}
  void RequestRedraw() override {}
  void RequestFlush() override {}
};

TEST_F(Text, ShowsWrappedColouredTextInEveryScript) {
  Sink sink;
  DisplayManager display(sink, sink);
  SetCurrentDisplay(&display);
  root->SetBackgroundColor(0xff16202a);
  ASSERT_TRUE(display.SetScreenView(root.get()));
  const std::u16string lines[] = {
      u"Boot priority: \x1b[;44;mUSB first\x1b[;45;m, then the disks in their order",
      u"\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0430 \u0441 \u0441\u0435\u0442\u0438 "
      u"\u0432\u043a\u043b\u044e\u0447\u0435\u043d\u0430",
      u"\u542f\u52a8\u987a\u5e8f \u00b7 \u8d77\u52d5\u9806\u5e8f \u00b7 \ubd80\ud305 \uc21c\uc11c",
  };
  int32_t y = 10;
  for (const std::u16string& line : lines) {
    TextElement* t = TextElement::Create(root.get());
    // The height of 10 is only a start: auto height replaces it when the text is set, and the next
    // line is placed from the result, 6 pixels below.
    t->view()->SetBounds(10, y, 240, 10);
    t->view()->SetForegroundColor(0xffe8e8e8);
    t->view()->SetAutoHeight(true);
    t->SetText(line);
    y += t->view()->height() + 6;
  }
  TextElement* centred = TextElement::Create(root.get());
  centred->view()->SetBounds(270, 10, 120, 60);
  centred->view()->SetForegroundColor(0xffffffff);
  centred->view()->SetGlowOn(true);
  centred->glow_color = 0xff3a7bd5;
  centred->h_align = 1;
  centred->font_size = 22;
  centred->SetText(u"Quor");
  Tooltip* tip = Tooltip::Create(root.get());
  tip->SetText(u"Enter opens the item, Esc goes back.");
  tip->view()->SetX(150);
  tip->view()->SetY(250);
  tip->view()->SetVisible(true);
  display.RunRepaintStage();
  display.RunFlushStage();
  EXPECT_SCREENSHOT(display.screen_bitmap(), "text_scripts");
  // The display is a local and the root view belongs to the fixture, so the pointer must be
  // cleared before the display goes and the view is destroyed after it.
  SetCurrentDisplay(nullptr);
}

}  // namespace
}  // namespace gui
