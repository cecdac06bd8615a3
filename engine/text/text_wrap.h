// Breaking a text into lines for a box of a given width.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "engine/text/glyph_widths.h"

namespace engine {

struct WrappedText {
  base::Text text;  // every line ended by LF
  size_t lines = 0;
};

// CR LF, a lone LF and a lone CR end a line. A line wider than width is cut at the last blank among the characters
// that fit (not a blank in the first position; the blank is dropped), else after the characters that fit; a line
// always takes at least one character, so a glyph wider than the width still makes progress. A colour sequence met
// in a line starts every later line that does not start with one itself.
base::Result<WrappedText> WrapText(base::Ucs2View text, size_t width, GlyphWidths& widths);

}  // namespace engine
