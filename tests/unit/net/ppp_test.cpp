// The PPP client against a scripted peer: packets, LCP and IPCP negotiation with the restart timer,
// authentication, latched results and deadlines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ppp_auth.h"
#include "net/ppp_link.h"
#include "net/ppp_packet.h"
#include "net/pppoe_client.h"
#include "tests/unit/net/test_bytes.h"

namespace net::ppp {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Join;
using testing::Text;

struct Sent {
  uint16_t protocol;
  Bytes packet;
};

struct Sink final : PacketSink {
  base::Result<void> SendPacket(uint16_t protocol, base::Buffer packet) override {
    sent.push_back({protocol, Bytes(packet.data(), packet.data() + packet.size())});
    return {};
  }
  std::vector<Sent> Take() { return std::exchange(sent, {}); }
  std::vector<Sent> sent;
};

struct CountingRandom final : RandomSource {
  uint32_t Next32() override { return value += 0x01010101; }
  uint32_t value = 0x11223344;
};

Bytes Be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}
Bytes Packet(uint8_t code, uint8_t id, const Bytes& data) {
  const size_t length = 4 + data.size();
  return Join({{code, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)}, data});
}
uint8_t Code(const Sent& s) { return s.packet[0]; }
uint8_t Id(const Sent& s) { return s.packet[1]; }
Bytes Data(const Sent& s) { return Bytes(s.packet.begin() + 4, s.packet.end()); }

const Bytes kPeerMagic = Hex("05 06 a1b2c3d4");
const Bytes kAskPap = Hex("03 04 c023");
const Bytes kAskChap = Hex("03 05 c223 05");

// A link driven by hand: time moves only when a test says so.
struct Fixture {
  Sink sink;
  CountingRandom random;
  Link link{sink, random, Credentials::Create("user", "pw").ReleaseValue()};
  Millis now = 0;

  void Receive(uint16_t protocol, const Bytes& packet) { link.Receive(protocol, packet, now); }
  void Wait(Millis ms) {
    for (Millis end = now + ms; now < end;) {
      now += 100;
      link.Advance(now);
    }
  }
  // LCP up: the client's request acknowledged and the peer's request (asking for auth) accepted.
  void OpenLcp(const Bytes& peer_options) {
    link.Start(now);
    const std::vector<Sent> request = sink.Take();
    ASSERT_EQ(request.size(), 1u);
    Receive(protocol::kLcp, Packet(2, Id(request[0]), Data(request[0])));
    Receive(protocol::kLcp, Packet(1, 0x40, peer_options));
    ASSERT_EQ(link.lcp().state(), State::kOpened);
  }
  // Finds the last packet sent under protocol.
  Sent Last(uint16_t protocol) const {
    for (auto it = sink.sent.rbegin(); it != sink.sent.rend(); ++it) {
      if (it->protocol == protocol) return *it;
    }
    ADD_FAILURE() << "nothing sent under " << protocol;
    return {};
  }
};

TEST(PppPacket, RefusesMalformedPackets) {
  const struct {
    const char* what;
    Bytes packet;
  } cases[] = {
      {"three bytes", Hex("010100")},
      {"length below 4", Hex("01010003")},
      {"length past the end", Hex("01010009 0102")},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParsePacket(c.packet)) << c.what;
  base::Result<ppp::Packet> padded = ParsePacket(Hex("09010008 00000000 eeee"));
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->data.size(), 4u);

  const Bytes bad_options[] = {Hex("01"), Hex("0101"), Hex("0105 0102"), Hex("0104 05dc 03")};
  for (const Bytes& options : bad_options) EXPECT_FALSE(CheckOptions(options));
  EXPECT_TRUE(CheckOptions(Hex("0104 05dc 0702")));
}

TEST(PppLcp, FirstRequestCarriesTheKeptMagicNumber) {
  Fixture f;
  f.link.Start(0);
  const std::vector<Sent> sent = f.sink.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].protocol, protocol::kLcp);
  EXPECT_EQ(sent[0].packet,
            Join({{1, Id(sent[0]), 0x00, 0x0E}, Hex("01 04 05d4"), Hex("05 06"), Be32(f.link.lcp().magic())}));
}

