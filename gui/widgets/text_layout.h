// Measuring and breaking UTF-16 text for the text element. Widths come from the glyph cache in 16.16 pixels, each
// character's advance corrected by the hinting's side-bearing changes against the character before it.
// Text may carry colour sequences: ESC "[" (or the five characters \x1b[ written out) up to eight digits and ';',
// then "m"; the number between the first and the second ';' picks the colour of what follows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/graphics/canvas.h"
#include "gui/graphics/color.h"
#include "gui/graphics/font.h"

namespace gui {

struct TextFont {
  FontHost* host = nullptr;
  Typeface* face = nullptr;
  uint32_t size = 12;
};

// The text with its colour sequences removed, and the colour each remaining character is drawn in.
struct StyledText {
  std::u16string text;
  std::vector<Color> colors;
};
StyledText StripColorSequences(std::u16string_view text, Color initial);
// The colour of a sequence code; codes outside the table give the first row's colour.
Color SequenceColor(int code);

// Advance of each character in 16.16 pixels; the vector has one entry per UTF-16 unit (0 for the second half of a
// surrogate pair).
std::vector<int64_t> CharAdvances(std::u16string_view text, const TextFont& font);
int32_t MeasureTextWidth(std::u16string_view text, const TextFont& font);
// Units up to and including the one at which the summed width first reaches width; all when it never does.
size_t CountCharsInWidth(std::u16string_view text, const TextFont& font, int32_t width);
// The length of the next line: up to and including a NUL or line feed; else broken before the word that crosses
// the width (or, for a word wider than the line, before the crossing character), taking the blanks after a break
// on a blank along; at least one character.
size_t FindLineBreak(std::u16string_view text, const TextFont& font, float width);

enum class LayoutMode : uint8_t { kSingleWords = 0, kMultiWords = 1, kSingleChars = 2, kMultiChars = 3 };
enum class Placement : uint8_t { kTop = 0, kCentre = 1, kBottom = 2 };

class TextLayout {
 public:
  static constexpr int kMaxLines = 50;

  Rect bounds;
  float line_height_factor = 1.0f;
  float line_spacing = 4.0f;
  LayoutMode mode = LayoutMode::kMultiWords;
  Placement placement = Placement::kTop;
  bool caret_on = false;
  uint16_t caret_index = 0;

  void SetText(std::u16string_view text, const TextFont& font, Color color);
  float LineHeight() const;
  float MeasureHeight() const;
  // Draws the lines (at most kMaxLines) and the caret; returns the number of lines recorded.
  int Draw(Canvas& canvas, const Paint& paint) const;
  const StyledText& styled() const { return styled_; }

 private:
  size_t NextLine(size_t start) const;
  void DrawCaret(Canvas& canvas, const Paint& paint, float x, float baseline) const;

  StyledText styled_;
  TextFont font_;
};

}  // namespace gui
