#include "engine/forms/expression_text.h"

namespace engine {

base::Ucs2View MidText(base::Ucs2View text, uint64_t position, uint64_t length) {
  if (position >= text.size()) return {};
  return text.substr(position, length);
}

uint64_t FindText(base::Ucs2View text, base::Ucs2View what, uint64_t start) {
  if (start >= text.size()) return kNoPosition;
  const size_t found = text.find(what, start);
  return found == base::Ucs2View::npos ? kNoPosition : found;
}

base::Ucs2View TokenText(base::Ucs2View text, base::Ucs2View delimiter, uint64_t index) {
  // An empty delimiter splits nothing: the whole text is the only piece.
  if (delimiter.empty()) return index == 0 ? text : base::Ucs2View();
  for (uint64_t piece = 0;; ++piece) {
    const size_t end = text.find(delimiter);
    if (piece == index) return text.substr(0, end);
    if (end == base::Ucs2View::npos) return {};
    text.remove_prefix(end + delimiter.size());
  }
}

base::Result<uint64_t> SpanText(base::Ucs2View text, base::Ucs2View ranges, uint64_t start, SpanMode mode) {
  if (text.empty() || start >= text.size()) return base::kUnsupported;
  for (size_t i = start; i < text.size(); ++i) {
    bool in_range = false;
    for (size_t r = 0; r + 1 < ranges.size() && !in_range; r += 2) {
      in_range = text[i] >= ranges[r] && text[i] <= ranges[r + 1];
    }
    if (in_range == (mode == SpanMode::kInRange)) return i;
  }
  return text.size();
}

namespace {

int DigitValue(char16_t c, unsigned radix) {
  int value = -1;
  if (c >= u'0' && c <= u'9') value = c - u'0';
  if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

}  // namespace

base::Result<uint64_t> TextToUint(base::Ucs2View text) {
  base::Text upper = TRY(UpperAscii(text));
  base::Ucs2View digits = upper.view();
  unsigned radix = 10;
  if (const size_t prefix = digits.find(u"0X"); prefix != base::Ucs2View::npos) {
    digits.remove_prefix(prefix + 2);
    radix = 16;
  }
  uint64_t number = 0;
  for (char16_t c : digits) {
    const int digit = DigitValue(c, radix);
    if (digit < 0) break;
    if (number > (~uint64_t{0} - static_cast<uint64_t>(digit)) / radix) return base::kBufferTooSmall;
    number = number * radix + static_cast<uint64_t>(digit);
  }
  return number;
}

base::Result<base::Text> NumberToText(uint64_t bits, uint8_t format) {
  if (format > 3) return base::kUnsupported;
  const bool hex = format >= 2;
  const char* digit_chars = format == 3 ? "0123456789ABCDEF" : "0123456789abcdef";
  const bool negative = !hex && static_cast<int64_t>(bits) < 0;
  uint64_t magnitude = negative ? ~bits + 1 : bits;
  char16_t digits[21];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(digit_chars[magnitude % (hex ? 16 : 10)]);
    magnitude /= hex ? 16 : 10;
  } while (magnitude != 0);
  base::Text text = TRY(base::Text::WithLength(count + (negative ? 1 : 0)));
  size_t at = 0;
  if (negative) text.data()[at++] = u'-';
  while (count != 0) text.data()[at++] = digits[--count];
  return text;
}

base::Result<base::Text> UpperAscii(base::Ucs2View text) {
  base::Text copy = TRY(base::Text::Copy(text));
  for (size_t i = 0; i < copy.length(); ++i) copy.data()[i] = base::Ucs2Upper(copy.data()[i]);
  return copy;
}

}  // namespace engine
