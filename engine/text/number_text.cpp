#include "engine/text/number_text.h"

namespace engine {
namespace {

int DigitValue(char16_t c, uint32_t number_base) {
  int value = -1;
  if (c >= u'0' && c <= u'9') value = c - u'0';
  if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
  if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  return value < static_cast<int>(number_base) ? value : -1;
}

uint64_t ReadDigits(base::Ucs2View text, uint32_t number_base) {
  uint64_t value = 0;
  for (char16_t c : text) {
    const int digit = DigitValue(c, number_base);
    if (digit < 0) break;
    value = value * number_base + static_cast<uint64_t>(digit);
  }
  return value;
}

}  // namespace

int64_t StringToNumber(base::Ucs2View text, uint32_t number_base) {
  switch (static_cast<NumberBase>(number_base)) {
    case NumberBase::kDecimal:
      return static_cast<int64_t>(ReadDigits(text, 10));
    case NumberBase::kHexadecimal:
      return static_cast<int64_t>(ReadDigits(text, 16));
    case NumberBase::kSignedDecimal:
      if (!text.empty() && text[0] == u'-') return static_cast<int64_t>(0 - ReadDigits(text.substr(1), 10));
      return static_cast<int64_t>(ReadDigits(text, 10));
  }
  return 0;
}

size_t FormatTwoDigits(uint64_t number, std::span<char16_t> out) {
  if (out.empty()) return 0;
  char16_t digits[21];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  if (count == 1) digits[count++] = u'0';
  size_t written = 0;
  while (count > 0 && written + 1 < out.size()) out[written++] = digits[--count];
  out[written] = 0;
  return written;
}

}  // namespace engine
