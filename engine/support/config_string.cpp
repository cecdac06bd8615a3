#include "engine/support/config_string.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/support/hex_text.h"

namespace engine {
namespace {

constexpr std::u16string_view kValueField = u"&VALUE=";
constexpr std::u16string_view kPathField = u"&PATH=";

// The pieces one after the other in one allocation.
base::Result<base::Text> Join(std::initializer_list<base::Ucs2View> pieces) {
  size_t length = 0;
  for (base::Ucs2View piece : pieces) length += piece.size();
  base::Text text = TRY(base::Text::WithLength(length));
  size_t at = 0;
  for (base::Ucs2View piece : pieces) {
    if (!piece.empty()) std::memcpy(text.data() + at, piece.data(), piece.size() * sizeof(char16_t));
    at += piece.size();
  }
  return text;
}

// A number as lower-case hex without leading zeros, into a small fixed buffer.
class HexNumberText {
 public:
  explicit HexNumberText(uint32_t value) {
    char16_t reversed[8];
    size_t count = 0;
    do {
      reversed[count++] = u"0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i) digits_[i] = reversed[count - 1 - i];
    length_ = count;
  }
  base::Ucs2View view() const { return base::Ucs2View(digits_, length_); }

 private:
  char16_t digits_[8] = {};
  size_t length_ = 0;
};

}  // namespace

size_t StripConfigValues(std::span<char16_t> text) {
  size_t length = 0;
  while (length < text.size() && text[length] != 0) ++length;
  const std::u16string_view in(text.data(), length);
  size_t read = 0;
  size_t write = 0;
  while (read < length) {
    if (in.substr(read, kValueField.size()) == kValueField) {
      read += kValueField.size();
      while (read < length && in[read] != u'&') ++read;
      continue;
    }
    text[write++] = text[read++];
  }
  if (write < text.size()) text[write] = 0;
  return write;
}

base::Result<base::Text> BuildConfigHeader(const uefi::Guid& guid, base::Ucs2View name, base::Bytes device_path) {
  const base::Text guid_text =
      TRY(BlockToHexText(base::Bytes(reinterpret_cast<const uint8_t*>(&guid), sizeof(uefi::Guid))));
  const base::Text name_text = TRY(StringToHexText(name));
  const base::Text path_text = TRY(BlockToHexText(device_path));
  return Join({u"GUID=", guid_text, u"&NAME=", name_text, kPathField, path_text});
}

base::Result<base::Text> BufferRequest(base::Ucs2View header, uint32_t offset, uint32_t width) {
  return Join({header, u"&OFFSET=", HexNumberText(offset).view(), u"&WIDTH=", HexNumberText(width).view()});
}

base::Result<base::Text> NameValueRequest(base::Ucs2View header, base::Ucs2View name) {
  return Join({header, u"&", name});
}

base::Result<base::Text> BufferResponse(base::Ucs2View header, base::Bytes value) {
  if (value.size() > UINT32_MAX) return base::kInvalidParameter;
  base::Text digits = TRY(base::Text::WithLength(value.size() * 2));
  TRY(BytesToHexText(std::span<char16_t>(digits.data(), digits.length() + 1), value));
  return Join(
      {header, u"&OFFSET=0&WIDTH=", HexNumberText(static_cast<uint32_t>(value.size())).view(), kValueField, digits});
}

base::Result<base::Text> NameValueResponse(base::Ucs2View header, base::Ucs2View name, base::Bytes value) {
  const base::Text digits = TRY(ValueToHexText(value));
  return Join({header, u"&", name, u"=", digits, u"&"});
}

base::Status ValidateConfigString(base::Ucs2View text, StoreKind kind) {
  if (text.substr(0, 5) != u"GUID=") return base::kNotFound;
  static constexpr std::u16string_view kBufferFields[] = {u"&NAME=", kPathField, u"&OFFSET=", u"&WIDTH=", kValueField};
  const size_t count = kind == StoreKind::kBuffer ? std::size(kBufferFields) : 2;
  size_t from = 5;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = text.find(kBufferFields[i], from);
    if (at == base::Ucs2View::npos) return base::kNotFound;
    from = at + kBufferFields[i].size();
  }
  return base::kSuccess;
}

base::Result<base::Buffer> DecodeBufferValue(base::Ucs2View text, size_t width) {
  const size_t at = text.find(kValueField);
  if (at == base::Ucs2View::npos) return base::kNotFound;
  const base::Ucs2View digits = text.substr(at + kValueField.size());
  const size_t needed = HexBytesNeeded(CountHexDigits(digits));
  base::Buffer value = TRY(base::Buffer::Allocate(needed > width ? needed : width));
  if (needed != 0) TRY(HexTextToBytes(base::MutableBytes(value.data(), value.size()), digits));
  return value;
}

base::Result<base::Buffer> DecodeNameValue(base::Ucs2View text, base::Ucs2View name, size_t width) {
  // The name is looked for as a field of its own after the header, so that digits of NAME= or PATH= that happen
  // to spell it are not taken for it.
  const size_t path = text.find(kPathField);
  if (path == base::Ucs2View::npos || name.empty()) return base::kNotFound;
  size_t at = path + kPathField.size();
  while (true) {
    at = text.find(u'&', at);
    if (at == base::Ucs2View::npos) return base::kNotFound;
    const base::Ucs2View field = text.substr(at + 1);
    if (field.substr(0, name.size()) == name && field.size() > name.size() && field[name.size()] == u'=') {
      at += 1 + name.size() + 1;
      break;
    }
    ++at;
  }
  const base::Ucs2View digits = text.substr(at);
  if (width <= 8) {
    const size_t needed = HexBytesNeeded(CountHexDigits(digits));
    base::Buffer value = TRY(base::Buffer::Allocate(needed > width ? needed : width));
    if (needed != 0) TRY(HexTextToBytes(base::MutableBytes(value.data(), value.size()), digits));
    return value;
  }
  const base::Text units = TRY(HexTextToUnits(digits));
  const size_t needed = units.length() * sizeof(char16_t);
  base::Buffer value = TRY(base::Buffer::Allocate(needed > width ? needed : width));
  if (needed != 0) std::memcpy(value.data(), units.c_str(), needed);
  return value;
}

}  // namespace engine
