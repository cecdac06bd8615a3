#include "engine/text/text_screen.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/text/text_measure.h"
#include "uefi/firmware.h"
#include "uefi/graphics_output.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

// A run of equal attribute this long is compared with the shadow before it is written.
constexpr size_t kComparedRun = 11;
// The console's character cell on a graphics screen, in pixels.
constexpr uint64_t kGlyphWidth = 8;
constexpr uint64_t kGlyphHeight = 19;
// Unchanged cells after the last change of such a run that are left for the next run.
constexpr size_t kSplitTail = 10;

uefi::SimpleTextOutput* Console() {
  const uefi::Firmware& firmware = uefi::Fw();
  return firmware.system != nullptr ? firmware.system->ConOut : nullptr;
}

// The graphics output that the console draws on: the one on the console handle, else the first one.
base::Result<uefi::GraphicsOutput*> ConsoleGraphics() {
  const uefi::Firmware& firmware = uefi::Fw();
  if (firmware.boot == nullptr) return base::kNotReady;
  if (firmware.system != nullptr && firmware.system->ConsoleOutHandle != nullptr) {
    if (auto on_console = uefi::HandleProtocol<uefi::GraphicsOutput>(firmware.system->ConsoleOutHandle)) {
      return *on_console;
    }
  }
  return uefi::LocateProtocol<uefi::GraphicsOutput>();
}

base::Result<std::unique_ptr<ScreenBuffer>> NewBuffer() {
  std::unique_ptr<ScreenBuffer> buffer(new (std::nothrow) ScreenBuffer());
  if (buffer == nullptr) return base::kOutOfResources;
  return buffer;
}

}  // namespace

// What one flush has told the console so far.
struct TextScreen::FlushState {
  uefi::SimpleTextOutput* out;
  int attribute = -1;            // last attribute set, -1 before the first
  size_t output_end = SIZE_MAX;  // the cell after the previous output, SIZE_MAX before the first
  TextScreen::ConsoleOffset origin;
};

TextScreen::TextScreen(GlyphWidths* widths) : widths_(widths != nullptr ? widths : &narrow_) {}

base::Result<void> TextScreen::AllocScreenBuffers() {
  // Both are made before the old ones go, so a failure leaves the screen as it was.
  std::unique_ptr<ScreenBuffer> active = TRY(NewBuffer());
  std::unique_ptr<ScreenBuffer> shadow = TRY(NewBuffer());
  active_ = std::move(active);
  shadow_ = std::move(shadow);
  ResetScreenBuffer();
  return {};
}

void TextScreen::ResetScreenBuffer() {
  if (!active_) return;
  active_->signature = BufferSignature::kActive;
  std::fill(std::begin(active_->attributes), std::end(active_->attributes), kDefaultAttribute);
  std::fill(std::begin(active_->characters), std::end(active_->characters), kBlank);
}

void TextScreen::ClearTextScreen() {
  ResetScreenBuffer();
  uefi::SimpleTextOutput* out = Console();
  if (out != nullptr) {
    out->EnableCursor(out, 0);
    out->SetAttribute(out, kDefaultAttribute);
    // The console now shows what the reset buffer holds; a shadow left as it was would hide the next drawing that
    // matches what was on screen before.
    if (out->ClearScreen(out) == 0 && shadow_) {
      std::fill(std::begin(shadow_->attributes), std::end(shadow_->attributes), kDefaultAttribute);
      std::fill(std::begin(shadow_->characters), std::end(shadow_->characters), kBlank);
    }
  }
  const uint32_t last_row = rows_ - 1;
  dirty_.first = 0;
  dirty_.last =
      static_cast<uint16_t>(dirty_.last == kNoDirtyRow ? last_row : std::max<uint32_t>(dirty_.last, last_row));
}

base::Result<SavedTextScreen> TextScreen::SaveTextScreen() const {
  if (!active_) return base::kNotReady;
  SavedTextScreen saved;
  saved.image_ = TRY(NewBuffer());
  *saved.image_ = *active_;
  saved.image_->signature = BufferSignature::kSaved;
  return saved;
}

