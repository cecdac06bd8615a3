/*
 * Checks the bytes of DNS queries and the reading of replies, with no network involved. Most
 * replies are put together by Reply from chosen flags, an answer count and raw records, so a count
 * can disagree with the records that follow. Cases that need a different question or a cut header
 * spell out the whole message in hex. ParseResponse gets the id and name that were asked for and
 * has to match both.
 */
#include "net/dns_message.h"

#include <gtest/gtest.h>

#include "tests/unit/net/test_bytes.h"

namespace net::dns {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Join;

TEST(DnsQuery, SpellsTheNameAsLabels) {
  uint8_t out[kMaxQuery];
  base::Result<size_t> size = BuildQuery(out, 0x1234, "a.bc");
  ASSERT_TRUE(size);
  // After the 12 byte header, "a.bc" becomes length 1, "a", length 2, "bc" and a zero byte: 6
  // bytes. Type and class add 4, which makes 22.
  EXPECT_EQ(Bytes(out, out + *size), Hex("1234 0100 0001 0000 0000 0000 01 61 02 6263 00 0001 0001"));
  EXPECT_EQ(*size, 22u);
}

TEST(DnsQuery, RefusesNamesThatDoNotEncode) {
  uint8_t out[kMaxQuery];
  const std::string long_label(64, 'x');
  std::string long_name;
  // Five labels of 60 plus dots make 305 characters. Each label is within the limit of 63, so only
  // the total length can be refused.
  for (int i = 0; i < 5; ++i) long_name += std::string(60, 'y') + ".";
  const char* names[] = {"", ".", "a..b", "a.", ".a"};
  for (const char* name : names) EXPECT_FALSE(BuildQuery(out, 1, name)) << '"' << name << '"';
  EXPECT_FALSE(BuildQuery(out, 1, long_label));
  EXPECT_TRUE(BuildQuery(out, 1, std::string(63, 'x')));
  // The "z" keeps the name from ending in a dot, which would be refused for its own reason, as
  // "a." is.
  EXPECT_FALSE(BuildQuery(out, 1, long_name + "z"));
}

// A reply to the query for a.bc with id 0x1234: header, question, then the answer records given.
Bytes Reply(std::string_view flags, uint16_t answers, const Bytes& records) {
  // The count is split by hand into network byte order, high byte first; the last four bytes are
  // the zero authority and additional counts.
  const Bytes header =
      Join({Hex("1234"), Hex(flags), Hex("0001"),
            Bytes{static_cast<uint8_t>(answers >> 8), static_cast<uint8_t>(answers)}, Hex("0000 0000")});
  return Join({header, Hex("01 61 02 6263 00 0001 0001"), records});
}
// A type 5 record with 4 data bytes, which a parser must step over to reach a record behind it.
const Bytes kCname = Hex("c00c 0005 0001 00000e10 0004 c00c0000");
// Type A, one hour to live (0xe10 = 3600 seconds), address 10.0.0.5.
const Bytes kARecord = Hex("c00c 0001 0001 00000e10 0004 0a000005");

TEST(DnsResponse, TakesTheFirstAddressRecord) {
  base::Result<Ipv4> address = ParseResponse(Reply("8180", 2, Join({kCname, kARecord})), 0x1234, "a.bc");
  ASSERT_TRUE(address);
  EXPECT_EQ(*address, Ipv4::Of(10, 0, 0, 5));
  EXPECT_TRUE(ParseResponse(Reply("8180", 1, kARecord), 0x1234, "A.BC")) << "names match in any case";
}

// The statuses follow a pattern: kNotFound for a valid reply that yields no address,
// kBadBufferSize when the message ends before its counts or lengths do, and kProtocolError for
// contents that contradict the query or the format. An error code wins even if an address record
// is present.
TEST(DnsResponse, RefusesWhatIsNotTheAnswer) {
  const struct {
    const char* what;
    Bytes reply;
    base::Status status;
  } cases[] = {
      {"no answer", Reply("8180", 0, {}), base::kNotFound},
      {"only a CNAME", Reply("8180", 1, kCname), base::kNotFound},
      {"the server's error code", Reply("8183", 1, kARecord), base::kNotFound},
      {"the query itself", Reply("0100", 1, kARecord), base::kProtocolError},
      {"recursion not available", Reply("8100", 1, kARecord), base::kProtocolError},
      {"another opcode", Reply("8980", 1, kARecord), base::kProtocolError},
      {"answer count past the records", Reply("8180", 3, kCname), base::kBadBufferSize},
      {"address of 5 bytes", Reply("8180", 1, Hex("c00c 0001 0001 00000e10 0005 0a00000501")), base::kProtocolError},
      {"data length past the end", Reply("8180", 1, Hex("c00c 0001 0001 00000e10 0040 0a000005")),
       base::kBadBufferSize},
      {"another question", Join({Hex("1234 8180 0001 0001 0000 0000 01 61 02 6264 00 0001 0001"), kARecord}),
       base::kProtocolError},
      {"two questions", Join({Hex("1234 8180 0002 0001 0000 0000 01 61 02 6263 00 0001 0001"), kARecord}),
       base::kProtocolError},
      {"question of type AAAA", Join({Hex("1234 8180 0001 0001 0000 0000 01 61 02 6263 00 001c 0001"), kARecord}),
       base::kProtocolError},
      {"a longer question name", Join({Hex("1234 8180 0001 0001 0000 0000 01 61 03 626364 00 0001 0001"), kARecord}),
       base::kProtocolError},
      {"a reserved label type in an answer", Reply("8180", 1, Hex("8000 0001 0001 00000e10 0004 0a000005")),
       base::kProtocolError},
      {"header only", Hex("1234 8180 0001 0001 0000"), base::kBadBufferSize},
  };
  for (const auto& c : cases) {
    base::Result<Ipv4> address = ParseResponse(c.reply, 0x1234, "a.bc");
    EXPECT_FALSE(address) << c.what;
    EXPECT_EQ(address.status(), c.status) << c.what;
  }
  // The same bytes parse under id 0x1234, so the id alone causes this refusal.
  EXPECT_FALSE(ParseResponse(Reply("8180", 1, kARecord), 0x1235, "a.bc")) << "another transaction";
}

TEST(DnsResponse, WalksLongUncompressedAnswerNamesWithoutFollowingPointers) {
  // An answer whose name is a chain of labels ending in a pointer to itself would loop if pointers were followed.
  Bytes records = Join({Hex("01 78 01 79 c0 1a 0005 0001 00000000 0000"), kARecord});
  // Header and question take 12 + 10 bytes, so the answer starts at 22. Two labels of 2 bytes put
  // the pointer at 26, which is 0x1a, its own target. Skipping must stop at the pointer and go on
  // to the address record.
  EXPECT_TRUE(ParseResponse(Reply("8180", 2, records), 0x1234, "a.bc"));
}

}  // namespace
}  // namespace net::dns
