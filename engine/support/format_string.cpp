#include "engine/support/format_string.h"

#include <cstring>

#include "engine/support/status_text.h"

namespace engine {
namespace {

class Output {
 public:
  explicit Output(std::span<char16_t> out) : out_(out) {}

  bool full() const { return position_ + 1 >= out_.size(); }

  void Put(char16_t c) {
    if (full()) {
      truncated_ = true;
      return;
    }
    out_[position_++] = c;
  }
  void PutAscii(const char* text) {
    for (; text != nullptr && *text != 0; ++text) Put(static_cast<uint8_t>(*text));
  }
  void PutUcs2(const char16_t* text) {
    for (; text != nullptr && *text != 0; ++text) Put(*text);
  }
  void Pad(char16_t fill, uint64_t count) {
    // The width may come from an argument: stop once the buffer is full instead of counting it all out.
    for (uint64_t i = 0; i < count; ++i) {
      if (full()) {
        truncated_ = true;
        return;
      }
      Put(fill);
    }
  }

  FormatOutcome Finish() {
    if (!out_.empty()) out_[position_] = 0;
    return {position_, truncated_};
  }

 private:
  std::span<char16_t> out_;
  size_t position_ = 0;
  bool truncated_ = false;
};

class Arguments {
 public:
  explicit Arguments(std::span<const uint64_t> slots) : slots_(slots) {}
  uint64_t Next() { return next_ < slots_.size() ? slots_[next_++] : 0; }

 private:
  std::span<const uint64_t> slots_;
  size_t next_ = 0;
};

enum class Case : uint8_t { kLower, kUpper };

struct NumberFormat {
  bool zero_pad = false;
  uint64_t width = 0;
};

void PutNumber(Output& out, uint64_t value, Radix radix, Signedness signedness, Case letter_case, NumberFormat format) {
  char16_t digits[kIntegerTextSize];
  size_t count = IntegerToText(digits, value, radix, signedness);
  const bool negative = count > 0 && digits[count - 1] == u'-';
  const uint64_t padding = format.width > count ? format.width - count : 0;
  if (format.zero_pad) {
    // The sign goes before the zeros: -0042, not 00-42.
    if (negative) {
      out.Put(u'-');
      --count;
    }
    out.Pad(u'0', padding);
  } else {
    out.Pad(u' ', padding);
  }
  while (count > 0) {
    const char16_t c = digits[--count];
    out.Put(letter_case == Case::kUpper ? base::Ucs2Upper(c) : c);
  }
}

void PutGuid(Output& out, const uefi::Guid* guid, Case letter_case) {
  if (guid == nullptr) return;
  const NumberFormat w2{true, 2}, w4{true, 4}, w8{true, 8};
  auto hex = [&](uint64_t value, NumberFormat width) {
    PutNumber(out, value, Radix::kHex, Signedness::kUnsigned, letter_case, width);
  };
  hex(guid->data1, w8);
  out.Put(u'-');
  hex(guid->data2, w4);
  out.Put(u'-');
  hex(guid->data3, w4);
  out.Put(u'-');
  hex(guid->data4[0], w2);
  hex(guid->data4[1], w2);
  out.Put(u'-');
  for (int i = 2; i < 8; ++i) hex(guid->data4[i], w2);
}

void PutStatus(Output& out, uint64_t raw) {
  if (const char* name = StatusToText(base::Status(raw))) {
    out.PutAscii(name);
    return;
  }
  out.PutAscii("Status Code(");
  PutNumber(out, raw & 0xFFFFFFFF, Radix::kHex, Signedness::kUnsigned, Case::kUpper, {});
  out.Put(u')');
}

template <typename T>
const T* PointerOf(uint64_t slot) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(slot));
}

// Handles one directive; `format` points just past the '%'. Returns the position after it.
const char16_t* FormatDirective(Output& out, const char16_t* format, Arguments& args) {
  NumberFormat number;
  bool is_long = false;
  bool seen_digit = false;
  for (;; ++format) {
    const char16_t c = *format;
    if (c == u'0' && !seen_digit) {
      number.zero_pad = true;
    } else if (c >= u'0' && c <= u'9') {
      seen_digit = true;
      if (number.width < 0xFFFFFFFF) number.width = number.width * 10 + (c - u'0');
    } else if (c == u'*') {
      number.width = static_cast<uint32_t>(args.Next());
    } else if (c == u'l') {
      is_long = true;
    } else {
      break;
    }
  }
  const char16_t directive = *format;
  if (directive == 0) return format;
  switch (directive) {
    case u's':
      out.PutUcs2(PointerOf<char16_t>(args.Next()));
      break;
    case u'S':
    case u'a':
      out.PutAscii(PointerOf<char>(args.Next()));
      break;
    case u'c':
      out.Put(static_cast<char16_t>(args.Next()));
      break;
    case u'd':
    case u'i': {
      const uint64_t slot = args.Next();
      const int64_t value = is_long ? static_cast<int64_t>(slot) : static_cast<int32_t>(static_cast<uint32_t>(slot));
      PutNumber(out, static_cast<uint64_t>(value), Radix::kDecimal, Signedness::kSigned, Case::kLower, number);
      break;
    }
    case u'x':
    case u'X': {
      const uint64_t slot = args.Next();
      PutNumber(out, is_long ? slot : static_cast<uint32_t>(slot), Radix::kHex, Signedness::kUnsigned,
                directive == u'X' ? Case::kUpper : Case::kLower, number);
      break;
    }
    case u'p':
      PutNumber(out, args.Next(), Radix::kHex, Signedness::kUnsigned, Case::kUpper, number);
      break;
    case u'g':
    case u'G':
      PutGuid(out, PointerOf<uefi::Guid>(args.Next()), directive == u'G' ? Case::kUpper : Case::kLower);
      break;
    case u'r':
      PutStatus(out, args.Next());
      break;
    default:
      out.Put(directive);
      break;
  }
  return format + 1;
}

}  // namespace

FormatOutcome FormatInto(std::span<char16_t> out, const char16_t* format, std::span<const uint64_t> args) {
  Output output(out);
  Arguments arguments(args);
  while (format != nullptr && *format != 0) {
    if (*format != u'%') {
      output.Put(*format++);
      continue;
    }
    format = FormatDirective(output, format + 1, arguments);
  }
  return output.Finish();
}

int64_t FormatStringCore(std::span<char16_t> out, const char16_t* format, std::span<const uint64_t> args) {
  if (out.data() == nullptr || format == nullptr) return kFormatInvalid;
  return static_cast<int64_t>(FormatInto(out, format, args).written);
}

size_t IntegerToText(std::span<char16_t, kIntegerTextSize> out, uint64_t value, Radix radix, Signedness signedness) {
  const bool negative =
      signedness == Signedness::kSigned && radix == Radix::kDecimal && static_cast<int64_t>(value) < 0;
  uint64_t magnitude = negative ? 0 - value : value;
  const uint64_t base = static_cast<uint64_t>(radix);
  size_t count = 0;
  do {
    out[count++] = u"0123456789abcdef"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  if (negative) out[count++] = u'-';
  return count;
}

int32_t ParseFieldWidth(base::Ucs2View text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{1} << 31;  // the magnitude of INT32_MIN
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace engine