TEST(PppLcp, RetransmitsUntilMaxConfigureThenFails) {
  Fixture f;
  f.link.Start(0);
  f.Wait(2900);
  EXPECT_EQ(f.sink.sent.size(), 1u);
  f.Wait(200);
  EXPECT_EQ(f.sink.sent.size(), 2u) << "the restart timer sends the request again after 3 s";
  EXPECT_NE(Id(f.sink.sent[0]), Id(f.sink.sent[1]));
  f.Wait(40000);
  EXPECT_EQ(f.sink.sent.size(), 10u);
  EXPECT_EQ(f.link.failure(), LinkFailure::kLcp);
}

TEST(PppLcp, AsksAgainWithoutARejectedOption) {
  Fixture f;
  f.link.Start(0);
  const Sent first = f.sink.Take()[0];
  f.Receive(protocol::kLcp, Packet(4, Id(first), Hex("01 04 05d4")));
  const std::vector<Sent> sent = f.sink.Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Data(sent[0]), Join({Hex("05 06"), Be32(f.link.lcp().magic())}));

  f.Receive(protocol::kLcp, Packet(3, Id(sent[0]), Join({Hex("05 06"), Be32(f.link.lcp().magic())})));
  const Sent renewed = f.sink.Take().at(0);
  EXPECT_EQ(Data(renewed), Join({Hex("05 06"), Be32(f.link.lcp().magic())}))
      << "a Nak of the magic number: a new one, kept";
  EXPECT_NE(Data(renewed), Data(sent[0]));

  f.Receive(protocol::kLcp, Packet(4, static_cast<uint8_t>(Id(renewed) + 1), Hex("05 06 00000000")));
  EXPECT_TRUE(f.sink.sent.empty()) << "a Reject of another request than the last is discarded";
  EXPECT_EQ(f.link.lcp().discarded(), 1u);
}

TEST(PppLcp, ChecksThePeersRequest) {
  const struct {
    const char* what;
    Bytes options;
    uint8_t code;
    Bytes answer;
    AuthChoice auth;
  } cases[] = {
      {"PAP", Join({Hex("0104 05d4"), kAskPap, kPeerMagic}), 2, {}, AuthChoice::kPap},
      {"CHAP with MD5", Join({kAskChap, kPeerMagic}), 2, {}, AuthChoice::kChap},
      {"CHAP with another algorithm", Hex("03 05 c223 81"), 3, Hex("03 05 c223 05"), AuthChoice::kNone},
      {"EAP", Hex("03 04 c227"), 3, Hex("03 04 c023"), AuthChoice::kNone},
      {"Quality-Protocol", Join({Hex("04 08 c025 0000000a"), kAskPap}), 4, Hex("04 08 c025 0000000a"),
       AuthChoice::kNone},
      {"EAP and Quality-Protocol", Hex("04 08 c025 0000000a 03 04 c227"), 3, Hex("03 04 c023"), AuthChoice::kNone},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.link.Start(0);
    f.sink.Take();
    f.Receive(protocol::kLcp, Packet(1, 0x33, c.options));
    const std::vector<Sent> sent = f.sink.Take();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_EQ(Code(sent[0]), c.code) << c.what;
    EXPECT_EQ(Id(sent[0]), 0x33) << c.what;
    EXPECT_EQ(Data(sent[0]), c.code == 2 ? c.options : c.answer) << c.what;
    EXPECT_EQ(f.link.lcp().auth(), c.auth) << c.what;
  }
}

TEST(PppLcp, DiscardsRequestsWithMalformedOptions) {
  Fixture f;
  f.link.Start(0);
  f.sink.Take();
  f.Receive(protocol::kLcp, Packet(1, 1, Hex("01 04 05d4 05 09 00")));
  f.Receive(protocol::kLcp, Packet(1, 2, Hex("01 01")));
  EXPECT_TRUE(f.sink.sent.empty());
  EXPECT_EQ(f.link.lcp().state(), State::kReqSent);
}

