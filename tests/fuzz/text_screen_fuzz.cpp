// Texts drawn on the text screen come from other drivers: wrapping, drawing, POST lines and flushing must stay
// inside the buffers and never write the console's last cell, whatever the characters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text/color_sequence.h"
#include "engine/text/glyph_widths.h"
#include "engine/text/text_screen.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/fake_uefi/glyphs.h"

namespace {

class FakeFontWidths final : public engine::GlyphWidths {
 public:
  bool IsWide(char16_t c) override { return fake::IsWideCharacter(c); }
};

// The console's bottom-right cell: writing it scrolls the screen.
bool WroteLastCell(const fake::TextOutput& console) {
  for (const fake::TextOutput::Write& write : console.writes()) {
    const int32_t width = fake::IsWideCharacter(write.character) ? 2 : 1;
    if (write.row == static_cast<int32_t>(console.rows()) - 1 &&
        write.column + width >= static_cast<int32_t>(console.columns())) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t width = data[0];
  const uint8_t column = data[1];
  const uint8_t row = data[2] % 40;
  const uint8_t attribute = data[3];
  const uint8_t columns = data[4];
  const uint8_t rows = data[5];
  std::vector<char16_t> text;
  for (size_t i = 6; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const base::Ucs2View view(text.data(), text.size());

  static fake::Firmware firmware(fake::Options{.text_mode = 2});  // 100 x 31
  fake::TextOutput& console = firmware.console();
  console.ClearLog();
  FakeFontWidths widths;
  engine::TextScreen screen(&widths);
  if (!screen.AllocScreenBuffers()) return 0;
  (void)screen.SetScreenSize(columns, rows);

  base::Result<engine::WrappedText> wrapped = screen.WrapText(view, width % 120);
  if (wrapped) {
    size_t lines = 0;
    for (char16_t c : wrapped->text.view()) lines += c == u'\n';
    if (lines != wrapped->lines) __builtin_trap();
  }
  (void)engine::StripEscapeSequences(view);
  screen.PutString(column, row, view, attribute);
  (void)screen.DrawTextLines(column, row, width, 8, view, attribute);
  screen.FlushScreen();
  screen.PutStringJustified(column, width, row, static_cast<engine::Justification>(attribute % 3), view, 0);
  screen.FillBox(column, row, width, 5, attribute);
  screen.DrawBox(column / 2, row / 2, width % 40, 6, attribute, engine::BoxFrame::kSingleLine,
                 engine::BoxShadow::kDropShadow);
  screen.MarkAllRowsDirty();
  screen.FlushScreen();
  screen.PrintPostLines(view, engine::PostPrint::kScrolling, attribute);
  screen.PrintPostLines(view, engine::PostPrint::kAtCursor, attribute);
  screen.PlacePostRegion(row);
  screen.PrintPostLines(view, engine::PostPrint::kScrolling, attribute);
  screen.RelayoutPostRows(width);
  screen.MarkAllRowsDirty();
  screen.FlushScreen();
  if (WroteLastCell(console)) __builtin_trap();
  return 0;
}
