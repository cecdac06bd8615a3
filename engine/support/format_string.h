// The engine's UCS-2 formatter. Every argument travels in one 8-byte slot; FormatArg makes the slot from the
// argument's own type, so a caller cannot hand the formatter an argument of the wrong size.
//
// Directives: %% a '%'; flag '0' pads numbers with zeros; a width (digits, or '*' for the next argument) is the
// minimum width of a number, padded on the left; 'l' makes d, i, x and X 64-bit.
//   s  UCS-2 string          S, a  ASCII string        c  one UCS-2 character
//   d, i  signed decimal     x, X  unsigned hex        p  64-bit hex, upper case
//   g, G  the GUID the argument points to, lower or upper case
//   r  the name of a status, or "Status Code(XXXXXXXX)" with its low 32 bits when it has none
// Any other character after the '%' is copied (the '%' and the flags are dropped, no argument is used).
// A null string or GUID prints nothing; a directive past the last argument reads 0.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "base/status.h"
#include "base/text.h"
#include "base/ucs2.h"
#include "uefi/guid.h"

namespace engine {

class FormatArg {
 public:
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  constexpr FormatArg(T value)  // NOLINT(google-explicit-constructor): the point is the implicit packing.
      : slot_(static_cast<uint64_t>(static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value))) {}
  template <typename E>
    requires std::is_enum_v<E>
  constexpr FormatArg(E value) : FormatArg(static_cast<std::underlying_type_t<E>>(value)) {}  // NOLINT
  FormatArg(const char16_t* text) : slot_(reinterpret_cast<uintptr_t>(text)) {}               // NOLINT
  FormatArg(const char* text) : slot_(reinterpret_cast<uintptr_t>(text)) {}                   // NOLINT
  FormatArg(const uefi::Guid* guid) : slot_(reinterpret_cast<uintptr_t>(guid)) {}             // NOLINT
  FormatArg(const void* pointer) : slot_(reinterpret_cast<uintptr_t>(pointer)) {}             // NOLINT
  FormatArg(const base::Text& text) : FormatArg(text.c_str()) {}                              // NOLINT
  constexpr FormatArg(base::Status status) : slot_(status.raw()) {}                           // NOLINT
  constexpr FormatArg(std::nullptr_t) : slot_(0) {}                                           // NOLINT
  FormatArg(bool) = delete;
  FormatArg(double) = delete;

  constexpr uint64_t slot() const { return slot_; }

 private:
  uint64_t slot_;
};

inline constexpr int64_t kFormatInvalid = -1;

struct FormatOutcome {
  size_t written = 0;      // characters, without the terminator
  bool truncated = false;  // some output did not fit
};

// Formats into `out`, whose size is in UCS-2 characters and includes the terminator. Output stops when one
// character of room is left; a non-empty `out` is always terminated.
FormatOutcome FormatInto(std::span<char16_t> out, const char16_t* format, std::span<const uint64_t> args);

// The characters written without the terminator, or kFormatInvalid when the buffer or the format is null.
int64_t FormatStringCore(std::span<char16_t> out, const char16_t* format, std::span<const uint64_t> args);

template <typename... Args>
int64_t FormatString(std::span<char16_t> out, const char16_t* format, const Args&... args) {
  const uint64_t slots[sizeof...(Args) + 1] = {FormatArg(args).slot()..., 0};
  return FormatStringCore(out, format, std::span<const uint64_t>(slots, sizeof...(Args)));
}

template <typename... Args>
FormatOutcome FormatStringChecked(std::span<char16_t> out, const char16_t* format, const Args&... args) {
  const uint64_t slots[sizeof...(Args) + 1] = {FormatArg(args).slot()..., 0};
  return FormatInto(out, format, std::span<const uint64_t>(slots, sizeof...(Args)));
}

// The digits of a value, least significant first, with '-' last for a negative signed decimal; hex digits are in
// lower case. Zero gives "0". Returns the count.
enum class Radix : uint8_t { kDecimal = 10, kHex = 16 };
enum class Signedness : uint8_t { kUnsigned, kSigned };
inline constexpr size_t kIntegerTextSize = 21;
size_t IntegerToText(std::span<char16_t, kIntegerTextSize> out, uint64_t value, Radix radix, Signedness signedness);

// A decimal field: leading blanks and tabs, one optional sign, then digits up to the first other character;
// clamped to the 32-bit range.
int32_t ParseFieldWidth(base::Ucs2View text);

}  // namespace engine
