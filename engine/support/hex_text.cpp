#include "engine/support/hex_text.h"

namespace engine {
namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

char16_t Digit(unsigned value, bool upper) { return (upper ? u"0123456789ABCDEF" : u"0123456789abcdef")[value & 0xF]; }

class HexOut {
 public:
  explicit HexOut(base::Text& text) : text_(text) {}
  void Put(unsigned value, int digits, bool upper) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text_.data()[at_++] = Digit(value >> shift, upper);
  }

 private:
  base::Text& text_;
  size_t at_ = 0;
};

}  // namespace

size_t CountHexDigits(base::Ucs2View text) {
  size_t count = 0;
  while (count < text.size() && HexValue(text[count]) >= 0) ++count;
  return count;
}

base::Result<HexNumber> HexTextToBytes(base::MutableBytes out, base::Ucs2View text) {
  const size_t digits = CountHexDigits(text);
  const size_t bytes = HexBytesNeeded(digits);
  if (bytes > out.size()) return base::kBufferTooSmall;
  for (size_t i = 0; i < bytes; ++i) out[i] = 0;
  for (size_t i = 0; i < digits; ++i) {
    const size_t from_end = digits - 1 - i;  // nibble index, 0 = least significant
    out[from_end / 2] |= static_cast<uint8_t>(HexValue(text[i]) << ((from_end % 2) * 4));
  }
  return HexNumber{bytes, digits};
}

base::Result<base::Text> HexTextToUnits(base::Ucs2View text) {
  const size_t units = CountHexDigits(text) / 4;
  base::Text out = TRY(base::Text::WithLength(units));
  for (size_t i = 0; i < units; ++i) {
    unsigned unit = 0;
    for (size_t d = 0; d < 4; ++d) unit = unit << 4 | static_cast<unsigned>(HexValue(text[i * 4 + d]));
    out.data()[i] = static_cast<char16_t>(unit);
  }
  return out;
}

base::Result<size_t> BytesToHexText(std::span<char16_t> out, base::Bytes data) {
  if (out.size() < data.size() * 2 + 1) return base::kBufferTooSmall;
  size_t at = 0;
  for (size_t i = data.size(); i-- > 0;) {
    out[at++] = Digit(data[i] >> 4, true);
    out[at++] = Digit(data[i], true);
  }
  out[at] = 0;
  return at;
}

base::Result<base::Text> ValueToHexText(base::Bytes value) {
  if (value.size() <= 8) {
    base::Text text = TRY(base::Text::WithLength(value.size() * 2));
    TRY(BytesToHexText(std::span<char16_t>(text.data(), text.length() + 1), value));
    return text;
  }
  const size_t characters = (value.size() + 1) / 2;
  base::Text text = TRY(base::Text::WithLength(characters * 4));
  HexOut out(text);
  for (size_t i = 0; i < characters; ++i) {
    const unsigned low = value[i * 2];
    const unsigned high = i * 2 + 1 < value.size() ? value[i * 2 + 1] : 0;
    out.Put(high << 8 | low, 4, true);
  }
  return text;
}

base::Result<base::Text> StringToHexText(base::Ucs2View string) {
  base::Text text = TRY(base::Text::WithLength(string.size() * 4));
  HexOut out(text);
  for (char16_t c : string) out.Put(c, 4, false);
  return text;
}

base::Result<base::Text> BlockToHexText(base::Bytes block) {
  base::Text text = TRY(base::Text::WithLength(block.size() * 2));
  HexOut out(text);
  for (uint8_t byte : block) out.Put(byte, 2, false);
  return text;
}

}  // namespace engine
