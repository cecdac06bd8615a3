#include "net/ipv4.h"

namespace net {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

base::Result<Ipv4> ParseIpv4(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  Ipv4 address;
  for (int part = 0; part < 4; ++part) {
    if (part != 0) {
      if (at >= text.size() || text[at] != u'.') return base::kInvalidParameter;
      ++at;
    }
    if (at >= text.size() || !IsDigit(text[at])) return base::kInvalidParameter;
    uint32_t value = 0;
    while (at < text.size() && IsDigit(text[at])) {
      value = value * 10 + static_cast<uint32_t>(text[at] - u'0');
      if (value > 255) return base::kInvalidParameter;
      ++at;
    }
    address.bytes[part] = static_cast<uint8_t>(value);
  }
  if (at < text.size() && !IsBlank(text[at])) return base::kInvalidParameter;
  return address;
}

}  // namespace net
