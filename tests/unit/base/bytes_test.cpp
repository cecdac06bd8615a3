// The bounded reader is what stands between outside data and the rest of the driver: every read past the end
// must fail without moving, and nothing may be read outside the span.
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/hex.h"

namespace {

using base::ByteReader;
using base::ByteWriter;
using test::Hex;

TEST(ByteReader, ReadsLittleAndBigEndian) {
  const auto data = Hex("01 0203 040506 0708090a 0b0c0d0e0f101112 1314 15161718");
  ByteReader in{test::AsSpan(data)};
  EXPECT_EQ(*in.Le8(), 0x01);
  EXPECT_EQ(*in.Le16(), 0x0302);
  EXPECT_EQ(*in.Le24(), 0x060504u);
  EXPECT_EQ(*in.Le32(), 0x0a090807u);
  EXPECT_EQ(*in.Le64(), 0x1211100f0e0d0c0bull);
  EXPECT_EQ(*in.Be16(), 0x1314);
  EXPECT_EQ(*in.Be32(), 0x15161718u);
  EXPECT_TRUE(in.empty());
}

TEST(ByteReader, ShortReadsFailAndLeaveThePosition) {
  const auto data = Hex("aabbcc");
  const struct {
    const char* what;
    std::function<bool(ByteReader&)> read;
  } cases[] = {
      {"Le32", [](ByteReader& in) { return in.Le32().ok(); }},
      {"Le64", [](ByteReader& in) { return in.Le64().ok(); }},
      {"Be32", [](ByteReader& in) { return in.Be32().ok(); }},
      {"Take past the end", [](ByteReader& in) { return in.Take(3).ok(); }},
      {"Take of a huge count", [](ByteReader& in) { return in.Take(SIZE_MAX).ok(); }},
      {"Skip past the end", [](ByteReader& in) { return in.Skip(3).ok(); }},
      {"Skip of a huge count", [](ByteReader& in) { return in.Skip(SIZE_MAX).ok(); }},
      {"Seek past the end", [](ByteReader& in) { return in.Seek(4).ok(); }},
      {"UCS-2 without terminator", [](ByteReader& in) { return in.TerminatedUcs2().ok(); }},
      {"ASCII without terminator", [](ByteReader& in) { return in.TerminatedAscii().ok(); }},
  };
  for (const auto& c : cases) {
    ByteReader in{test::AsSpan(data)};
    ASSERT_TRUE(in.Skip(1).ok());
    EXPECT_FALSE(c.read(in)) << c.what;
    EXPECT_EQ(in.position(), 1u) << c.what;
  }
}

TEST(ByteReader, TerminatedStringsStopAtTheirTerminator) {
  const auto data = Hex("4100 4200 0000 ff 6869 00 7a");
  ByteReader in{test::AsSpan(data)};
  EXPECT_EQ(*in.TerminatedUcs2(), u"AB");
  EXPECT_EQ(in.position(), 6u);
  ASSERT_TRUE(in.Skip(1).ok());
  EXPECT_EQ(*in.TerminatedAscii(), "hi");
  EXPECT_EQ(in.Rest().size(), 1u);
  EXPECT_TRUE(in.empty());

  // A UCS-2 terminator split across the end of the data is not a terminator.
  const auto odd = Hex("4100 00");
  ByteReader short_in{test::AsSpan(odd)};
  EXPECT_FALSE(short_in.TerminatedUcs2().ok());
}

TEST(ByteWriter, RefusesWritesThatDoNotFitAndKeepsWhatFit) {
  uint8_t out[5] = {};
  ByteWriter writer{base::MutableBytes(out)};
  EXPECT_TRUE(writer.Le32(0x04030201).ok());
  EXPECT_FALSE(writer.Le16(0xFFFF).ok());
  EXPECT_FALSE(writer.Fill(0xEE, 2).ok());
  EXPECT_EQ(writer.written(), 4u);
  EXPECT_TRUE(writer.Be16(0x1234).status() == base::kBufferTooSmall);
  EXPECT_TRUE(writer.Le8(0x05).ok());
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), Hex("0102030405"));
}

}  // namespace
