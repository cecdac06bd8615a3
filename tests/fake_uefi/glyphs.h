// What the fake firmware's font knows: which characters are wide (two text cells, 16 pixels) and which have no
// glyph at all. The text console and the HII Font protocol share it.
#pragma once

#include <cstdint>

namespace fake {

inline constexpr uint32_t kNarrowGlyphWidth = 8;
inline constexpr uint32_t kWideGlyphWidth = 16;
inline constexpr uint32_t kGlyphHeight = 19;

// East Asian wide ranges: Hangul Jamo, CJK radicals to Yi, Hangul syllables, CJK compatibility, full-width forms.
constexpr bool IsWideCharacter(char16_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// The font has no glyph for control characters, surrogates and the private-use area.
constexpr bool HasGlyph(char16_t c) {
  return c >= 0x20 && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xE000 && c <= 0xF8FF) && c != 0xFFFF;
}

constexpr uint32_t GlyphWidth(char16_t c) { return IsWideCharacter(c) ? kWideGlyphWidth : kNarrowGlyphWidth; }

}  // namespace fake
