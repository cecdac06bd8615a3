#include "gui/widgets/widget_values.h"

#include <cstring>

namespace gui {

bool IsNumber(ValueType t) {
  const auto c = static_cast<uint32_t>(t);
  return (c >= 101 && c <= 104) || (c >= 110 && c <= 113);
}
bool IsSigned(ValueType t) {
  const auto c = static_cast<uint32_t>(t);
  return c >= 110 && c <= 113;
}
bool IsTextType(ValueType t) {
  return t == ValueType::kText || t == ValueType::kOption || t == ValueType::kPassword || t == ValueType::kDisplayText;
}
int NumberWidth(ValueType t) {
  switch (t) {
    case ValueType::kU8:
    case ValueType::kI8:
      return 1;
    case ValueType::kU16:
    case ValueType::kI16:
      return 2;
    case ValueType::kU32:
    case ValueType::kI32:
      return 4;
    case ValueType::kU64:
    case ValueType::kI64:
      return 8;
    default:
      return 0;
  }
}

std::u16string_view TextOf(base::Bytes value) {
  const size_t units = value.size() / 2;
  size_t n = 0;
  for (; n < units; ++n) {
    char16_t c;
    std::memcpy(&c, value.data() + 2 * n, 2);
    if (c == 0) break;
  }
  // Value buffers come from Buffer, whose storage is aligned for any scalar.
  return {reinterpret_cast<const char16_t*>(value.data()), n};  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

base::Result<base::Buffer> TextValue(std::u16string_view text) {
  base::Buffer b = TRY(base::Buffer::Allocate((text.size() + 1) * 2));
  if (!text.empty()) std::memcpy(b.data(), text.data(), text.size() * 2);
  return b;
}

base::Result<base::Buffer> NumberValue(uint64_t v) {
  base::Buffer b = TRY(base::Buffer::Allocate(8));
  std::memcpy(b.data(), &v, 8);
  return b;
}

namespace value_format {
namespace {

template <typename T>
T Load(base::Bytes b) {
  T v;
  std::memcpy(&v, b.data(), sizeof v);
  return v;
}

std::u16string HexText(uint64_t v) {
  if (v == 0) return u"0";
  std::u16string s;
  while (v != 0) {
    s.insert(s.begin(), u"0123456789ABCDEF"[v & 0xF]);
    v >>= 4;
  }
  return s;
}

std::u16string TwoDigits(unsigned v) {
  std::u16string s;
  s.push_back(static_cast<char16_t>(u'0' + (v / 10) % 10));
  s.push_back(static_cast<char16_t>(u'0' + v % 10));
  return s;
}

}  // namespace

std::optional<int64_t> ReadNumber(base::Bytes value, ValueType type) {
  const int width = NumberWidth(type);
  if (width == 0 || value.size() < static_cast<size_t>(width)) return std::nullopt;
  switch (type) {
    case ValueType::kU8:
      return Load<uint8_t>(value);
    case ValueType::kU16:
      return Load<uint16_t>(value);
    case ValueType::kU32:
      return Load<uint32_t>(value);
    case ValueType::kI8:
      return Load<int8_t>(value);
    case ValueType::kI16:
      return Load<int16_t>(value);
    case ValueType::kI32:
      return Load<int32_t>(value);
    default:
      return Load<int64_t>(value);
  }
}

std::u16string DecimalText(int64_t v, bool as_unsigned) {
  const bool negative = !as_unsigned && v < 0;
  // The magnitude as unsigned, so that the smallest number needs no special case.
  uint64_t m = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::u16string s;
  do {
    s.push_back(static_cast<char16_t>(u'0' + m % 10));
    m /= 10;
  } while (m != 0);
  if (negative) s.push_back(u'-');
  return {s.rbegin(), s.rend()};
}

std::u16string FormatTime(base::Bytes time, bool with_seconds) {
  if (time.size() < 7) return {};
  std::u16string s = TwoDigits(time[4]) + u":" + TwoDigits(time[5]);
  if (with_seconds) s += u":" + TwoDigits(time[6]);
  return s;
}

std::optional<std::u16string> ValueToText(base::Bytes value, ValueType type, DisplayBase base) {
  if (IsNumber(type)) {
    const std::optional<int64_t> v = ReadNumber(value, type);
    if (!v) return std::nullopt;
    switch (base) {
      case DisplayBase::kSigned:
        // Unsigned types read back as their own value: a 64-bit value from 2^63 up is not negative.
        return DecimalText(*v, !IsSigned(type));
      case DisplayBase::kUnsigned:
        return DecimalText(*v, true);
      case DisplayBase::kHex:
        return HexText(static_cast<uint64_t>(*v));
    }
    return std::u16string();
  }
  if (IsTextType(type)) return std::u16string(TextOf(value));
  switch (type) {
    case ValueType::kBoolean:
      if (value.empty()) return std::nullopt;
      return std::u16string(value[0] != 0 ? u"1" : u"0");
    case ValueType::kDate: {
      if (value.size() < 4) return std::nullopt;
      const uint16_t year = Load<uint16_t>(value);
      std::u16string y = DecimalText(year, true);
      while (y.size() < 4) y.insert(y.begin(), u'0');
      return TwoDigits(value[2]) + u"/" + TwoDigits(value[3]) + u"/" + y;
    }
    case ValueType::kTime:
    case ValueType::kTimeNoSeconds:
      if (value.size() < 7) return std::nullopt;
      return FormatTime(value, type == ValueType::kTime);
    default:
      return std::nullopt;
  }
}

std::optional<base::Buffer> TextToValue(std::u16string_view text, ValueType type, DisplayBase base) {
  if (IsNumber(type)) {
    uint64_t v = 0;
    if (base == DisplayBase::kSigned || base == DisplayBase::kUnsigned) {
      size_t i = 0;
      while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
      bool negative = false;
      if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
      bool overflow = false;
      for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const uint64_t d = text[i] - u'0';
        if (v > (UINT64_MAX - d) / 10) overflow = true;
        v = v * 10 + d;
      }
      if (overflow) v = UINT64_MAX;
      if (negative) v = 0 - v;
    } else {
      for (char16_t c : text) {
        uint64_t d;
        if (c >= u'0' && c <= u'9') {
          d = c - u'0';
        } else if (c >= u'A' && c <= u'F') {
          d = c - u'A' + 10;
        } else if (c >= u'a' && c <= u'f') {
          d = c - u'a' + 10;
        } else {
          return std::nullopt;
        }
        v = v << 4 | d;
      }
    }
    base::Result<base::Buffer> b = NumberValue(v);
    if (!b) return std::nullopt;
    return std::move(b.value());
  }
  if (type == ValueType::kText || type == ValueType::kOption || type == ValueType::kPassword) {
    base::Result<base::Buffer> b = TextValue(text);
    if (!b) return std::nullopt;
    return std::move(b.value());
  }
  return std::nullopt;
}

uint16_t CountDigitsOf(DisplayBase base, int64_t v) {
  uint16_t n = 0;
  uint64_t m = static_cast<uint64_t>(v);
  switch (base) {
    case DisplayBase::kSigned:
      if (v < 0) {
        ++n;
        m = 0 - m;
      }
      for (; m != 0; m /= 10) ++n;
      return n;
    case DisplayBase::kUnsigned:
      for (; m != 0; m /= 10) ++n;
      return n;
    case DisplayBase::kHex:
      for (; m != 0; m >>= 4) ++n;
      return n;
  }
  return 0;
}

uint16_t CountDigits(DisplayBase base, base::Bytes value, ValueType type) {
  const std::optional<int64_t> v = ReadNumber(value, type);
  if (!v) return 0;
  // An unsigned number has no sign to count, however large it is.
  if (base == DisplayBase::kSigned && !IsSigned(type)) base = DisplayBase::kUnsigned;
  return CountDigitsOf(base, *v);
}

}  // namespace value_format
}  // namespace gui
