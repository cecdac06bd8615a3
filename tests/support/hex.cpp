#include "tests/support/hex.h"

#include <cstdio>
#include <cstdlib>

namespace test {
namespace {
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

ByteVector Hex(std::string_view text) {
  ByteVector out;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\n') continue;
    const int nibble = Nibble(c);
    if (nibble < 0) {
      std::fprintf(stderr, "Hex: bad character '%c' in \"%.*s\"\n", c, static_cast<int>(text.size()), text.data());
      std::abort();
    }
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  if (high >= 0) {
    std::fprintf(stderr, "Hex: odd number of digits in \"%.*s\"\n", static_cast<int>(text.size()), text.data());
    std::abort();
  }
  return out;
}

ByteVector Ucs2Bytes(std::u16string_view text, Terminator terminator) {
  ByteVector out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminator == Terminator::kWith) out.insert(out.end(), {0, 0});
  return out;
}

}  // namespace test
