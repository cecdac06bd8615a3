#include "engine/text/color_sequence.h"

namespace engine {
namespace {

// ANSI colour numbers (30-37 less 30) in UEFI order: black, red, green, brown, blue, magenta, cyan, light grey.
constexpr uint8_t kAnsiToUefi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t ColorNumber(uint32_t number, uint32_t first) {
  return (number >= first && number < first + 8) ? kAnsiToUefi[number - first] : 0;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The index of the next "m" at or after from, or npos.
size_t FindM(base::Ucs2View text, size_t from) { return text.find(u'm', from); }

bool StartsWithWrittenEscape(base::Ucs2View text) { return text.starts_with(u"\\x1b["); }

}  // namespace

std::optional<ColorEscape> ReadColorEscape(base::Ucs2View text, uint8_t attribute) {
  if (text.size() < 3 || text[0] != kEscape || text[1] != u'[') return std::nullopt;
  uint32_t numbers[3] = {};
  bool present[3] = {};
  size_t part = 0;
  size_t end = 0;
  const size_t limit = text.size() < kMaxColorEscapeLength ? text.size() : kMaxColorEscapeLength;
  for (size_t i = 2; i < limit && end == 0; ++i) {
    const char16_t c = text[i];
    if (IsDigit(c)) {
      numbers[part] = numbers[part] * 10 + (c - u'0');  // at most seven digits fit in the length
      present[part] = true;
    } else if (c == u';') {
      if (++part == 3) return std::nullopt;
    } else if (c == u'm') {
      end = i;
    } else {
      return std::nullopt;
    }
  }
  if (end == 0) return std::nullopt;

  // The numbers take their places as ParseColorEscape gives them: a lone number is the background, a pair is the
  // bright flag and the background.
  enum Place : uint8_t { kBright, kForeground, kBackground };
  static constexpr Place kPlaces[3][3] = {{kBackground}, {kBright, kBackground}, {kBright, kForeground, kBackground}};
  uint32_t value[3] = {};
  bool given[3] = {};
  for (size_t p = 0; p <= part; ++p) {
    value[kPlaces[part][p]] = numbers[p];
    given[kPlaces[part][p]] = present[p];
  }

  uint8_t bright = attribute & 0x08;
  uint8_t foreground = attribute & 0x07;
  uint8_t background = (attribute >> 4) & 0x07;
  if (given[kBright]) bright = value[kBright] == 1 ? 0x08 : 0;
  if (given[kForeground]) foreground = ColorNumber(value[kForeground], 30);
  if (given[kBackground]) background = ColorNumber(value[kBackground], 40);
  const uint8_t result = static_cast<uint8_t>((attribute & 0x80) | (background << 4) | bright | foreground);
  return ColorEscape{end + 1, result};
}

base::Result<base::Text> StripEscapeSequences(base::Ucs2View text) {
  base::Text out = TRY(base::Text::WithLength(text.size()));
  size_t written = 0;
  size_t i = 0;
  while (i < text.size()) {
    const base::Ucs2View rest = text.substr(i);
    const bool opener = rest.starts_with(u"\x1b[") || StartsWithWrittenEscape(rest);
    if (opener) {
      const size_t m = FindM(text, i + 2);
      if (m != base::Ucs2View::npos) {
        i = m + 1;
        continue;
      }
    }
    out.data()[written++] = text[i++];
  }
  out.data()[written] = 0;
  out.TrimAtTerminator();
  return out;
}

void ColorCarry::Remember(base::Ucs2View line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != kEscape) continue;
    const std::optional<ColorEscape> escape = ReadColorEscape(line.substr(i), 0);
    if (!escape) continue;
    for (size_t k = 0; k < escape->length; ++k) chars_[k] = line[i + k];
    length_ = escape->length;
    i += escape->length - 1;
  }
}

}  // namespace engine
