#include "engine/support/format_string.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/support/status_text.h"

namespace engine {
namespace {

template <typename... Args>
std::u16string Format(const char16_t* format, const Args&... args) {
  char16_t out[128];
  const int64_t written = FormatString(out, format, args...);
  EXPECT_GE(written, 0);
  return std::u16string(out, written < 0 ? 0 : static_cast<size_t>(written));
}

TEST(FormatString, Numbers) {
  EXPECT_EQ(Format(u"%5d", -42), u"  -42");
  EXPECT_EQ(Format(u"%05x", 255), u"000ff");
  EXPECT_EQ(Format(u"%lX", 0xFFFFFFFFFFFFFFFFull), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format(u"%d %i", 0, 2147483647), u"0 2147483647");
  EXPECT_EQ(Format(u"%d", int32_t{-2147483647 - 1}), u"-2147483648");
  EXPECT_EQ(Format(u"%ld", INT64_MIN), u"-9223372036854775808");
  // Without 'l' only the low 32 bits count, for signed and unsigned alike.
  EXPECT_EQ(Format(u"%d", 0x1FFFFFFFFull), u"-1");
  EXPECT_EQ(Format(u"%x", 0x123456789ull), u"23456789");
  EXPECT_EQ(Format(u"%X %x", 0xABCDEFu, 0xABCDEFu), u"ABCDEF abcdef");
  EXPECT_EQ(Format(u"%p", 0xDEADBEEF00ull), u"DEADBEEF00");
  EXPECT_EQ(Format(u"%08p", 0x1234u), u"00001234");
  EXPECT_EQ(Format(u"%*d|", 6, 17), u"    17|");
  EXPECT_EQ(Format(u"%2d", 12345), u"12345");
}

TEST(FormatString, ZeroPaddingKeepsTheSignFirst) { EXPECT_EQ(Format(u"%05d", -42), u"-0042"); }

TEST(FormatString, TextAndCharacters) {
  EXPECT_EQ(Format(u"[%s] [%S] [%a] [%c]", u"wide", "narrow", "bytes", u'Z'), u"[wide] [narrow] [bytes] [Z]");
  EXPECT_EQ(Format(u"%10s|", u"ab"), u"ab|");             // strings ignore the width
  EXPECT_EQ(Format(u"100%% %q %-5d", 7), u"100% q -5d");  // unknown directives print themselves, using no argument
  EXPECT_EQ(Format(u"%s|%g|", static_cast<const char16_t*>(nullptr), nullptr), u"||");
  EXPECT_EQ(Format(u"%d %d", 1), u"1 0");  // a missing argument reads as 0
  EXPECT_EQ(Format(u"ends in %"), u"ends in ");
}

TEST(FormatString, Guids) {
  constexpr uefi::Guid guid = uefi::MakeGuid("8BE4DF61-93CA-11D2-AA0D-00E098032B8C");
  EXPECT_EQ(Format(u"%g", &guid), u"8be4df61-93ca-11d2-aa0d-00e098032b8c");
  EXPECT_EQ(Format(u"%G", &guid), u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C");
  constexpr uefi::Guid small = uefi::MakeGuid("00000001-0002-0003-0405-060708090A0B");
  EXPECT_EQ(Format(u"%g", &small), u"00000001-0002-0003-0405-060708090a0b");
}

TEST(FormatString, StatusNames) {
  EXPECT_EQ(Format(u"%r", base::kNotFound), u"EFI_NOT_FOUND");
  EXPECT_EQ(Format(u"%r", base::Status(0x8000000000000000)), u"Status Code(0)");
  EXPECT_EQ(Format(u"%r", base::kEndOfFile), u"Status Code(1F)");
  EXPECT_EQ(Format(u"%r", base::kSuccess), u"EFI_SUCCESS");
}

TEST(FormatString, StopsAtTheSizeInCharacters) {
  char16_t out[6];
  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(FormatString(out, u"abcdefgh"), 5);
  EXPECT_EQ(std::u16string(out), u"abcde");

  char16_t one[1] = {u'#'};
  EXPECT_EQ(FormatString(one, u"abc"), 0);
  EXPECT_EQ(one[0], 0);

  // A width from an argument cannot run past the buffer either.
  EXPECT_EQ(FormatString(out, u"%*d", 0x7FFFFFFF, 1), 5);
  EXPECT_EQ(std::u16string(out), u"     ");

  const FormatOutcome fits = FormatStringChecked(out, u"%d", 12345);
  EXPECT_FALSE(fits.truncated);
  EXPECT_TRUE(FormatStringChecked(out, u"%d", 123456).truncated);
}

TEST(FormatString, RefusesANullBufferOrFormat) {
  char16_t out[4];
  EXPECT_EQ(FormatString(std::span<char16_t>(), u"x"), kFormatInvalid);
  EXPECT_EQ(FormatString(out, nullptr), kFormatInvalid);
}

TEST(StatusToText, NamesEveryRange) {
  const struct {
    uint64_t value;
    const char* name;
  } cases[] = {
      {0, "EFI_SUCCESS"},
      {0x8000000000000001, "EFI_LOAD_ERROR"},
      {0x800000000000000E, "EFI_NOT_FOUND"},
      {0x800000000000001C, "EFI_END_OF_MEDIA"},
      {0x800000000000001D, "EFI_UNDEFINED_29"},
      {0x800000000000001E, "EFI_UNDEFINED_30"},
      {0x800000000000001F, nullptr},
      {0x8000000000000000, nullptr},
      {1, "EFI_WARN_UNKNOWN_GLYPH"},
      {4, "EFI_WARN_BUFFER_TOO_SMALL"},
      {5, nullptr},
      {0xA000000000000000, "EFI_INTERRUPT_PENDING"},
      {0xA000000000000001, "EFI_REQUEST_UNLOAD_IMAGE"},
      {0xA000000000000002, "EFI_NOT_AVAILABLE_YET"},
      {0xA000000000000003, nullptr},
      {0xC000000000000000, nullptr},
      {0xC000000000000001, "EFI_DBE_EOF"},
      {0xC000000000000002, "EFI_DBE_BOF"},
      {0xE000000000000001, nullptr},
      {0x2000000000000001, nullptr},
  };
  for (const auto& c : cases) {
    const char* name = StatusToText(base::Status(c.value));
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << std::hex << c.value;
    } else {
      EXPECT_STREQ(name, c.name) << std::hex << c.value;
    }
  }
}

TEST(IntegerToText, DigitsComeLeastSignificantFirst) {
  char16_t digits[kIntegerTextSize];
  size_t count = IntegerToText(digits, static_cast<uint64_t>(-305), Radix::kDecimal, Signedness::kSigned);
  EXPECT_EQ(std::u16string(digits, count), u"503-");
  count = IntegerToText(digits, 0xBEEF, Radix::kHex, Signedness::kUnsigned);
  EXPECT_EQ(std::u16string(digits, count), u"feeb");
  count = IntegerToText(digits, 0, Radix::kHex, Signedness::kSigned);
  EXPECT_EQ(std::u16string(digits, count), u"0");
  count = IntegerToText(digits, UINT64_MAX, Radix::kDecimal, Signedness::kUnsigned);
  EXPECT_EQ(count, 20u);
}

TEST(ParseFieldWidth, SkipsBlanksTakesOneSignAndClamps) {
  const struct {
    std::u16string_view text;
    int32_t value;
  } cases[] = {
      {u"42", 42},
      {u" \t -17x", -17},
      {u"+8", 8},
      {u"--8", 0},
      {u"12a3", 12},
      {u"", 0},
      {u"99999999999999999999", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"-99999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFieldWidth(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
}  // namespace engine
