// The text operations of IFR expressions, on plain UCS-2 views: no strings are looked up or made here.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"

namespace engine {

// FIND's answer when the text holds no occurrence.
inline constexpr uint64_t kNoPosition = ~uint64_t{0};

enum class SpanMode : uint8_t { kInRange = 0, kOutsideRanges = 1 };

// At most `length` characters from `position`; empty when the position is at or past the end.
base::Ucs2View MidText(base::Ucs2View text, uint64_t position, uint64_t length);
// The position of the first occurrence of `what` at or after `start`; kNoPosition when there is none or the start
// lies outside the text.
uint64_t FindText(base::Ucs2View text, base::Ucs2View what, uint64_t start);
// The index-th piece (from 0) between whole occurrences of the delimiter; empty when there are fewer pieces.
base::Ucs2View TokenText(base::Ucs2View text, base::Ucs2View delimiter, uint64_t index);
// From `start`, the position of the first character inside one of the ranges (pairs of low and high bound,
// inclusive), or outside all of them; the text's length when there is none. kUnsupported for an empty text or a
// start outside it.
base::Result<uint64_t> SpanText(base::Ucs2View text, base::Ucs2View ranges, uint64_t start, SpanMode mode);

// TO_UINT of a text: after "0x" (either case) hexadecimal, else decimal; reading stops at the first character that
// is not a digit. kBufferTooSmall when the number does not fit 64 bits.
base::Result<uint64_t> TextToUint(base::Ucs2View text);
// TO_STRING of a number: signed decimal for formats 0 and 1, lower-case hexadecimal for 2, upper-case for 3;
// kUnsupported for other formats.
base::Result<base::Text> NumberToText(uint64_t bits, uint8_t format);
// A copy with a-z upper-cased and nothing else changed.
base::Result<base::Text> UpperAscii(base::Ucs2View text);

}  // namespace engine
