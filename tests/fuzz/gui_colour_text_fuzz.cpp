// Texts with colour sequences come from HII strings and board providers: stripping and breaking them never reads
// outside the text, and every kept character has its colour.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "gui/widgets/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  const gui::StyledText styled = gui::StripColorSequences(text, 0xff123456);
  if (styled.text.size() != styled.colors.size() || styled.text.size() > text.size()) __builtin_trap();
  gui::TextFont font;  // no font host: every character measures 0
  size_t at = 0;
  for (int lines = 0; at < styled.text.size() && lines < 100000; ++lines) {
    const size_t n = gui::FindLineBreak(std::u16string_view(styled.text).substr(at), font, 100);
    if (n == 0) __builtin_trap();
    at += n;
  }
  return 0;
}
