/*
 * Reads configuration strings as views into the caller's text, without copying, so the views are
 * good only as long as that text. A string can be matched to a store by its header, the text
 * behind its path walked field by field, and a field's digits turned into a number. Text that does
 * not fit shows as false or nothing.
 */
#include "boards/qemu/config_fields.h"

namespace board {
namespace {

constexpr std::u16string_view kGuidField = u"GUID=";
constexpr std::u16string_view kPathField = u"&PATH=";

std::optional<uint8_t> HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return static_cast<uint8_t>(c - u'0');
  if (c >= u'a' && c <= u'f') return static_cast<uint8_t>(c - u'a' + 10);
  if (c >= u'A' && c <= u'F') return static_cast<uint8_t>(c - u'A' + 10);
  return std::nullopt;
}

}  // namespace

bool NamesStore(std::u16string_view config, const uefi::Guid& guid) {
  if (config.substr(0, kGuidField.size()) != kGuidField) return false;
  const std::u16string_view digits = config.substr(kGuidField.size());
  if (digits.size() < 2 * sizeof(uefi::Guid)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&guid);
  for (size_t i = 0; i < sizeof(uefi::Guid); ++i) {
    const std::optional<uint8_t> high = HexDigit(digits[2 * i]);
    const std::optional<uint8_t> low = HexDigit(digits[2 * i + 1]);
    // The digits follow the bytes in memory, so on a little-endian machine a first GUID field of
    // 0x5C1E7F94 reads 947F1E5C.
    if (!high || !low || (*high << 4 | *low) != bytes[i]) return false;
  }
  return digits.size() == 2 * sizeof(uefi::Guid) || digits[2 * sizeof(uefi::Guid)] == u'&';
}

std::optional<std::u16string_view> FieldsBehindHeader(std::u16string_view config) {
  const size_t path = config.find(kPathField);
  if (path == std::u16string_view::npos) return std::nullopt;
  const size_t end = config.find(u'&', path + kPathField.size());
  // An empty view, not nothing: the path is there but no fields follow it.
  if (end == std::u16string_view::npos) return config.substr(config.size());
  return config.substr(end);
}

std::optional<FieldWalk::Field> FieldWalk::Next() {
  while (!rest_.empty() && rest_.front() == u'&') rest_.remove_prefix(1);
  if (rest_.empty()) return std::nullopt;
  const size_t end = rest_.find(u'&');
  const std::u16string_view field = rest_.substr(0, end);
  rest_ = end == std::u16string_view::npos ? std::u16string_view() : rest_.substr(end);
  const size_t equals = field.find(u'=');
  if (equals == std::u16string_view::npos) return Field{field, std::nullopt};
  // Only the first '=' splits, so A=1=2 has the value 1=2, and A= has an empty value where a bare
  // A has none.
  return Field{field.substr(0, equals), field.substr(equals + 1)};
}

std::optional<uint64_t> HexNumber(std::u16string_view digits) {
  // Sixteen digits fill the 64 bits exactly; a 17th would push the first out of the top.
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  uint64_t value = 0;
  for (const char16_t c : digits) {
    const std::optional<uint8_t> digit = HexDigit(c);
    if (!digit) return std::nullopt;
    value = value << 4 | *digit;
  }
  return value;
}

}  // namespace board
