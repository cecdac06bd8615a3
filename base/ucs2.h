// UCS-2 text: the firmware's string form. Views and owned strings use char16_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {

using Ucs2View = std::u16string_view;
using Ucs2String = std::u16string;

// The length of a NUL-terminated UCS-2 string; 0 for null.
inline size_t Ucs2Length(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

inline Ucs2View Ucs2Of(const char16_t* text) { return Ucs2View(text, Ucs2Length(text)); }

// Each byte becomes one character.
inline Ucs2String AsciiToUcs2(std::string_view ascii) {
  Ucs2String out;
  out.reserve(ascii.size());
  for (char c : ascii) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  return out;
}

// Keeps the low byte of each character.
inline std::string Ucs2ToAscii(Ucs2View text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(static_cast<char>(c & 0xFF));
  return out;
}

inline char16_t Ucs2Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

}  // namespace base
