// Hex text as configuration strings carry it: numbers, names and byte blocks. The text is outside data (it comes
// back from drivers' Config Access), so every decoder is bounded by the view it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "base/text.h"
#include "base/ucs2.h"

namespace engine {

// The number of hex digits at the start of the text.
size_t CountHexDigits(base::Ucs2View text);
inline size_t HexBytesNeeded(size_t digits) { return (digits + 1) / 2; }

struct HexNumber {
  size_t bytes = 0;   // bytes written
  size_t digits = 0;  // digits read
};

// The leading hex digits as a number stored least significant byte first: the last digit goes into the low nibble
// of byte 0. No digits: nothing written. kBufferTooSmall when `out` holds fewer than HexBytesNeeded(digits).
base::Result<HexNumber> HexTextToBytes(base::MutableBytes out, base::Ucs2View text);

// Each group of four hex digits becomes one 16-bit unit ("0041" is 'A'); the groups end at the first non-hex
// character, and a group of fewer than four digits is dropped.
base::Result<base::Text> HexTextToUnits(base::Ucs2View text);

// The bytes as upper-case hex, last byte first (the inverse of HexTextToBytes), then a terminator; `out` must hold
// 2 x data.size() + 1 characters. Returns the digits written.
base::Result<size_t> BytesToHexText(std::span<char16_t> out, base::Bytes data);

// A value of up to 8 bytes as upper-case hex, most significant first; a longer one as UCS-2 text, four upper-case
// digits per character (an odd last byte is a character of its own).
base::Result<base::Text> ValueToHexText(base::Bytes value);
// Four lower-case digits per character, as the NAME of a configuration header.
base::Result<base::Text> StringToHexText(base::Ucs2View text);
// The bytes in memory order, two lower-case digits each.
base::Result<base::Text> BlockToHexText(base::Bytes block);

}  // namespace engine
