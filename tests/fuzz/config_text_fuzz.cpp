// Any bytes as UCS-2 configuration text and as language lists: the hex decoders, the answers' checks and value
// decoders, the value stripper, the colour escape, the language matching and the splitting of language-code lists
// stay inside their input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/strings/color_escape.h"
#include "engine/strings/language_list.h"
#include "engine/strings/language_match.h"
#include "engine/support/config_string.h"
#include "engine/support/format_string.h"
#include "engine/support/hex_text.h"

// Reads the same input twice, as 16-bit units for the configuration functions and as single bytes
// for the language lists. Results with a checkable bound abort when they break it; the other calls
// are only run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> text(size / 2);
  // The copy gives aligned, writable units; an odd last byte is dropped.
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  const base::Ucs2View view(text.data(), text.size());

  uint8_t number[16];
  (void)engine::HexTextToBytes(number, view);
  (void)engine::HexTextToUnits(view);
  (void)engine::ParseFieldWidth(view);
  engine::ColorEscapeNumbers colours;
  // Empty text is exempt, since even a result of 0 reaches its length.
  if (engine::ParseColorEscape(view, colours) >= text.size() && !text.empty()) std::abort();
  (void)engine::ValidateConfigString(view, engine::StoreKind::kBuffer);
  (void)engine::ValidateConfigString(view, engine::StoreKind::kNameValue);
  // Widths run from 0 to 23.
  const size_t width = size == 0 ? 0 : data[0] % 24;
  if (auto value = engine::DecodeBufferValue(view, width); value && value->size() < width) std::abort();
  if (auto value = engine::DecodeNameValue(view, u"Setup", width); value && value->size() < width) std::abort();
  // Takes the vector itself, so it follows the last use of view, which shares that storage.
  if (engine::StripConfigValues(text) > text.size()) std::abort();

  const std::string_view ascii(reinterpret_cast<const char*>(data), size);
  const size_t split = ascii.find('|');
  const std::string_view supported = ascii.substr(0, split);
  // "en|fr" offers en and asks for fr; without a bar the whole input serves as both.
  const std::string_view wanted = split == std::string_view::npos ? ascii : ascii.substr(split + 1);
  const auto chosen = engine::GetBestLanguage(supported, {wanted, "en-US"});
  // The choice must point into the supported list, not into the wanted text or the literal.
  if (chosen && (chosen->data() < supported.data() || chosen->data() + chosen->size() > supported.end())) {
    std::abort();
  }
  (void)engine::FindLanguageByPrefix(supported, wanted);
  engine::ForEachLanguageCode(ascii, [&](std::string_view code) {
    if (code.empty() || code.find(';') != std::string_view::npos || code.data() < ascii.data() ||
        code.data() + code.size() > ascii.end()) {
      std::abort();
    }
  });
  return 0;
}
