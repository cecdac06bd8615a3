// Two small text routines of the form controls that the rest of the engine shares: the weekday of a date and the
// upper-casing of a typed password.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// 0 (Sunday) to 6 (Saturday) for a date of the Gregorian calendar; month 1 to 12.
inline int DayOfWeek(uint16_t year, uint8_t month, uint8_t day) {
  const int m = month > 2 ? month - 2 : month + 10;
  const int y = month < 3 ? year - 1 : year;
  const int c = y / 100;
  const int r = y % 100;
  const int w = (day + (13 * m - 1) / 5 + r + r / 4 + c / 4 + 5 * c) % 7;
  return w < 0 ? w + 7 : w;
}

// The letters a-z among the first n characters become capitals; everything else, a terminator too, stays.
inline void ToUpperAsciiN(char16_t* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (text[i] >= u'a' && text[i] <= u'z') text[i] = static_cast<char16_t>(text[i] - 0x20);
  }
}

}  // namespace engine
