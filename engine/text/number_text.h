// Numbers read from and written as text by the text-mode screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/ucs2.h"

namespace engine {

// How StringToNumber reads its text.
enum class NumberBase : uint32_t { kDecimal = 10, kHexadecimal = 16, kSignedDecimal = 32 };

// Decimal: digits up to the first other character. Hexadecimal: hex digits of either case. Signed decimal: decimal
// after an optional leading "-". Any other base gives 0. Digits past the 64-bit range wrap.
int64_t StringToNumber(base::Ucs2View text, uint32_t number_base);

// "%d" for numbers above 9, "0%d" otherwise, into out (cut to fit, always terminated); returns the characters
// written, the terminator not counted.
size_t FormatTwoDigits(uint64_t number, std::span<char16_t> out);

}  // namespace engine
