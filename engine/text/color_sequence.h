// Colour sequences inside texts drawn on the text screen: ESC "[" bright ";" foreground ";" background "m".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"

namespace engine {

inline constexpr char16_t kEscape = 0x1B;
// A sequence is at most this long, ESC and "m" included: ESC [ 1 ; 3 7 ; 4 4 m.
inline constexpr size_t kMaxColorEscapeLength = 10;

struct ColorEscape {
  size_t length;      // characters taken, ESC to "m"
  uint8_t attribute;  // the attribute for the characters after it
};

// Reads a colour sequence at the start of text. b (0 or 1) is the bright bit, f an ANSI foreground 30-37 and g an
// ANSI background 40-47, mapped to UEFI colour numbers; a part left empty keeps its value from attribute, an unknown
// number gives colour 0 (and b other than 1 clears bright). With fewer parts, ESC "[" g "m" sets only the background
// and ESC "[" b ";" g "m" the bright bit and the background. Nothing when the text does not start with a sequence.
std::optional<ColorEscape> ReadColorEscape(base::Ucs2View text, uint8_t attribute);

// The text without its colour sequences: ESC "[" up to and including the next "m", and the same sequence written
// out as the characters \x1b[ up to the next "m". An opener with no "m" after it stays as it is.
base::Result<base::Text> StripEscapeSequences(base::Ucs2View text);

// The last colour sequence met in the lines of a wrapped text, carried to the start of the lines after it.
class ColorCarry {
 public:
  // Keeps the last colour sequence within line, if it has one.
  void Remember(base::Ucs2View line);
  base::Ucs2View sequence() const { return base::Ucs2View(chars_, length_); }
  bool empty() const { return length_ == 0; }

 private:
  char16_t chars_[kMaxColorEscapeLength] = {};
  size_t length_ = 0;
};

}  // namespace engine
