// The value a widget shows and the data record that bounds it: the kinds of value, the kinds of record, and the
// formatter that turns values into text and back. Value buffers are owned by the widget; a text value is UTF-16
// and ends at its first null or at the end of its buffer, whichever comes first, so a full string needs no
// terminator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "base/bytes.h"

namespace gui {

enum class ValueType : uint32_t {
  kNone = 0,
  kU8 = 101,
  kU16 = 102,
  kU32 = 103,
  kU64 = 104,
  kText = 105,
  kOption = 106,
  kBoolean = 107,
  kDate = 108,
  kTime = 109,
  kI8 = 110,
  kI16 = 111,
  kI32 = 112,
  kI64 = 113,
  kPassword = 114,
  kDisplayText = 115,
  kTimeNoSeconds = 116,
};

enum class ValueFormat : uint32_t {
  kNone = 0,
  kTextLengths = 201,
  kOptionList = 202,
  kOptionEntry = 203,
  kSigned8 = 204,
  kSigned16 = 205,
  kSigned32 = 206,
  kSigned64 = 207,
  kUnsigned8 = 208,
  kUnsigned16 = 209,
  kUnsigned32 = 210,
  kUnsigned64 = 211,
  kProgress = 212,
};

enum class DisplayBase : uint8_t { kSigned = 0, kUnsigned = 16, kHex = 32 };

bool IsNumber(ValueType t);
bool IsSigned(ValueType t);
bool IsTextType(ValueType t);  // text, option, password, display text
// Bytes of a number of this type (1, 2, 4 or 8), 0 for other types.
int NumberWidth(ValueType t);

// Data records; the widget that holds one owns it.
struct DataRecord {
  explicit DataRecord(ValueFormat f) : format(f) {}
  virtual ~DataRecord() = default;
  ValueFormat format;
};

struct TextLimits : DataRecord {
  TextLimits(uint16_t min, uint16_t max) : DataRecord(ValueFormat::kTextLengths), min_length(min), max_length(max) {}
  uint16_t min_length;
  uint16_t max_length;
};

// Minimum and maximum hold the number as a 64-bit pattern: sign-extended for signed formats.
struct NumericLimits : DataRecord {
  NumericLimits(ValueFormat f, int64_t min, int64_t max, uint64_t step, DisplayBase base)
      : DataRecord(f), minimum(min), maximum(max), step(step), base(base) {}
  bool is_signed() const { return format >= ValueFormat::kSigned8 && format <= ValueFormat::kSigned64; }
  int64_t minimum;
  int64_t maximum;
  uint64_t step;
  DisplayBase base;
};

struct OptionEntryData {
  ValueType type = ValueType::kText;
  std::u16string text;
};

struct OptionListData : DataRecord {
  OptionListData() : DataRecord(ValueFormat::kOptionList) {}
  std::vector<OptionEntryData> options;
  std::optional<std::u16string> fixed_text;  // shown by the combo box in place of the chosen option
};

// The text of a text value: up to its first null or the end of the buffer.
std::u16string_view TextOf(base::Bytes value);
// A value buffer holding the text and a terminator.
base::Result<base::Buffer> TextValue(std::u16string_view text);
// A value buffer of 8 bytes holding the number.
base::Result<base::Buffer> NumberValue(uint64_t v);

// The formatter: values to display text and back, digit counts. Failures give no text or no value.
namespace value_format {
// Reads the number: unsigned types zero-extended, signed ones sign-extended. None for other types or a buffer that
// is too short.
std::optional<int64_t> ReadNumber(base::Bytes value, ValueType type);
std::optional<std::u16string> ValueToText(base::Bytes value, ValueType type, DisplayBase base);
// Time records are UEFI times: year u16, month, day, hour, minute, second.
std::u16string FormatTime(base::Bytes time, bool with_seconds);
// An 8-byte number, or text; none for text that is not a number of the base and for other types.
std::optional<base::Buffer> TextToValue(std::u16string_view text, ValueType type, DisplayBase base);
uint16_t CountDigits(DisplayBase base, base::Bytes value, ValueType type);
uint16_t CountDigitsOf(DisplayBase base, int64_t v);
// Decimal text of an unsigned or signed 64-bit value.
std::u16string DecimalText(int64_t v, bool as_unsigned);
}  // namespace value_format

}  // namespace gui
