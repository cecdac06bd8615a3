#include "gui/widgets/option_tags.h"

#include <algorithm>

namespace gui {
namespace {

uint32_t Hex(std::u16string_view s, size_t at, size_t digits) {
  uint32_t v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char16_t c = s[at + i];
    uint32_t d = 0;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    v = v << 4 | d;
  }
  return v;
}

constexpr size_t kColorTagText = 25;
constexpr size_t kStatusTagText = 13;
constexpr Color kStatusRed = 0xffff0037;
constexpr Color kStatusWhite = 0xffffffff;

}  // namespace

std::optional<ColorTag> ParseColorTag(std::u16string_view s) {
  if (s.size() < kColorTagText || s[0] != u'[' || s[1] != u':' || s[2] != u'C') return std::nullopt;
  const size_t n = Hex(s, 4, 2);
  return ColorTag{std::u16string(s.substr(kColorTagText, std::min(n, s.size() - kColorTagText))), Hex(s, 7, 8),
                  Hex(s, 16, 8)};
}

bool IsStatusTag(std::u16string_view s) { return s.size() > 12 && s[0] == u'[' && s[1] == u':' && s[12] == u']'; }

std::optional<StatusTag> ParseStatusTag(std::u16string_view s) {
  if (!IsStatusTag(s)) return std::nullopt;
  const size_t n = Hex(s, 4, 2);
  const size_t from = std::min(kStatusTagText, s.size());
  return StatusTag{s[2] == u'N', s[7] == u'R' ? kStatusRed : kStatusWhite,
                   std::u16string(s.substr(from, std::min(n, s.size() - from)))};
}

}  // namespace gui
