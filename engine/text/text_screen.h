// The text screen: everything the engine shows in text mode is drawn into the active buffer and reaches the console
// only when FlushScreen writes the rows that differ from the shadow, the image of what the console shows.
//
// The buffers hold kScreenCells cells, so the screen size never exceeds kMaxScreenColumns x kMaxScreenRows: a
// larger console size is clamped to it (the engine then uses the console's top-left corner), and every drawing call
// is bounded by the screen's last cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "engine/text/glyph_widths.h"
#include "engine/text/screen_buffer.h"
#include "engine/text/text_wrap.h"

namespace uefi {
struct SimpleTextOutput;
}

namespace engine {

struct ScreenSize {
  uint32_t columns;
  uint32_t rows;
};

inline constexpr ScreenSize kLoadScreenSize = {100, 31};
inline constexpr ScreenSize kFallbackScreenSize = {80, 24};

inline constexpr uint16_t kNoDirtyRow = 0xFFFF;

// The inclusive range of rows that may differ from the console; kNoDirtyRow in both means none.
struct DirtyRows {
  uint16_t first = kNoDirtyRow;
  uint16_t last = kNoDirtyRow;
  bool empty() const { return first == kNoDirtyRow || last == kNoDirtyRow; }
};

// Where POST messages go. Rows from top to bottom_limit (inclusive) scroll; right_limit is the column after the
// last one a scrolling message uses.
struct PostMessageRegion {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t cursor_row = 0;
  uint32_t cursor_column = 0;
  uint32_t bottom_limit = kLoadScreenSize.rows;
  uint32_t right_limit = kLoadScreenSize.columns;
  bool placed = false;
};

enum class Justification : uint8_t { kCentre = 0, kLeft = 1, kRight = 2 };
enum class BoxFrame : uint8_t { kNone, kSingleLine };
enum class BoxShadow : uint8_t { kNone, kDropShadow };
// Member 1 of the POST services prints scrolling lines, member 2 prints at the POST cursor.
enum class PostPrint : uint8_t { kScrolling, kAtCursor };

// A copy of the active buffer taken by SaveTextScreen; RestoreTextScreen takes it back.
class SavedTextScreen {
 public:
  SavedTextScreen() = default;
  SavedTextScreen(SavedTextScreen&&) noexcept = default;
  SavedTextScreen& operator=(SavedTextScreen&&) noexcept = default;

  bool IsSigned() const { return image_ != nullptr && image_->signature == BufferSignature::kSaved; }
  const ScreenBuffer* image() const { return image_.get(); }

 private:
  friend class TextScreen;
  std::unique_ptr<ScreenBuffer> image_;
};

class TextScreen {
 public:
  // widths may be null: then every glyph is one column. It must outlive the screen.
  explicit TextScreen(GlyphWidths* widths = nullptr);
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  // Buffers. Until AllocScreenBuffers succeeds, drawing and flushing do nothing.
  base::Result<void> AllocScreenBuffers();
  bool has_buffers() const { return active_ != nullptr; }
  void ResetScreenBuffer();
  void ClearTextScreen();
  base::Result<SavedTextScreen> SaveTextScreen() const;
  // kInvalidParameter, and nothing changes, unless saved is signed as a saved copy.
  base::Result<void> RestoreTextScreen(SavedTextScreen saved);

  // Size. Zero in either dimension is refused; more than the buffers hold is clamped per dimension.
  ScreenSize size() const { return {columns_, rows_}; }
  base::Result<ScreenSize> SetScreenSize(uint32_t columns, uint32_t rows);

  // Dirty rows: drawing does not mark them; the caller that draws marks what it drew.
  DirtyRows dirty_rows() const { return dirty_; }
  void MarkRowsDirty(uint32_t first, uint32_t last);
  void MarkAllRowsDirty();

