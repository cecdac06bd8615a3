/*
 * Walks a text from left to right, skipping zero-width prefixes whole and charging other
 * characters one or two columns; measuring and fitting use the same walk.
 */
#include "engine/text/text_measure.h"

#include "engine/text/color_sequence.h"

namespace engine {

size_t ZeroWidthPrefix(base::Ucs2View text) {
  if (text.empty()) return 0;
  if (IsGlyphWidthMarker(text[0])) return 1;
  if (text[0] == kEscape) {
    // An escape that ReadColorEscape rejects falls through to 0 and is then measured like a drawn
    // character.
    if (const std::optional<ColorEscape> escape = ReadColorEscape(text, 0)) return escape->length;
  }
  return 0;
}

size_t TextColumns(base::Ucs2View text, GlyphWidths& widths) {
  size_t columns = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (const size_t skip = ZeroWidthPrefix(text.substr(i))) {
      i += skip;
      continue;
    }
    columns += CharColumns(text[i], widths);
    ++i;
  }
  return columns;
}

size_t FitColumns(base::Ucs2View text, size_t columns, GlyphWidths& widths) {
  size_t used = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (const size_t skip = ZeroWidthPrefix(text.substr(i))) {
      i += skip;
      continue;
    }
    const size_t width = CharColumns(text[i], widths);
    // Two wide glyphs in 3 columns: 2 + 2 exceeds 3, so 1 is returned and one column stays unused.
    if (used + width > columns) break;
    used += width;
    ++i;
  }
  return i;
}

}  // namespace engine