base::Result<void> TextScreen::RestoreTextScreen(SavedTextScreen saved) {
  if (!saved.IsSigned() || !active_) return base::kInvalidParameter;
  *active_ = *saved.image_;
  active_->signature = BufferSignature::kActive;
  // The shadow is cleared so that every row is written again, whatever the console shows now.
  std::memset(shadow_.get(), 0, sizeof(ScreenBuffer));
  MarkAllRowsDirty();
  FlushScreen();
  return {};
}

base::Result<ScreenSize> TextScreen::SetScreenSize(uint32_t columns, uint32_t rows) {
  if (columns == 0 || rows == 0) return base::kInvalidParameter;
  columns_ = std::min(columns, kMaxScreenColumns);
  rows_ = std::min(rows, kMaxScreenRows);
  return size();
}

void TextScreen::MarkRowsDirty(uint32_t first, uint32_t last) {
  if (first > last) std::swap(first, last);
  first = std::min<uint32_t>(first, kNoDirtyRow - 1);
  last = std::min<uint32_t>(last, kNoDirtyRow - 1);
  if (dirty_.empty()) {
    dirty_ = {static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
    return;
  }
  dirty_.first = std::min<uint16_t>(dirty_.first, static_cast<uint16_t>(first));
  dirty_.last = std::max<uint16_t>(dirty_.last, static_cast<uint16_t>(last));
}

void TextScreen::ForgetConsole() {
  if (!shadow_) return;
  std::fill(std::begin(shadow_->attributes), std::end(shadow_->attributes), kDefaultAttribute);
  std::fill(std::begin(shadow_->characters), std::end(shadow_->characters), kBlank);
}

void TextScreen::MarkAllRowsDirty() { MarkRowsDirty(0, rows_ - 1); }

bool TextScreen::RowMatchesShadow(uint32_t row) const {
  const size_t start = CellOf(0, row);
  return std::memcmp(&active_->attributes[start], &shadow_->attributes[start], columns_) == 0 &&
         std::memcmp(&active_->characters[start], &shadow_->characters[start], columns_ * sizeof(char16_t)) == 0;
}

void TextScreen::FlushScreen() {
  if (!active_ || dirty_.empty()) return;
  uefi::SimpleTextOutput* out = Console();
  if (out == nullptr || dirty_.first >= rows_) return;
  uint32_t first = dirty_.first;
  uint32_t last = dirty_.last;
  if (first > last) std::swap(first, last);
  last = std::min(last, rows_ - 1);

  FlushState state{out, -1, SIZE_MAX, OriginOnConsole()};
  for (uint32_t row = first; row <= last; ++row) {
    if (!RowMatchesShadow(row)) WriteRow(row, state);
  }
  CopyRowsToShadow(first, last);
  dirty_ = DirtyRows{};
}

size_t TextScreen::WritableRowEnd(size_t cell) const { return std::min((cell / columns_ + 1) * columns_, cells() - 1); }

// A wide glyph whose second half would lie past the row's writable end would wrap the console's cursor or, in the
// last row, reach the screen's last cell: a blank goes in its place.
char16_t TextScreen::PrintableAt(size_t cell, size_t row_limit) const {
  const char16_t c = active_->characters[cell];
  if (c == 0 || (widths_->IsWide(c) && cell + 2 > row_limit)) return kBlank;
  return c;
}

// Writes one row in runs of equal attribute. Writing the screen's last cell would scroll the console, so the last
// row ends one cell early.
void TextScreen::WriteRow(uint32_t row, FlushState& state) {
  const uint8_t* attributes = active_->attributes;
  const char16_t* characters = active_->characters;
  const size_t row_start = CellOf(0, row);
  const size_t row_end = WritableRowEnd(row_start);
  state.out->EnableCursor(state.out, 0);
  state.out->SetCursorPosition(state.out, state.origin.column, state.origin.row + row);

  size_t cell = row_start;
  while (cell < row_end) {
    const uint8_t attribute = attributes[cell];
    size_t run_end = cell;
    while (run_end < row_end && attributes[run_end] == attribute) run_end += Width(characters[run_end]);
    run_end = std::min(run_end, row_end);

    size_t start = cell;
    while (start < run_end) {
      const bool compared = run_end - start >= kComparedRun &&
                            std::memcmp(&attributes[start], &shadow_->attributes[start], run_end - start) == 0;
      if (!compared) {
        PrintRun(start, run_end, state);
        break;
      }
      size_t first_change = SIZE_MAX;
      size_t last_change = 0;
      for (size_t p = start; p < run_end; p += Width(characters[p])) {
        if (characters[p] == shadow_->characters[p]) continue;
        if (first_change == SIZE_MAX) first_change = p;
        last_change = p;
      }
      if (first_change == SIZE_MAX) break;  // the console already shows this run

      // A wide glyph on the console that the change cuts in half must be overwritten whole.
      const bool new_wide = widths_->IsWide(characters[last_change]);
      if (!new_wide && widths_->IsWide(shadow_->characters[last_change]) && last_change + 1 < run_end) {
        last_change += 1;
      } else if (new_wide && last_change + 1 < run_end && widths_->IsWide(shadow_->characters[last_change + 1]) &&
                 last_change + 2 < run_end) {
        last_change += 2;
      }

      if (first_change - start >= kComparedRun) {
        start = first_change;
        continue;
      }
      size_t print_end = run_end;
      if (run_end - (last_change + 1) >= kSplitTail) {
        print_end = std::min(last_change + Width(characters[last_change]), run_end);
      }
      PrintRun(start, print_end, state);
      start = print_end;
    }
    cell = run_end;
  }
}

void TextScreen::PrintRun(size_t start, size_t end, FlushState& state) {
  const size_t row_limit = WritableRowEnd(start);
  char16_t line[kMaxScreenColumns + 1];
  size_t length = 0;
  for (size_t p = start; p < end && length < kMaxScreenColumns; p += Width(active_->characters[p])) {
    line[length++] = PrintableAt(p, row_limit);
  }
  line[length] = 0;

  const uint8_t attribute = active_->attributes[start];
  if (state.attribute != attribute) {
    state.out->SetAttribute(state.out, attribute);
    state.attribute = attribute;
  }
  if (state.output_end != start || start == 0) {
    state.out->SetCursorPosition(state.out, state.origin.column + start % columns_,
                                 state.origin.row + start / columns_);
  }
  state.out->OutputString(state.out, line);
  // Output that reaches the end of the row leaves the cursor at the start of the next one, which is the next cell.
  state.output_end = std::min(end, (start / columns_ + 1) * columns_);
}

void TextScreen::CopyRowsToShadow(uint32_t first, uint32_t last) {
  const size_t start = CellOf(0, first);
  const size_t count = size_t{last - first + 1} * columns_;
  std::memcpy(&shadow_->attributes[start], &active_->attributes[start], count);
  std::memcpy(&shadow_->characters[start], &active_->characters[start], count * sizeof(char16_t));
}

void TextScreen::FlushRowsPlain(uint32_t first, uint32_t last) {
  uefi::SimpleTextOutput* out = Console();
  if (!active_ || out == nullptr) return;
  if (first > last) std::swap(first, last);
  if (first >= rows_) return;
  last = std::min(last, rows_ - 1);
  const ConsoleOffset origin = OriginOnConsole();
  int attribute = -1;
  const size_t end = std::min(CellOf(0, last + 1), cells() - 1);  // never the screen's last cell
  for (size_t cell = CellOf(0, first); cell < end;) {
    // Each row starts where the console holds it: a wider console does not wrap the cursor there.
    if (cell % columns_ == 0) {
      out->SetCursorPosition(out, origin.column, origin.row + static_cast<uint32_t>(cell / columns_));
    }
    if (active_->attributes[cell] != attribute) {
      attribute = active_->attributes[cell];
      out->SetAttribute(out, static_cast<uint64_t>(attribute));
    }
    const char16_t text[2] = {PrintableAt(cell, WritableRowEnd(cell)), 0};
    out->OutputString(out, text);
    cell += Width(text[0]);
  }
}

TextScreen::ConsoleOffset TextScreen::OriginOnConsole() const {
  uefi::SimpleTextOutput* out = Console();
  if (out == nullptr || out->Mode == nullptr || out->Mode->Mode < 0) return {};
  uint64_t columns = 0;
  uint64_t rows = 0;
  if (out->QueryMode(out, static_cast<uint64_t>(out->Mode->Mode), &columns, &rows) != 0) return {};
  // A mode of the screen's own size is placed by the console itself. A larger one may have been chosen for an earlier,
  // larger graphics mode and not follow a change of it: only the cells that the graphics screen holds are seen.
  if (columns == columns_ && rows == rows_) return {};
  if (base::Result<uefi::GraphicsOutput*> gop = ConsoleGraphics();
      gop.ok() && (*gop)->Mode != nullptr && (*gop)->Mode->Info != nullptr) {
    columns = std::min<uint64_t>(columns, (*gop)->Mode->Info->HorizontalResolution / kGlyphWidth);
    rows = std::min<uint64_t>(rows, (*gop)->Mode->Info->VerticalResolution / kGlyphHeight);
  }
  ConsoleOffset origin;
  if (columns > columns_) origin.column = static_cast<uint32_t>((columns - columns_) / 2);
  if (rows > rows_) origin.row = static_cast<uint32_t>((rows - rows_) / 2);
  return origin;
}

base::Result<void> TextScreen::SetTextModeForScreen() {
  uefi::SimpleTextOutput* out = Console();
  if (out == nullptr) return base::kNotReady;
  out->Reset(out, 0);
  const int32_t modes = out->Mode != nullptr ? out->Mode->MaxMode : 0;
  for (int32_t mode = 0; mode < modes; ++mode) {
    uint64_t columns = 0;
    uint64_t rows = 0;
    if (out->QueryMode(out, static_cast<uint64_t>(mode), &columns, &rows) != 0) continue;
    if (columns != columns_ || rows != rows_) continue;
    if (out->SetMode(out, static_cast<uint64_t>(mode)) == 0) return {};
    break;
  }
  columns_ = kFallbackScreenSize.columns;
  rows_ = kFallbackScreenSize.rows;
  return base::Check(uefi::ToStatus(out->SetMode(out, 0)));
}

base::Result<void> TextScreen::ClearGopScreen() {
  uefi::GraphicsOutput* gop = TRY(ConsoleGraphics());
  if (gop->Mode == nullptr || gop->Mode->Info == nullptr) return base::kDeviceError;
  uefi::BltPixel black = {0, 0, 0, 0};
  return base::Check(
      uefi::ToStatus(gop->Blt(gop, &black, uefi::BltOperation::kVideoFill, 0, 0, 0, 0,
                              gop->Mode->Info->HorizontalResolution, gop->Mode->Info->VerticalResolution, 0)));
}

char16_t TextScreen::CharacterAt(uint32_t column, uint32_t row) const {
  if (!active_ || column >= columns_ || row >= rows_) return kBlank;
  return active_->characters[CellOf(column, row)];
}

uint8_t TextScreen::AttributeAt(uint32_t column, uint32_t row) const {
  if (!active_ || column >= columns_ || row >= rows_) return 0;
  return active_->attributes[CellOf(column, row)];
}

size_t TextScreen::FitColumns(base::Ucs2View text, size_t columns) const {
  return engine::FitColumns(UpToTerminator(text), columns, *widths_);
}

size_t TextScreen::TextColumns(base::Ucs2View text) const {
  return engine::TextColumns(UpToTerminator(text), *widths_);
}

base::Result<WrappedText> TextScreen::WrapText(base::Ucs2View text, size_t width) const {
  return engine::WrapText(text, width, *widths_);
}

}  // namespace engine
