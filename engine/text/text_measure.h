// How texts drawn on the text screen are measured: a character takes one or two columns, colour sequences and the
// HII glyph-width markers take none.
#pragma once

#include <cstddef>

#include "base/ucs2.h"
#include "engine/text/glyph_widths.h"

namespace engine {

// HII's markers that switch a string between wide and narrow glyphs; never drawn.
inline constexpr char16_t kWideGlyphMarker = 0xFFF0;
inline constexpr char16_t kNarrowGlyphMarker = 0xFFF1;

inline bool IsGlyphWidthMarker(char16_t c) { return c == kWideGlyphMarker || c == kNarrowGlyphMarker; }

// Texts from firmware interfaces end at their first NUL.
inline base::Ucs2View UpToTerminator(base::Ucs2View text) {
  const size_t nul = text.find(char16_t{0});
  return nul == base::Ucs2View::npos ? text : text.substr(0, nul);
}

// The characters at the start of text that take no column: a colour sequence or one glyph-width marker; 0 when the
// text starts with a drawn character.
size_t ZeroWidthPrefix(base::Ucs2View text);

// The columns the text takes.
size_t TextColumns(base::Ucs2View text, GlyphWidths& widths);

// How many characters at the start of text fit in columns; colour sequences and markers are never split, and those
// right after the last character that fits are counted with it.
size_t FitColumns(base::Ucs2View text, size_t columns, GlyphWidths& widths);

inline size_t CharColumns(char16_t c, GlyphWidths& widths) { return widths.IsWide(c) ? 2 : 1; }

}  // namespace engine