TEST(PppLcp, AnswersEchoWithItsOwnMagicNumber) {
  Fixture f;
  f.OpenLcp(kPeerMagic);
  f.sink.Take();
  f.Receive(protocol::kLcp, Packet(9, 0x21, Hex("a1b2c3d4 cafe")));
  const Sent reply = f.Last(protocol::kLcp);
  EXPECT_EQ(reply.packet, Packet(10, 0x21, Join({Be32(f.link.lcp().magic()), Hex("cafe")})));
}

TEST(PppLink, WithoutAuthenticationIpcpStarts) {
  Fixture f;
  f.OpenLcp(kPeerMagic);
  EXPECT_EQ(f.link.phase(), Phase::kIpcp);
  const Sent request = f.Last(protocol::kIpcp);
  EXPECT_EQ(Code(request), 1);
  EXPECT_EQ(Data(request), Hex("03 06 00000000 81 06 00000000 83 06 00000000"));
}

TEST(PppLink, PapThenIpcpBringTheLinkUp) {
  Fixture f;
  f.OpenLcp(Join({kAskPap, kPeerMagic}));
  EXPECT_EQ(f.link.phase(), Phase::kPap);
  const Sent auth = f.Last(protocol::kPap);
  EXPECT_EQ(auth.packet, Join({{1, Id(auth), 0x00, 0x0C}, {4}, Text("user"), {2}, Text("pw")}));

  f.Receive(protocol::kPap, Packet(2, 0x99, {}));
  ASSERT_EQ(f.link.phase(), Phase::kIpcp);
  const Sent first = f.Last(protocol::kIpcp);
  f.Receive(protocol::kIpcp, Packet(3, Id(first), Hex("03 06 0a010203 81 06 0a000001")));
  const Sent second = f.Last(protocol::kIpcp);
  EXPECT_EQ(Data(second), Hex("03 06 0a010203 81 06 0a000001 83 06 00000000"));
  f.Receive(protocol::kIpcp, Packet(4, Id(second), Hex("83 06 00000000")));
  const Sent third = f.Last(protocol::kIpcp);
  EXPECT_EQ(Data(third), Hex("03 06 0a010203 81 06 0a000001")) << "no option 131 after its Reject";

  f.Receive(protocol::kIpcp, Packet(1, 0x50, Hex("03 06 0a000001 81 06 00000000")));
  EXPECT_EQ(f.Last(protocol::kIpcp).packet, Packet(4, 0x50, Hex("81 06 00000000")));
  f.Receive(protocol::kIpcp, Packet(1, 0x51, Hex("03 06 0a000001")));
  EXPECT_EQ(Code(f.Last(protocol::kIpcp)), 2);
  EXPECT_FALSE(f.link.up());
  f.Receive(protocol::kIpcp, Packet(2, Id(third), Data(third)));
  EXPECT_TRUE(f.link.up());
  EXPECT_EQ(f.link.own(), Ipv4::Of(10, 1, 2, 3));
  EXPECT_EQ(f.link.dns(), Ipv4::Of(10, 0, 0, 1));
}

TEST(PppLink, PapIsRepeatedAndCanFail) {
  Fixture f;
  f.OpenLcp(Join({kAskPap, kPeerMagic}));
  f.sink.Take();
  f.Wait(3100);
  ASSERT_EQ(f.sink.sent.size(), 1u);
  EXPECT_EQ(f.sink.sent[0].protocol, protocol::kPap) << "the request again after the restart time";
  f.Receive(protocol::kPap, Packet(3, 1, Hex("00")));
  EXPECT_EQ(f.link.failure(), LinkFailure::kPap);
  EXPECT_FALSE(f.link.holds_credentials());
}

