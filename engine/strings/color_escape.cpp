#include "engine/strings/color_escape.h"

namespace engine {

size_t ParseColorEscape(base::Ucs2View text, ColorEscapeNumbers& numbers) {
  constexpr char16_t kEscape = 0x1B;
  constexpr size_t kLongestBody = 8;
  if (text.size() < 3 || text[0] != kEscape || text[1] != u'[') return 0;
  if (text[2] == u'm') return 2;
  uint32_t value = 0;
  bool has_digits = false;
  int separators = 0;
  ColorEscapeNumbers found = numbers;  // committed only when the 'm' comes
  for (size_t at = 2; at < text.size() && at < 2 + kLongestBody; ++at) {
    const char16_t c = text[at];
    if (c >= u'0' && c <= u'9') {
      value = value * 10 + (c - u'0');
      has_digits = true;
      continue;
    }
    if (c != u';' && c != u'm') continue;
    const uint32_t number = has_digits ? value : kEmptyColorNumber;
    if (c == u'm') {
      found.last = number;
      numbers = found;
      return at;
    }
    if (separators == 0) found.first = number;
    if (separators == 1) found.second = number;
    ++separators;
    value = 0;
    has_digits = false;
  }
  return 0;
}

}  // namespace engine
