// How many text columns a character's glyph takes. The HII font knows; the text screen asks through this, so that it
// can run without a font and be tested with a table of its own.
#pragma once

namespace engine {

class GlyphWidths {
 public:
  virtual ~GlyphWidths() = default;
  // True when the character's glyph is two text columns wide.
  virtual bool IsWide(char16_t character) = 0;
};

// For a console without font information: every glyph is one column.
class NarrowGlyphs final : public GlyphWidths {
 public:
  bool IsWide(char16_t) override { return false; }
};

}  // namespace engine