TEST(PppLink, ChapAnswersWithMd5) {
  Fixture f;
  f.OpenLcp(Join({kAskChap, kPeerMagic}));
  EXPECT_EQ(f.link.phase(), Phase::kChap);
  const Bytes value = Hex("00112233445566778899aabbccddeeff");
  f.Receive(protocol::kChap, Packet(1, 7, Join({{16}, value, Text("ac")})));
  const Sent response = f.Last(protocol::kChap);
  const uint8_t id[1] = {7};
  const Bytes pw = Text("pw");
  const std::array<uint8_t, 16> md5 = Md5({id, pw, value});
  EXPECT_EQ(response.packet, Join({Hex("02 07 0019 10"), Bytes(md5.begin(), md5.end()), Text("user")}));

  const Bytes short_value = Hex("0102030405060708");
  f.Receive(protocol::kChap, Packet(1, 8, Join({{8}, short_value})));
  const std::array<uint8_t, 16> md5_short = Md5({Hex("08"), pw, short_value});
  EXPECT_EQ(f.Last(protocol::kChap).packet,
            Join({Hex("02 08 0019 10"), Bytes(md5_short.begin(), md5_short.end()), Text("user")}));
  f.Receive(protocol::kChap, Packet(1, 9, Hex("20 0102")));  // a value past the packet: no answer
  EXPECT_EQ(Id(f.Last(protocol::kChap)), 8);

  f.Receive(protocol::kChap, Packet(3, 8, {}));
  EXPECT_EQ(f.link.phase(), Phase::kIpcp);
}

TEST(PppLink, ChapFailureEndsTheLink) {
  Fixture f;
  f.OpenLcp(Join({kAskChap, kPeerMagic}));
  f.Receive(protocol::kChap, Packet(4, 1, Text("denied")));
  EXPECT_EQ(f.link.failure(), LinkFailure::kChap);
}

TEST(PppLink, ASilentPeerMeetsTheDeadline) {
  Fixture f;
  f.OpenLcp(Join({kAskChap, kPeerMagic}));
  f.Wait(kLinkDeadline);
  EXPECT_EQ(f.link.failure(), LinkFailure::kChap) << "no Challenge ever came";
}

TEST(PppLink, TerminateRequestEndsTheLink) {
  Fixture f;
  f.OpenLcp(kPeerMagic);
  f.Receive(protocol::kLcp, Packet(5, 0x61, Hex("0102")));
  EXPECT_EQ(f.Last(protocol::kLcp).packet, Packet(6, 0x61, {}));
  EXPECT_TRUE(f.link.ended());
  EXPECT_EQ(f.link.failure(), LinkFailure::kLcp);
}

TEST(PppLink, ARejectedAddressStopsIpcp) {
  Fixture f;
  f.OpenLcp(kPeerMagic);
  const Sent request = f.Last(protocol::kIpcp);
  f.Receive(protocol::kIpcp, Packet(4, Id(request), Hex("03 06 00000000")));
  EXPECT_EQ(f.link.failure(), LinkFailure::kIpcp);
}

TEST(PppLink, RejectsUnknownProtocols) {
  Fixture f;
  f.OpenLcp(kPeerMagic);
  f.Receive(0x0057, Hex("6000 0000"));
  const Sent reject = f.Last(protocol::kLcp);
  EXPECT_EQ(Code(reject), 8);
  EXPECT_EQ(Data(reject), Hex("0057 6000 0000"));
  f.sink.Take();
  f.Receive(protocol::kIp, Hex("45000014"));
  EXPECT_TRUE(f.sink.sent.empty()) << "IP is the board's business";
}

TEST(PppMd5, MatchesTheRfcVectors) {
  const std::array<uint8_t, 16> empty = Md5({});
  EXPECT_EQ(Bytes(empty.begin(), empty.end()), Hex("d41d8cd98f00b204e9800998ecf8427e"));
  const Bytes a = Text("a");
  const Bytes bc = Text("bc");
  const std::array<uint8_t, 16> abc = Md5({a, bc});
  EXPECT_EQ(Bytes(abc.begin(), abc.end()), Hex("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(Credentials, HoldFortyCharactersAndRefuseMore) {
  const std::string forty(40, 'x');
  base::Result<Credentials> held = Credentials::Create(forty, forty);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->name().size(), 40u);
  EXPECT_EQ(held->password().size(), 40u);
  EXPECT_FALSE(Credentials::Create(forty + "y", "pw"));
  EXPECT_FALSE(Credentials::Create("user", forty + "y"));
}

}  // namespace
}  // namespace net::ppp
