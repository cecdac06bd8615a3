// Option texts come from the forms of any driver: a colour or status tag is read only inside its text, and what a
// tag shows is part of it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "gui/widgets/option_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  if (const auto tag = gui::ParseColorTag(text)) {
    if (text.size() < 25 || tag->text.size() > text.size() - 25) __builtin_trap();
  }
  if (const auto tag = gui::ParseStatusTag(text)) {
    if (!gui::IsStatusTag(text) || tag->text.size() > text.size() - 13) __builtin_trap();
  }
  return 0;
}
