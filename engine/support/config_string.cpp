#include "engine/support/config_string.h"

#include <string_view>

namespace engine {

size_t StripConfigValues(std::span<char16_t> text) {
  constexpr std::u16string_view kValue = u"&VALUE=";
  size_t length = 0;
  while (length < text.size() && text[length] != 0) ++length;
  const std::u16string_view in(text.data(), length);
  size_t read = 0;
  size_t write = 0;
  while (read < length) {
    if (in.substr(read, kValue.size()) == kValue) {
      read += kValue.size();
      while (read < length && in[read] != u'&') ++read;
      continue;
    }
    text[write++] = text[read++];
  }
  if (write < text.size()) text[write] = 0;
  return write;
}

}  // namespace engine
