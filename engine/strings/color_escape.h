// The colour sequences that engine texts may carry: ESC "[" bright ";" foreground ";" background "m".
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ucs2.h"

namespace engine {

inline constexpr uint32_t kEmptyColorNumber = 255;

// Each output is written only when its number is present, so callers preset them.
struct ColorEscapeNumbers {
  uint32_t first = 0;   // the number before the first ';'
  uint32_t second = 0;  // the number before the second ';'
  uint32_t last = 0;    // the number before the 'm'
};

// The index of the closing 'm' of a colour escape at the start of the text, or 0 when there is none. The 'm' must
// come within 8 characters after the '['. One number sets only `last`, two set `first` and `last`; an empty number
// is kEmptyColorNumber. ESC "[m" gives 2 and sets nothing.
size_t ParseColorEscape(base::Ucs2View text, ColorEscapeNumbers& numbers);

}  // namespace engine
