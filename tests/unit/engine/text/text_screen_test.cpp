/*
 * Checks how the text screen's buffer reaches the console. A flush compares the active buffer with
 * the shadow, which holds what the console is believed to show, and writes the differences in the
 * dirty rows. Most tests therefore draw, mark rows and flush, then look at the fake console's
 * cells or its log of calls. Others cover saving and restoring, missing buffers or console, screen
 * sizes and the offset on the console, and clearing the graphics screen.
 */
#include "engine/text/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/engine/text/screen_test.h"

namespace engine::testing {
namespace {

using Flush = ScreenTest;

TEST_F(Flush, FullScreenWritesEveryCellButTheLast) {
  for (uint32_t row = 0; row < kLoadScreenSize.rows; ++row) {
    // Letters repeat after 26 rows and attributes after 8, so no two rows match in both: rows 0
    // and 26 are both 'A', but with 0x10 and 0x12. A row written in the wrong place is noticed.
    std::u16string line(kLoadScreenSize.columns, static_cast<char16_t>(u'A' + row % 26));
    screen.PutString(0, row, line, static_cast<uint8_t>(0x10 + row % 8));
  }
  FlushAll();

  EXPECT_FALSE(WroteLastCell(console));
  for (uint32_t row = 0; row < kLoadScreenSize.rows; ++row) {
    for (uint32_t column = 0; column < kLoadScreenSize.columns; ++column) {
      if (row == kLoadScreenSize.rows - 1 && column == kLoadScreenSize.columns - 1) continue;
      ASSERT_EQ(console.At(column, row).character, screen.CharacterAt(column, row)) << column << "," << row;
      ASSERT_EQ(console.At(column, row).attribute, screen.AttributeAt(column, row)) << column << "," << row;
    }
  }
  EXPECT_TRUE(screen.dirty_rows().empty());
}

TEST_F(Flush, SecondFlushOfTheSameContentWritesNothing) {
  screen.PutString(3, 4, u"Boot menu", 0x1F);
  FlushAll();
  console.ClearLog();
  // All rows are marked dirty again, so it is the match with the shadow that stops the output. Not
  // even a cursor or attribute call may be made.
  screen.PutString(3, 4, u"Boot menu", 0x1F);
  FlushAll();
  EXPECT_TRUE(CallLog(console).empty());
}

// Row 5 holds 100 blanks, already on the console; then single cells change.
TEST_F(Flush, ChangedCellsInALongRunRewriteOnlyAroundThem) {
  // Unchanged cells are skipped at the start and end of a run, and only when there are enough of
  // them. With a change at column 5, the five blanks before it are written too; at column 95, so
  // are the four after it. Between two changes nothing is skipped: columns 21 to 69 go out as 49
  // blanks.
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, char16_t>> changes;
    std::vector<std::string> expected;
  } cases[] = {
      {"after 11 unchanged cells", {{50, u'X'}}, {"cursor off", "at 0,5", "attr 07", "at 50,5", "out X"}},
      {"within the first 11 cells", {{5, u'X'}}, {"cursor off", "at 0,5", "attr 07", "at 0,5", "out      X"}},
      {"fewer than 10 cells after it", {{95, u'X'}}, {"cursor off", "at 0,5", "attr 07", "at 95,5", "out X    "}},
      {"two changes", {{50, u'X'}, {52, u'Y'}}, {"cursor off", "at 0,5", "attr 07", "at 50,5", "out X Y"}},
      {"changes far apart",
       {{20, u'X'}, {70, u'Y'}},
       {"cursor off", "at 0,5", "attr 07", "at 20,5", "out X" + std::string(49, ' ') + "Y"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(screen.AllocScreenBuffers());
    FlushAll();
    console.ClearLog();
    // Attribute 0 keeps the cell's colours, so the row stays one run of 100 cells. Another
    // attribute would split it.
    for (const auto& [column, character] : c.changes) screen.PutString(column, 5, std::u16string(1, character), 0);
    screen.MarkRowsDirty(5, 5);
    screen.FlushScreen();
    EXPECT_EQ(CallLog(console), c.expected) << c.what;
    EXPECT_EQ(console.At(c.changes[0].first, 5).character, c.changes[0].second) << c.what;
  }
}

TEST_F(Flush, RunsOfAnotherAttributeAreWrittenWhole) {
  FlushAll();
  console.ClearLog();
  screen.PutString(20, 2, u"OK", 0x4F);
  screen.MarkRowsDirty(2, 2);
  screen.FlushScreen();
  // The blanks before and after are unchanged runs of 11 or more and are skipped; the short run is written.
  EXPECT_EQ(CallLog(console), (std::vector<std::string>{"cursor off", "at 0,2", "attr 4F", "at 20,2", "out OK"}));
}

TEST_F(Flush, OutputThatEndsWhereTheNextRunStartsNeedsNoCursorMove) {
  screen.PutString(0, 0, u"ab", 0x1F);
  screen.PutString(2, 0, u"cd", 0x2F);
  screen.MarkRowsDirty(0, 0);
  screen.FlushScreen();
  const std::vector<std::string> log = CallLog(console);
  // Nothing was flushed before, so the shadow does not match the blanks after "cd" and more output
  // follows. Only the first seven calls matter here.
  ASSERT_GE(log.size(), 7u);
  const std::vector<std::string> start(log.begin(), log.begin() + 7);
  EXPECT_EQ(start,
            (std::vector<std::string>{"cursor off", "at 0,0", "attr 1F", "at 0,0", "out ab", "attr 2F", "out cd"}));
}

TEST_F(Flush, WideCharactersTakeTwoCells) {
  screen.PutString(0, 1, u"\u4E2Da", 0x07);
  EXPECT_EQ(screen.CharacterAt(0, 1), u'\u4E2D');
  EXPECT_EQ(screen.CharacterAt(2, 1), u'a');
  screen.MarkRowsDirty(1, 1);
  screen.FlushScreen();
  EXPECT_EQ(console.At(2, 1).character, u'a');
  // The glyph goes out as one character, logged by its number, and moves the console's cursor two
  // cells. "out ", "<20013>" and "a" make the 12 characters compared.
  EXPECT_EQ(CallLog(console, true)[0].substr(0, 12), "out <20013>a");
}

TEST_F(Flush, NarrowTextOverAWideGlyphRewritesItsSecondCell) {
  screen.PutString(40, 3, u"\u4E2D", 0);
  FlushAll();
  console.ClearLog();
  screen.PutString(40, 3, u"a", 0);
  screen.MarkRowsDirty(3, 3);
  screen.FlushScreen();
  // 'a' replaces the glyph's first cell; its second cell must be written too, though it holds the same blank.
  EXPECT_EQ(CallLog(console, true), (std::vector<std::string>{"out a "}));
}

// Found by fuzzing: a wide glyph in the second-last cell of the screen reached the last one and scrolled it.
TEST_F(Flush, AWideGlyphThatWouldPassTheRowEndIsWrittenAsABlank) {
  // A glyph at column 98 would cover the screen's last cell, and one at column 99 has no second
  // cell and would push row 6 along. The "next" in that row shows such a shift.
  screen.PutString(98, 30, u"\u4E2D", 0x07);
  screen.PutString(99, 5, u"\u4E2D", 0x07);
  screen.PutString(0, 6, u"next", 0x07);
  FlushAll();
  EXPECT_FALSE(WroteLastCell(console));
  EXPECT_EQ(console.At(98, 30).character, u' ');
  EXPECT_EQ(console.At(99, 5).character, u' ');
  EXPECT_EQ(console.At(0, 6).character, u'n');

  console.ClearLog();
  screen.FlushRowsPlain(5, 30);
  EXPECT_FALSE(WroteLastCell(console));
  EXPECT_EQ(console.At(0, 6).character, u'n');
  EXPECT_EQ(console.At(3, 6).character, u't');
}

TEST_F(Flush, WithoutAConsoleNothingIsWrittenAndTheRangeIsKept) {
  console.ClearLog();
  firmware.system()->ConOut = nullptr;
  screen.PutString(0, 7, u"lost?", 0x07);
  screen.MarkRowsDirty(7, 9);
  screen.FlushScreen();
  screen.ClearTextScreen();
  // The range left is the whole screen, which includes the marked rows 7 to 9, so a later flush
  // can still write them.
  EXPECT_EQ(screen.dirty_rows().first, 0);
  EXPECT_EQ(screen.dirty_rows().last, 30);
  EXPECT_EQ(screen.shadow()->characters[0], 0);  // nothing was cleared, so the shadow still knows nothing
  EXPECT_TRUE(CallLog(console).empty());
}

TEST_F(Flush, SwappedAndOversizedBoundsAreMadeSound) {
  screen.PutString(0, 30, u"last row", 0x07);
  // The bounds are put in order as 28 to 500, then cut to the last row, 30.
  screen.MarkRowsDirty(500, 28);
  screen.FlushScreen();
  EXPECT_EQ(console.At(0, 30).character, u'l');
  EXPECT_TRUE(screen.dirty_rows().empty());
}

TEST_F(Flush, PlainFlushWritesOneCharacterAtATime) {
  screen.PutString(0, 30, u"xy", 0x1F);
  screen.FlushRowsPlain(30, 30);
  EXPECT_EQ(console.At(0, 30).character, u'x');
  EXPECT_EQ(console.At(1, 30).attribute, 0x1F);
  EXPECT_FALSE(WroteLastCell(console));
  // One output call for each of the 100 cells in the row, less the last cell of the screen, makes
  // 99. Attribute and cursor calls are left out of this log.
  EXPECT_EQ(CallLog(console, true).size(), kLoadScreenSize.columns - 1);
}

using ScreenBuffers = ScreenTest;

// The fault: clearing the console left the shadow claiming the old content, so a box drawn again was never written.
TEST_F(ScreenBuffers, ClearingTheConsoleResetsTheShadow) {
  screen.DrawBox(10, 5, 20, 6, 0x1F, BoxFrame::kSingleLine, BoxShadow::kNone);
  FlushAll();
  screen.ClearTextScreen();
  EXPECT_EQ(console.At(10, 5).character, u' ');

  screen.DrawBox(10, 5, 20, 6, 0x1F, BoxFrame::kSingleLine, BoxShadow::kNone);
  // The buffer again holds the same box as before the clear, so these rows are written only if the
  // shadow was reset with the console.
  screen.MarkRowsDirty(5, 10);
  screen.FlushScreen();
  EXPECT_EQ(console.At(10, 5).character, u'\u250C');
  EXPECT_EQ(console.At(11, 6).attribute, 0x1F);
}

TEST_F(ScreenBuffers, AFailedConsoleClearKeepsTheShadow) {
  screen.PutString(0, 0, u"kept", 0x07);
  FlushAll();
  // The firmware's own table entry is replaced, so the clear reports a device error and leaves the
  // console as it was. The shadow must then still describe the old content.
  firmware.system()->ConOut->ClearScreen = [](uefi::SimpleTextOutput*)
                                               EFIAPI -> uefi::EfiStatus { return base::kDeviceError.raw(); };
  screen.ClearTextScreen();
  EXPECT_EQ(screen.shadow()->characters[0], u'k');
}

TEST_F(ScreenBuffers, ResetFillsTheActiveBuffer) {
  screen.PutString(5, 5, u"text", 0x4E);
  screen.ResetScreenBuffer();
  EXPECT_EQ(screen.active()->signature, BufferSignature::kActive);
  EXPECT_EQ(screen.CharacterAt(5, 5), u' ');
  EXPECT_EQ(screen.AttributeAt(5, 5), kDefaultAttribute);
}

TEST_F(ScreenBuffers, RestoreBringsBackTheSavedScreen) {
  screen.PutString(0, 2, u"before", 0x1F);
  FlushAll();
  base::Result<SavedTextScreen> saved = screen.SaveTextScreen();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->IsSigned());

  screen.FillBox(0, 0, 40, 10, 0x70);
  FlushAll();
  ASSERT_TRUE(screen.RestoreTextScreen(std::move(*saved)));
  EXPECT_EQ(screen.active()->signature, BufferSignature::kActive);
  EXPECT_EQ(Row(2, 0, 6), "before");
  // No flush is called after the restore: it must bring back the console as well as the buffer.
  EXPECT_EQ(console.At(0, 2).character, u'b');
  EXPECT_EQ(console.At(0, 0).attribute, 0x07);
}

TEST_F(ScreenBuffers, RestoreRefusesACopyThatIsNotSigned) {
  screen.PutString(0, 0, u"stays", 0x07);
  // A default-made copy has no valid signature. It must be refused before the buffer is touched.
  EXPECT_EQ(screen.RestoreTextScreen(SavedTextScreen()).status(), base::kInvalidParameter);
  EXPECT_EQ(Row(0, 0, 5), "stays");
}

using ScreenWithoutBuffers = test::FirmwareTest;

// This fixture does not allocate the screen's buffers, so each call must cope without them:
// drawing and flushing do nothing, a cell reads as a blank and saving fails.
TEST_F(ScreenWithoutBuffers, DrawsAndFlushesNothing) {
  FakeFontWidths widths;
  TextScreen screen(&widths);
  firmware.console().ClearLog();
  screen.PutString(0, 0, u"x", 7);
  screen.FillBox(0, 0, 5, 5, 7);
  screen.PrintPostLines(u"line", PostPrint::kScrolling, 7);
  screen.MarkAllRowsDirty();
  screen.FlushScreen();
  EXPECT_TRUE(CallLog(firmware.console()).empty());
  EXPECT_EQ(screen.CharacterAt(0, 0), u' ');
  EXPECT_FALSE(screen.SaveTextScreen());
}

using ScreenSizes = ScreenTest;

// The fault: any console size was adopted, though the buffers hold 100 x 31 cells.
TEST_F(ScreenSizes, ALargerConsoleIsClampedToTheBuffers) {
  // Columns and rows are limited separately, so 200 x 10 becomes 100 x 10 and 50 x 62 becomes 50 x
  // 31.
  const struct {
    uint32_t columns, rows;
    ScreenSize expected;
  } cases[] = {
      {80, 25, {80, 25}}, {128, 48, {100, 31}}, {200, 10, {100, 10}}, {100, 31, {100, 31}}, {50, 62, {50, 31}},
  };
  for (const auto& c : cases) {
    base::Result<ScreenSize> size = screen.SetScreenSize(c.columns, c.rows);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->columns, c.expected.columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(size->rows, c.expected.rows) << c.columns << "x" << c.rows;
    EXPECT_LE(size_t{screen.size().columns} * screen.size().rows, kScreenCells);
  }
  EXPECT_FALSE(screen.SetScreenSize(0, 25));
  EXPECT_FALSE(screen.SetScreenSize(80, 0));
  // The refused sizes changed nothing: 50 columns remain from the last case.
  EXPECT_EQ(screen.size().columns, 50u);
}

TEST_F(ScreenSizes, DrawingIsBoundedByTheLastCell) {
  ASSERT_TRUE(screen.SetScreenSize(80, 25));
  const std::u16string long_line(500, u'z');
  // Only ten of the 500 characters fit, in columns 70 to 79 of the last row. The next cell index
  // is 80 * 25 = 2000, which is still inside the buffers, so a write past the screen would show
  // there.
  screen.PutString(70, 24, long_line, 0x1F);
  screen.PutString(0, 25, u"beyond", 0x1F);
  screen.DrawCharAt(u'#', 80 * 25);
  screen.FillBox(79, 0, 10, 30, 0x1F);
  // Row 4000000000 times 80 columns does not fit in 32 bits, so the bounds must be checked before
  // a cell index is made from them.
  screen.FillBox(4000000000u, 4000000000u, 10, 10, 0x1F);
  screen.DrawBoxFrame(70, 20, 30, 30);
  screen.DrawBox(95, 30, 10, 10, 0x1F, BoxFrame::kSingleLine, BoxShadow::kDropShadow);
  EXPECT_EQ(screen.CharacterAt(79, 24), u'z');
  // Cells past the 80 x 25 screen are untouched.
  EXPECT_EQ(screen.active()->characters[80 * 25], u' ');
  EXPECT_EQ(screen.active()->attributes[80 * 25], kDefaultAttribute);
}

TEST_F(ScreenSizes, TextModeFollowsTheScreenSizeOrFallsBack) {
  // The console's modes are 80 x 25, a missing one and 100 x 31.
  firmware.console().protocol()->SetMode(firmware.console().protocol(), 0);
  ASSERT_TRUE(screen.SetTextModeForScreen());
  EXPECT_EQ(console.mode().Mode, 2);

  ASSERT_TRUE(screen.SetScreenSize(90, 30));
  EXPECT_TRUE(screen.SetTextModeForScreen());
  EXPECT_EQ(console.mode().Mode, 0);
  // The fallback counts as success but changes the screen's size, so a caller must read the size
  // again.
  EXPECT_EQ(screen.size().columns, kFallbackScreenSize.columns);
  EXPECT_EQ(screen.size().rows, kFallbackScreenSize.rows);
}

// The fault: a text screen smaller than the console mode was written at its top-left corner, so that a box centred
// on the text screen stood left of the monitor's centre. The cells that the graphics screen shows count, since a
// console mode chosen for a larger graphics mode stays when the graphics mode changes.
TEST_F(ScreenSizes, ASmallerScreenIsCentredOnTheVisibleConsole) {
  // The visible cells are the smaller of the console's and the graphics mode's. Mode 2 shows all
  // 100 x 31, which gives (100 - 80) / 2 = 10 and (31 - 24) / 2 = 3, rounded down. Mode 0 shows 80
  // x 25, which gives 0 and 0.
  const struct {
    uint32_t graphics_mode;  // 0: 640 x 480, 80 x 25 cells; 2: 1024 x 768, 128 x 40 cells
    TextScreen::ConsoleOffset origin;
  } cases[] = {{2, {10, 3}}, {0, {0, 0}}};
  for (const auto& c : cases) {
    uefi::GraphicsOutput* gop = firmware.graphics().protocol();
    ASSERT_EQ(gop->SetMode(gop, c.graphics_mode), 0u);
    ASSERT_TRUE(screen.SetScreenSize(80, 24));
    EXPECT_EQ(screen.OriginOnConsole().column, c.origin.column) << c.graphics_mode;
    EXPECT_EQ(screen.OriginOnConsole().row, c.origin.row) << c.graphics_mode;

    screen.ResetScreenBuffer();
    // The second case draws the same text for another place on the console. A shadow that still
    // matched would hold that output back.
    screen.ForgetConsole();
    screen.PutString(0, 0, u"top", 0x1F);
    screen.PutString(0, 23, u"end", 0x1F);
    FlushAll();
    EXPECT_EQ(console.At(c.origin.column, c.origin.row).character, u't') << c.graphics_mode;
    EXPECT_EQ(console.At(c.origin.column, c.origin.row + 23).character, u'e') << c.graphics_mode;

    screen.PutString(0, 1, u"xy", 0x1F);
    screen.PutString(0, 2, u"zw", 0x1F);
    // The plain flush must add the offset too, and for each row, since a narrower screen's rows do
    // not follow one another on the console.
    screen.FlushRowsPlain(1, 2);
    EXPECT_EQ(console.At(c.origin.column, c.origin.row + 1).character, u'x') << c.graphics_mode;
    EXPECT_EQ(console.At(c.origin.column, c.origin.row + 2).character, u'z') << c.graphics_mode;
  }

  // A screen of the console's own size is placed by the console.
  ASSERT_TRUE(screen.SetScreenSize(100, 31));
  // Graphics mode 0 is still set and shows only 80 columns, so (80 - 100) / 2 would fall below
  // zero. The offset must stay 0.
  EXPECT_EQ(screen.OriginOnConsole().column, 0u);
  EXPECT_EQ(screen.OriginOnConsole().row, 0u);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

using GopScreen = test::FirmwareTest;

TEST_F(GopScreen, ClearFillsTheWholeModeWithBlack) {
  uefi::GraphicsOutput* gop = firmware.graphics().protocol();
  uefi::BltPixel grey = {0x80, 0x80, 0x80, 0};
  // The grey fill comes first so that black pixels can only come from the clear.
  ASSERT_EQ(gop->Blt(gop, &grey, uefi::BltOperation::kVideoFill, 0, 0, 0, 0, firmware.graphics().width(),
                     firmware.graphics().height(), 0),
            0u);
  ASSERT_TRUE(TextScreen::ClearGopScreen());
  for (uint32_t pixel : firmware.graphics().frame()) ASSERT_EQ(pixel & 0xFFFFFF, 0u);
}

TEST(GopScreenWithoutGraphics, ClearFails) {
  fake::Firmware firmware(fake::Options{.graphics = false});
  EXPECT_FALSE(TextScreen::ClearGopScreen());
}

}  // namespace
}  // namespace engine::testing
