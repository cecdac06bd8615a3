// Building configuration strings and reading the answers that drivers give.
#include "engine/support/config_string.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/hex.h"

namespace engine {
namespace {

using test::Hex;

constexpr uefi::Guid kStore = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

// An error becomes "<error>", which fails the comparison without reading a missing text.
std::u16string Of(const base::Result<base::Text>& text) { return text ? std::u16string(text->view()) : u"<error>"; }

TEST(ConfigString, HeaderSpellsGuidNameAndPathInHex) {
  const auto path = Hex("7fff0400");
  const auto header = BuildConfigHeader(kStore, u"Setup", test::AsSpan(path));
  // The GUID is spelled in memory order, so its first field 7B59104A appears as 4a10597b. The name
  // has its high digits first, 0053 for 'S', and the path is copied byte by byte.
  EXPECT_EQ(Of(header),
            u"GUID=4a10597b0dc05841"
            u"87fff04d6396a915&NAME=00530065007400750070&PATH=7fff0400");
}

TEST(ConfigString, RequestsAndResponsesOfBothStoreKinds) {
  const std::u16string header = u"GUID=00&NAME=0041&PATH=7fff0400";
  // Offset and width are hex without padding: 0x10 becomes "10" and 0x1c4 becomes "1c4".
  EXPECT_EQ(Of(BufferRequest(header, 0x10, 2)), header + u"&OFFSET=10&WIDTH=2");
  EXPECT_EQ(Of(BufferRequest(header, 0, 0x1c4)), header + u"&OFFSET=0&WIDTH=1c4");
  const uint8_t value[] = {0x34, 0x12};
  // The width comes from the value's size, and the bytes 0x34, 0x12 are written as the number
  // 1234.
  EXPECT_EQ(Of(BufferResponse(header, value)), header + u"&OFFSET=0&WIDTH=2&VALUE=1234");
  EXPECT_EQ(Of(NameValueRequest(header, u"Speed")), header + u"&Speed");
  EXPECT_EQ(Of(NameValueResponse(header, u"Speed", value)), header + u"&Speed=1234&");
  // A value past 8 bytes is text: four digits per character.
  const auto text = test::Ucs2Bytes(u"Quor1", test::Terminator::kWithout);
  // Five characters are ten bytes, past the limit for a number. They are taken without a
  // terminator, which would add 0000 to the digits.
  EXPECT_EQ(Of(NameValueResponse(header, u"Tag", test::AsSpan(text))), header + u"&Tag=00510075006F00720031&");
}

TEST(ConfigString, ValidationWantsEveryFieldInOrder) {
  const struct {
    const char16_t* text;
    StoreKind kind;
    bool valid;
  } cases[] = {
      {u"GUID=00&NAME=00&PATH=00&OFFSET=0&WIDTH=1&VALUE=2a", StoreKind::kBuffer, true},
      {u"GUID=00&NAME=00&PATH=00&OFFSET=0&WIDTH=1", StoreKind::kBuffer, false},
      {u"GUID=00&PATH=00&NAME=00&OFFSET=0&WIDTH=1&VALUE=2a", StoreKind::kBuffer, false},
      {u"&NAME=00&PATH=00&OFFSET=0&WIDTH=1&VALUE=2a", StoreKind::kBuffer, false},
      {u"GUID=00&NAME=00&PATH=00&Speed=3&", StoreKind::kNameValue, true},
      {u"GUID=00&NAME=00", StoreKind::kNameValue, false},
      {u"", StoreKind::kNameValue, false},
  };
  // Buffer answers need all six fields, so one without VALUE= is refused, as is one with PATH=
  // before NAME=. Name/value answers need GUID=, NAME= and PATH=.
  for (const auto& c : cases)
    EXPECT_EQ(ValidateConfigString(c.text, c.kind).ok(), c.valid) << std::u16string(c.text).size();
}

TEST(ConfigString, DecodesTheValueOfEitherStoreKind) {
  auto buffer = DecodeBufferValue(u"GUID=00&NAME=00&PATH=00&OFFSET=0&WIDTH=4&VALUE=00000001", 4);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(std::vector<uint8_t>(buffer->data(), buffer->data() + buffer->size()), Hex("01000000"));
  // More digits than the width asked for: the buffer grows to hold them all.
  buffer = DecodeBufferValue(u"GUID=00&VALUE=0102030405", 2);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(std::vector<uint8_t>(buffer->data(), buffer->data() + buffer->size()), Hex("0504030201"));
  EXPECT_EQ(DecodeBufferValue(u"GUID=00&NAME=00&PATH=00", 1).status(), base::kNotFound);

  // The name's own field, not digits of NAME= or PATH= that spell it.
  auto named = DecodeNameValue(u"GUID=00&NAME=00&PATH=0a&a=05&Speed=0203&", u"Speed", 2);
  ASSERT_TRUE(named);
  EXPECT_EQ(std::vector<uint8_t>(named->data(), named->data() + named->size()), Hex("0302"));
  // With a width of 10 the digits are read as characters: 0051 and 0075 become 51 00 75 00, and
  // the remaining six bytes are zero. As a number the two pairs would come out swapped.
  named = DecodeNameValue(u"GUID=00&NAME=00&PATH=00&Tag=00510075&", u"Tag", 10);
  ASSERT_TRUE(named);
  EXPECT_EQ(std::vector<uint8_t>(named->data(), named->data() + named->size()), Hex("51007500 00000000 0000"));
  // The whole name must match, so "Speedy" doesn't answer for "Speed".
  EXPECT_EQ(DecodeNameValue(u"GUID=00&NAME=00&PATH=00&Speedy=1&", u"Speed", 1).status(), base::kNotFound);
  // The field is there, but without PATH= the header is incomplete and the lookup finds nothing.
  EXPECT_EQ(DecodeNameValue(u"GUID=00&NAME=00&Speed=1", u"Speed", 1).status(), base::kNotFound);
}

}  // namespace
}  // namespace engine
