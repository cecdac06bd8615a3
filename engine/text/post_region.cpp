// The POST message region: the lines that other drivers print through the POST services, scrolled within the region
// and moved below the logo once the POST screen is laid out.
#include <algorithm>
#include <cstring>

#include "engine/text/text_measure.h"
#include "engine/text/text_screen.h"

namespace engine {

uint32_t TextScreen::RegionBottom() const { return std::min(region_.bottom_limit, rows_ - 1); }
uint32_t TextScreen::RegionRight() const { return std::min(region_.right_limit, columns_); }

void TextScreen::BlankCells(size_t first, size_t end) {
  end = std::min(end, cells());
  if (first < end) std::fill(&active_->characters[first], &active_->characters[end], kBlank);
}

void TextScreen::MoveCells(size_t to, size_t from, size_t count) {
  if (to >= cells() || from >= cells()) return;
  count = std::min({count, cells() - to, cells() - from});
  std::memmove(&active_->attributes[to], &active_->attributes[from], count);
  std::memmove(&active_->characters[to], &active_->characters[from], count * sizeof(char16_t));
}

uint32_t TextScreen::ScrollPostRegion() {
  if (!active_) return region_.top;
  const uint32_t left = region_.left;
  const uint32_t right = RegionRight();
  const uint32_t bottom = RegionBottom();
  if (left >= right || region_.top > bottom) return region_.top;
  for (uint32_t row = region_.top; row < bottom; ++row) {
    MoveCells(CellOf(left, row), CellOf(left, row + 1), right - left);
  }
  BlankCells(CellOf(left, bottom), CellOf(right, bottom));
  return region_.top;
}

void TextScreen::PrintPostLines(base::Ucs2View text, PostPrint mode, uint8_t attribute) {
  if (!active_) return;
  text = UpToTerminator(text);
  const bool scrolling = mode == PostPrint::kScrolling;
  if (scrolling && region_.cursor_row > region_.bottom_limit) {
    ScrollPostRegion();
    region_.cursor_row = region_.bottom_limit;
    region_.cursor_column = region_.left;
  }
  const uint32_t limit = scrolling ? RegionRight() : columns_;
  const auto next_row = [&](uint32_t row) { return row < rows_ ? row + 1 : row; };

  uint32_t row = region_.cursor_row;
  uint32_t column = region_.cursor_column;
  uint32_t last_row = row;
  uint32_t last_start = column;
  size_t last_length = 0;
  size_t i = 0;
  for (;;) {
    size_t end = i;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    base::Ucs2View piece = text.substr(i, end - i);
    bool same_row = false;
    if (end < text.size()) {
      same_row = text[end] == u'\r' && !(end + 1 < text.size() && text[end + 1] == u'\n');
      end += (text[end] == u'\r' && !same_row) ? 2 : 1;
    }
    i = end;

    for (;;) {
      if (scrolling && row >= rows_) {
        ScrollPostRegion();
        row = rows_ - 1;
      }
      const size_t room = limit > column ? limit - column : 0;
      const size_t take = engine::FitColumns(piece, room, *widths_);
      PutString(column, row, piece.substr(0, take), attribute);
      last_row = row;
      last_start = column;
      last_length = take;
      piece = piece.substr(take);
      // A glyph wider than the whole line can never be printed; it is dropped rather than retried.
      if (piece.empty() || (take == 0 && column == 0)) break;
      row = next_row(row);
      column = 0;
    }

    if (i >= text.size()) break;  // a line end at the very end starts no further line
    if (!same_row) row = next_row(row);
    column = 0;
  }

  if (region_.placed) {
    MarkRowsDirty(region_.top, last_row);
    FlushScreen();
  }
  if (scrolling) {
    region_.cursor_column = region_.left;
    region_.cursor_row = std::min(last_row + 1, rows_);
    return;
  }
  // Text that ends at the row's end leaves the cursor just past it, so that the next text starts on the next row
  // instead of over this one.
  size_t cursor_column = last_start + last_length;
  if (cursor_column > columns_) cursor_column %= columns_;
  region_.cursor_column = static_cast<uint32_t>(cursor_column);
  region_.cursor_row = last_row;
  if (region_.cursor_row > region_.bottom_limit) {
    ScrollPostRegion();
    region_.cursor_row = region_.bottom_limit;
  }
}

void TextScreen::RelayoutPostRows(uint32_t new_width) {
  if (!active_ || new_width == 0 || new_width >= columns_) return;
  const uint32_t rows = std::min(region_.cursor_row, rows_);
  for (uint32_t row = 0; row < rows; ++row) MoveCells(size_t{row} * new_width, CellOf(0, row), new_width);
  BlankCells(size_t{rows} * new_width, CellOf(0, rows));
}

void TextScreen::PlacePostRegion(uint32_t new_top) {
  if (!active_) return;
  if (region_.placed) {
    FlushScreen();
    return;
  }
  new_top = std::min(new_top, rows_ - 1);
  const uint32_t top = std::min(region_.top, rows_ - 1);
  const uint32_t last = std::min(region_.cursor_row, rows_ - 1);
  uint32_t count = last >= top ? last - top + 1 : 0;
  uint32_t first = top;
  const uint32_t room = rows_ - new_top;
  if (count > room) {
    first = top + (count - room);
    count = room;
  }

  MoveCells(CellOf(0, new_top), CellOf(0, first), size_t{count} * columns_);
  // Rows the lines left, and the lines that were dropped, become blank unless the moved lines now cover them.
  for (uint32_t row = top; row < first + count; ++row) {
    if (row >= new_top && row < new_top + count) continue;
    BlankCells(CellOf(0, row), CellOf(0, row + 1));
    std::fill_n(&active_->attributes[CellOf(0, row)], columns_, kDefaultAttribute);
  }

  const int64_t cursor_row = int64_t{region_.cursor_row} + new_top - first;
  region_.cursor_row = static_cast<uint32_t>(std::clamp<int64_t>(cursor_row, 0, rows_));
  region_.top = new_top;
  region_.bottom_limit = std::min(region_.bottom_limit, rows_ - 1);
  region_.right_limit = std::min(region_.right_limit, columns_);
  region_.placed = true;
  MarkRowsDirty(region_.top, region_.cursor_row);
  FlushScreen();
}

}  // namespace engine
