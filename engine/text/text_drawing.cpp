// Drawing into the active buffer: strings, justified strings, wrapped lines and boxes. Every write is bounded by the
// screen's last cell.
#include <algorithm>

#include "engine/text/color_sequence.h"
#include "engine/text/text_measure.h"
#include "engine/text/text_screen.h"

namespace engine {
namespace {

// The single-line box-drawing characters.
constexpr char16_t kFrameHorizontal = u'\u2500';
constexpr char16_t kFrameVertical = u'\u2502';
constexpr char16_t kFrameTopLeft = u'\u250C';
constexpr char16_t kFrameTopRight = u'\u2510';
constexpr char16_t kFrameBottomLeft = u'\u2514';
constexpr char16_t kFrameBottomRight = u'\u2518';

}  // namespace

void TextScreen::PutString(uint32_t column, uint32_t row, base::Ucs2View text, uint8_t attribute) {
  text = UpToTerminator(text);
  if (!active_ || row >= rows_ || text.empty()) return;
  const size_t columns = engine::TextColumns(text, *widths_);
  if (columns == 0) return;
  const size_t start = CellOf(0, row) + column;
  const size_t end = cells();
  if (start >= end) return;

  if (attribute != 0) std::fill_n(&active_->attributes[start], std::min(columns, end - start), attribute);
  uint8_t current = attribute;
  size_t cell = start;
  size_t i = 0;
  while (i < text.size() && cell < end) {
    const char16_t c = text[i];
    if (c == kEscape) {
      if (const std::optional<ColorEscape> escape = ReadColorEscape(text.substr(i), current)) {
        current = escape->attribute;
        i += escape->length;
        continue;
      }
    }
    ++i;
    if (IsGlyphWidthMarker(c)) continue;
    active_->characters[cell] = c;
    if (current != 0) active_->attributes[cell] = current;
    cell += Width(c);
  }
}

void TextScreen::PutStringJustified(uint32_t first_column, uint32_t end_column, uint32_t row,
                                    Justification justification, base::Ucs2View text, uint8_t attribute) {
  text = UpToTerminator(text);
  const size_t width = engine::TextColumns(text, *widths_);
  const size_t span = end_column > first_column ? end_column - first_column : 0;
  uint32_t start = first_column;
  switch (justification) {
    case Justification::kRight:
      if (width < end_column && end_column - width >= first_column) start = static_cast<uint32_t>(end_column - width);
      break;
    case Justification::kCentre:
      if (width < span) {
        start = static_cast<uint32_t>(first_column + (span - width) / 2);
      } else {
        text = text.substr(0, std::min(text.size(), span));
      }
      break;
    case Justification::kLeft:
      break;
  }
  PutString(start, row, text, attribute);
}

void TextScreen::DrawCharAt(char16_t character, size_t cell) {
  if (!active_ || cell >= cells()) return;
  active_->characters[cell] = character;
  active_->attributes[cell] = kFrameAttribute;
}

base::Result<size_t> TextScreen::DrawTextLines(uint32_t column, uint32_t row, uint32_t width, uint32_t line_limit,
                                               base::Ucs2View text, uint8_t attribute) {
  const WrappedText wrapped = TRY(WrapText(text, width));
  base::Ucs2View rest = wrapped.text.view();
  size_t drawn = 0;
  while (drawn < line_limit && !rest.empty()) {
    const size_t end = rest.find(u'\n');
    PutString(column, static_cast<uint32_t>(row + drawn), rest.substr(0, end), attribute);
    rest = end == base::Ucs2View::npos ? base::Ucs2View() : rest.substr(end + 1);
    ++drawn;
  }
  return drawn;
}

void TextScreen::FillBox(uint32_t column, uint32_t row, uint32_t width, uint32_t height, uint8_t attribute) {
  if (!active_ || uint64_t{column} + 1 >= columns_) return;
  // The box ends before the last column and before the last row.
  width = std::min(width, columns_ - column - 1);
  const auto row_end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{row} + height, rows_ - 1));
  for (uint32_t r = row; r < row_end; ++r) {
    const size_t start = CellOf(column, r);
    // A wide glyph that the console shows just left of the box reaches into it: it goes.
    if (column > 0 && widths_->IsWide(shadow_->characters[start - 1])) active_->characters[start - 1] = kBlank;
    std::fill_n(&active_->characters[start], width, kBlank);
    std::fill_n(&active_->attributes[start], width, attribute);
  }
}

void TextScreen::DrawBoxFrame(uint32_t column, uint32_t row, uint32_t width, uint32_t height) {
  if (!active_ || height == 0 || width < 2 || width > kMaxScreenColumns || row >= rows_) return;
  char16_t line[kMaxScreenColumns];
  const auto horizontal = [&](char16_t left, char16_t right) {
    line[0] = left;
    std::fill_n(&line[1], width - 2, kFrameHorizontal);
    line[width - 1] = right;
    return base::Ucs2View(line, width);
  };
  PutString(column, row, horizontal(kFrameTopLeft, kFrameTopRight), 0);
  const char16_t vertical[1] = {kFrameVertical};
  const uint64_t bottom = uint64_t{row} + height - 1;
  for (uint64_t r = uint64_t{row} + 1; r < bottom && r < rows_; ++r) {
    PutString(column, static_cast<uint32_t>(r), base::Ucs2View(vertical, 1), 0);
    PutString(column + width - 1, static_cast<uint32_t>(r), base::Ucs2View(vertical, 1), 0);
  }
  if (bottom < rows_) {
    PutString(column, static_cast<uint32_t>(bottom), horizontal(kFrameBottomLeft, kFrameBottomRight), 0);
  }
}

void TextScreen::DrawBox(uint32_t column, uint32_t row, uint32_t width, uint32_t height, uint8_t attribute,
                         BoxFrame frame, BoxShadow shadow) {
  if (shadow == BoxShadow::kDropShadow) FillBox(column + 2, row + 1, width, height, 0);
  FillBox(column, row, width, height, attribute);
  if (frame == BoxFrame::kSingleLine && width != 0) DrawBoxFrame(column, row, width, height);
}

}  // namespace engine