  // Console output. FlushScreen writes the dirty rows where they differ from the shadow and empties the range;
  // without a console it writes nothing and keeps the range. Neither ever writes the screen's last cell, which would
  // scroll the console.
  void FlushScreen();
  // One character per OutputString, shadow and dirty range untouched. FlushScreen's line buffer is bounded by the
  // largest screen and needs no allocation, so it never falls back to this.
  void FlushRowsPlain(uint32_t first, uint32_t last);
  // The console was cleared by someone else: the shadow becomes blank too, so that the next flush writes every row
  // that holds text.
  void ForgetConsole();
  // Where the text screen's first cell lies on the console: a console mode larger than the text screen, as with the
  // logo shown, holds the text screen centred, so that a box centred on the text screen is centred on the monitor.
  // Zero in a direction in which the console is not larger.
  struct ConsoleOffset {
    uint32_t column = 0;
    uint32_t row = 0;
  };
  ConsoleOffset OriginOnConsole() const;
  base::Result<void> SetTextModeForScreen();
  static base::Result<void> ClearGopScreen();

  // Drawing into the active buffer. An attribute of 0 keeps the cells' attributes.
  void PutString(uint32_t column, uint32_t row, base::Ucs2View text, uint8_t attribute);
  void PutStringJustified(uint32_t first_column, uint32_t end_column, uint32_t row, Justification justification,
                          base::Ucs2View text, uint8_t attribute);
  void DrawCharAt(char16_t character, size_t cell);
  // Returns how many lines were drawn.
  base::Result<size_t> DrawTextLines(uint32_t column, uint32_t row, uint32_t width, uint32_t line_limit,
                                     base::Ucs2View text, uint8_t attribute);
  void FillBox(uint32_t column, uint32_t row, uint32_t width, uint32_t height, uint8_t attribute);
  void DrawBoxFrame(uint32_t column, uint32_t row, uint32_t width, uint32_t height);
  void DrawBox(uint32_t column, uint32_t row, uint32_t width, uint32_t height, uint8_t attribute, BoxFrame frame,
               BoxShadow shadow);

  // The POST message region.
  PostMessageRegion& post_region() { return region_; }
  const PostMessageRegion& post_region() const { return region_; }
  void PrintPostLines(base::Ucs2View text, PostPrint mode, uint8_t attribute);
  uint32_t ScrollPostRegion();
  void RelayoutPostRows(uint32_t new_width);
  void PlacePostRegion(uint32_t new_top);

  // Measuring.
  bool IsWideChar(char16_t character) const { return widths_->IsWide(character); }
  size_t FitColumns(base::Ucs2View text, size_t columns) const;
  size_t TextColumns(base::Ucs2View text) const;
  base::Result<WrappedText> WrapText(base::Ucs2View text, size_t width) const;

  // Reading the buffers, for screen capture and tests; blank and 0 outside the screen or without buffers.
  char16_t CharacterAt(uint32_t column, uint32_t row) const;
  uint8_t AttributeAt(uint32_t column, uint32_t row) const;
  const ScreenBuffer* active() const { return active_.get(); }
  const ScreenBuffer* shadow() const { return shadow_.get(); }

 private:
  struct FlushState;

  size_t cells() const { return size_t{columns_} * rows_; }
  size_t CellOf(uint32_t column, uint32_t row) const { return size_t{row} * columns_ + column; }
  size_t Width(char16_t c) const { return widths_->IsWide(c) ? 2 : 1; }
  bool RowMatchesShadow(uint32_t row) const;
  void WriteRow(uint32_t row, FlushState& state);
  void PrintRun(size_t start, size_t end, FlushState& state);
  // The cell after the last one of cell's row that output may reach.
  size_t WritableRowEnd(size_t cell) const;
  // What to send for the cell: a NUL would end the OutputString that carries it.
  char16_t PrintableAt(size_t cell, size_t row_limit) const;
  void CopyRowsToShadow(uint32_t first, uint32_t last);
  void BlankCells(size_t first, size_t end);
  void MoveCells(size_t to, size_t from, size_t count);
  uint32_t RegionBottom() const;
  uint32_t RegionRight() const;

  NarrowGlyphs narrow_;
  GlyphWidths* widths_;
  std::unique_ptr<ScreenBuffer> active_;
  std::unique_ptr<ScreenBuffer> shadow_;
  uint32_t columns_ = kLoadScreenSize.columns;
  uint32_t rows_ = kLoadScreenSize.rows;
  DirtyRows dirty_;
  PostMessageRegion region_;
};

}  // namespace engine
