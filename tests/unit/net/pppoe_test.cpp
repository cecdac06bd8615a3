// PPPoE frames and the discovery automaton, against a scripted access concentrator.
#include <gtest/gtest.h>

#include <vector>

#include "net/pppoe_client.h"
#include "net/pppoe_discovery.h"
#include "net/pppoe_frame.h"
#include "tests/unit/net/test_bytes.h"

namespace net::pppoe {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Join;

constexpr Mac kOwn = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
constexpr Mac kConcentrator = {0x02, 0xAC, 0x00, 0x00, 0x00, 0x01};
constexpr Mac kStranger = {0x02, 0xBA, 0xD0, 0x00, 0x00, 0x02};

Bytes MacBytes(const Mac& mac) { return Bytes(mac.begin(), mac.end()); }
Bytes Be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
Bytes TagOf(uint16_t type, const Bytes& value) {
  return Join({Be16(type), Be16(static_cast<uint16_t>(value.size())), value});
}
Bytes Uniq(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes Frame(const Mac& to, const Mac& from, uint16_t type, uint8_t code, uint16_t session, const Bytes& payload) {
  return Join({MacBytes(to),
               MacBytes(from),
               Be16(type),
               {0x11, code},
               Be16(session),
               Be16(static_cast<uint16_t>(payload.size())),
               payload});
}
const Bytes kBios = testing::Text("BIOS");

struct Sink final : FrameSink {
  base::Result<void> SendFrame(base::Buffer frame) override {
    sent.emplace_back(frame.data(), frame.data() + frame.size());
    return {};
  }
  std::vector<Bytes> sent;
};

struct Fixture {
  Sink sink;
  Discovery discovery{sink, kOwn, kBios};

  void Feed(const Bytes& bytes, Millis now = 0) {
    base::Result<pppoe::Frame> frame = ParseFrame(bytes);
    ASSERT_TRUE(frame);
    discovery.Receive(*frame, now);
  }
  Bytes Pado(const Bytes& tags, const Mac& to = kOwn, uint16_t session = 0) const {
    return Frame(to, kConcentrator, kEtherDiscovery, 0x07, session, tags);
  }
  Bytes GoodPadoTags() const {
    return Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kAcName, testing::Text("ac1")),
                 TagOf(tag::kHostUniq, Uniq(discovery.host_uniq())), TagOf(tag::kAcCookie, Hex("c0 0c 1e"))});
  }
  Bytes Pads(uint16_t session, const Bytes& service = kBios, const Mac& from = kConcentrator) const {
    return Frame(kOwn, from, kEtherDiscovery, 0x65, session,
                 Join({TagOf(tag::kServiceName, service), TagOf(tag::kHostUniq, Uniq(discovery.host_uniq()))}));
  }
};

TEST(PppoeFrame, RefusesMalformedFrames) {
  const Bytes good = Frame(kOwn, kConcentrator, kEtherDiscovery, 0x07, 0, TagOf(tag::kAcName, Hex("41")));
  ASSERT_TRUE(ParseFrame(good));
  Bytes long_length = Frame(kOwn, kConcentrator, kEtherDiscovery, 0x07, 0, Hex("0102"));
  long_length[19] = 3;
  Bytes other_version = good;
  other_version[14] = 0x21;
  const struct {
    const char* what;
    Bytes frame;
  } cases[] = {
      {"shorter than the headers", Bytes(good.begin(), good.begin() + 19)},
      {"length past the end", long_length},
      {"another version", other_version},
      {"not PPPoE", Frame(kOwn, kConcentrator, 0x0800, 0x07, 0, {})},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseFrame(c.frame)) << c.what;

  Bytes padded = good;
  padded.resize(60);  // Ethernet's minimum: the padding is not payload
  base::Result<pppoe::Frame> frame = ParseFrame(padded);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload.size(), 5u);
}

TEST(PppoeFrame, TagsMustFillThePayload) {
  const struct {
    const char* what;
    Bytes tags;
  } cases[] = {
      {"value past the end", Join({Be16(tag::kAcName), Be16(5), Hex("4142")})},
      {"half a tag header", Join({TagOf(tag::kAcName, Hex("41")), Hex("0101")})},
      {"end of list with a length", Join({TagOf(tag::kEndOfList, Hex("00"))})},
      {"Host-Uniq of 3 bytes", TagOf(tag::kHostUniq, Hex("010000"))},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadDiscoveryTags(c.tags, kBios)) << c.what;

  base::Result<DiscoveryTags> tags =
      ReadDiscoveryTags(Join({TagOf(tag::kServiceName, Hex("")), TagOf(tag::kServiceName, kBios),
                              TagOf(tag::kEndOfList, {}), Hex("deadbeef")}),
                        kBios);
  ASSERT_TRUE(tags) << "the end-of-list tag ends the walk";
  EXPECT_TRUE(tags->service_name_matches);
}

TEST(PppoeFrame, DiscoveryTagsFitIn1484Bytes) {
  const Bytes fits(1480, 0xAB);
  const Bytes too_long(1481, 0xAB);
  const Tag fitting[] = {{tag::kGenericError, fits}};
  const Tag overlong[] = {{tag::kGenericError, too_long}};
  EXPECT_TRUE(BuildDiscoveryFrame(Code::kPadi, kBroadcast, kOwn, 0, fitting));
  EXPECT_FALSE(BuildDiscoveryFrame(Code::kPadi, kBroadcast, kOwn, 0, overlong));
}

TEST(PppoeSessionRecord, KeepsItsByteOrder) {
  const protocols::QuorPppoeData record = protocols::QuorPppoeData::For(true, kOwn, kConcentrator, 0x1234);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(Bytes(bytes, bytes + sizeof record),
            Join({{0x01}, MacBytes(kOwn), MacBytes(kConcentrator), Hex("00 6488 11 00 1234 2100")}));
}

TEST(PppoeDiscovery, OpensASession) {
  Fixture f;
  f.discovery.Start(0);
  ASSERT_EQ(f.sink.sent.size(), 1u);
  EXPECT_EQ(f.sink.sent[0], Frame(kBroadcast, kOwn, kEtherDiscovery, 0x09, 0,
                                  Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kHostUniq, Uniq(1))})));
  f.Feed(f.Pado(f.GoodPadoTags()));
  EXPECT_EQ(f.discovery.state(), DiscoveryState::kPadrSent);
  ASSERT_EQ(f.sink.sent.size(), 2u);
  EXPECT_EQ(f.sink.sent[1], Frame(kConcentrator, kOwn, kEtherDiscovery, 0x19, 0,
                                  Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kHostUniq, Uniq(2)),
                                        TagOf(tag::kAcCookie, Hex("c00c1e"))})));
  f.Feed(f.Pads(0x0042));
  EXPECT_EQ(f.discovery.state(), DiscoveryState::kSession);
  EXPECT_EQ(f.discovery.address().session_id, 0x0042);

  const Bytes data = Frame(kOwn, kConcentrator, kEtherSession, 0, 0x0042, Hex("c021 09 01 0008 00000000"));
  EXPECT_TRUE(f.discovery.IsOurSessionFrame(*ParseFrame(data)));
  const Bytes forged = Frame(kOwn, kStranger, kEtherSession, 0, 0x0042, Hex("c021 09 01 0008 00000000"));
  EXPECT_FALSE(f.discovery.IsOurSessionFrame(*ParseFrame(forged)));
}

TEST(PppoeDiscovery, GivesUpAfterFiveRetries) {
  Fixture f;
  f.discovery.Start(0);
  for (Millis t = 100; t <= 3000; t += 100) f.discovery.Advance(t);
  EXPECT_EQ(f.sink.sent.size(), 6u) << "the first PADI and five retries";
  EXPECT_EQ(f.discovery.failure(), Failure::kDiscovery);
  EXPECT_EQ(f.discovery.state(), DiscoveryState::kIdle);
}

TEST(PppoeDiscovery, DropsPadosThatDoNotFit) {
  const struct {
    const char* what;
    bool host_uniq_3_bytes = false;
    bool host_uniq_off_by_high_bytes = false;
    bool no_ac_name = false;
    bool error_tag = false;
    bool broadcast = false;
    bool session_id = false;
    bool other_service = false;
  } cases[] = {
      {.what = "Host-Uniq of 3 bytes", .host_uniq_3_bytes = true},
      {.what = "Host-Uniq differing in its upper bytes", .host_uniq_off_by_high_bytes = true},
      {.what = "no AC-Name", .no_ac_name = true},
      {.what = "Service-Name-Error", .error_tag = true},
      {.what = "sent to broadcast", .broadcast = true},
      {.what = "with a session id", .session_id = true},
      {.what = "another service", .other_service = true},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.discovery.Start(0);
    const uint32_t uniq = f.discovery.host_uniq() + (c.host_uniq_off_by_high_bytes ? 0x100 : 0);
    Bytes tags = Join({TagOf(tag::kServiceName, c.other_service ? testing::Text("ISP") : kBios),
                       c.host_uniq_3_bytes ? Bytes{} : TagOf(tag::kHostUniq, Uniq(uniq))});
    if (!c.no_ac_name) tags = Join({tags, TagOf(tag::kAcName, testing::Text("ac1"))});
    if (c.error_tag) tags = Join({tags, TagOf(tag::kServiceNameError, {})});
    if (c.host_uniq_3_bytes) tags = Join({tags, TagOf(tag::kHostUniq, Hex("010000"))});
    f.Feed(f.Pado(tags, c.broadcast ? kBroadcast : kOwn, c.session_id ? 7 : 0));
    EXPECT_EQ(f.discovery.state(), DiscoveryState::kPadiSent) << c.what;
    EXPECT_EQ(f.sink.sent.size(), 1u) << c.what;
  }
}

TEST(PppoeDiscovery, TakesThePadsOnlyFromTheChosenConcentrator) {
  Fixture f;
  f.discovery.Start(0);
  f.Feed(f.Pado(f.GoodPadoTags()));
  f.Feed(f.Pado(f.GoodPadoTags()));  // a second offer after the first was taken
  EXPECT_EQ(f.sink.sent.size(), 2u);
  f.Feed(f.Pads(9, kBios, kStranger));
  EXPECT_EQ(f.discovery.state(), DiscoveryState::kPadrSent);
  f.Feed(f.Pads(9, testing::Text("BIOT")));
  EXPECT_EQ(f.discovery.failure(), Failure::kDiscovery) << "a session for another service";
  ASSERT_EQ(f.sink.sent.size(), 3u);
  EXPECT_EQ(f.sink.sent[2], Frame(kConcentrator, kOwn, kEtherDiscovery, 0xA7, 9, {}));
}

TEST(PppoeDiscovery, APadtForTheSessionEndsIt) {
  Fixture f;
  f.discovery.Start(0);
  f.Feed(f.Pado(f.GoodPadoTags()));
  f.Feed(f.Pads(5));
  f.Feed(Frame(kOwn, kConcentrator, kEtherDiscovery, 0xA7, 6, {}));
  f.Feed(Frame(kOwn, kStranger, kEtherDiscovery, 0xA7, 5, {}));
  EXPECT_EQ(f.discovery.state(), DiscoveryState::kSession) << "another session's, or another sender's";
  f.Feed(Frame(kOwn, kConcentrator, kEtherDiscovery, 0xA7, 5, {}));
  EXPECT_EQ(f.discovery.state(), DiscoveryState::kPadtReceived);
  EXPECT_EQ(f.discovery.failure(), Failure::kDiscovery);
}

TEST(PppoeDiscovery, ANewAttemptForgetsTheCookie) {
  Fixture f;
  f.discovery.Start(0);
  f.Feed(f.Pado(f.GoodPadoTags()));
  f.discovery.Terminate();
  f.discovery.Start(1000);
  f.Feed(f.Pado(Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kAcName, testing::Text("ac2")),
                      TagOf(tag::kHostUniq, Uniq(f.discovery.host_uniq()))})));
  ASSERT_EQ(f.discovery.state(), DiscoveryState::kPadrSent) << "another concentrator's name is fine now";
  EXPECT_EQ(f.sink.sent.back(),
            Frame(kConcentrator, kOwn, kEtherDiscovery, 0x19, 0,
                  Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kHostUniq, Uniq(f.discovery.host_uniq()))})));
}

TEST(PppoeDiscovery, ALongCookieIsEchoedWhole) {
  Fixture f;
  f.discovery.Start(0);
  const Bytes cookie(200, 0xC5);
  f.Feed(f.Pado(Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kAcName, testing::Text("ac1")),
                      TagOf(tag::kHostUniq, Uniq(f.discovery.host_uniq())), TagOf(tag::kAcCookie, cookie)})));
  ASSERT_EQ(f.discovery.state(), DiscoveryState::kPadrSent);
  EXPECT_EQ(f.sink.sent.back(),
            Frame(kConcentrator, kOwn, kEtherDiscovery, 0x19, 0,
                  Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kHostUniq, Uniq(f.discovery.host_uniq())),
                        TagOf(tag::kAcCookie, cookie)})));
}

struct FixedRandom final : RandomSource {
  uint32_t Next32() override { return 0x5EED5EED; }
};

TEST(PppoeClient, AQuickPeerIsAnsweredAtOnceAndTheResultIsLatched) {
  Sink sink;
  FixedRandom random;
  Client client(sink, random, kOwn);
  client.StartDiscovery(Credentials::Create("user", "pw").ReleaseValue(), 0);
  const auto uniq = [&] { return TagOf(tag::kHostUniq, Uniq(client.discovery().host_uniq())); };
  const auto feed = [&](const Bytes& frame) { client.Receive(frame, 0); };
  const auto session = [&](const Bytes& ppp) { return Frame(kOwn, kConcentrator, kEtherSession, 0, 0x0042, ppp); };
  feed(Frame(kOwn, kConcentrator, kEtherDiscovery, 0x07, 0,
             Join({TagOf(tag::kServiceName, kBios), TagOf(tag::kAcName, testing::Text("ac")), uniq()})));
  // The PADS and the peer's first LCP request arrive back to back, before anyone asks for the session.
  feed(Frame(kOwn, kConcentrator, kEtherDiscovery, 0x65, 0x0042, Join({TagOf(tag::kServiceName, kBios), uniq()})));
  ASSERT_TRUE(client.in_session());
  const Bytes lcp_request = Bytes(sink.sent.back().begin() + 22, sink.sent.back().end());
  EXPECT_EQ(Bytes(sink.sent.back().begin(), sink.sent.back().begin() + 22),
            Join({MacBytes(kConcentrator), MacBytes(kOwn), Hex("8864 11 00 0042"),
                  Be16(static_cast<uint16_t>(lcp_request.size() + 2)), Hex("c021")}));
  feed(session(Hex("c021 01 01 000a 05 06 a1b2c3d4")));
  feed(session(Join({Hex("c021 02"), {lcp_request[1]}, Bytes(lcp_request.begin() + 2, lcp_request.end())})));
  ASSERT_EQ(client.link()->phase(), ppp::Phase::kIpcp);
  const Bytes ipcp_request = Bytes(sink.sent.back().begin() + 22, sink.sent.back().end());
  feed(session(Hex("8021 01 07 000a 03 06 0a000001")));
  feed(session(Join({Hex("8021 03"), {ipcp_request[1]}, Hex("0016 03 06 0a000002 81 06 0a000001 83 06 0a000003")})));
  const Bytes second = Bytes(sink.sent.back().begin() + 22, sink.sent.back().end());
  feed(session(Join({Hex("8021 02"), {second[1]}, Bytes(second.begin() + 2, second.end())})));
  ASSERT_TRUE(client.up());
  EXPECT_EQ(client.own(), Ipv4::Of(10, 0, 0, 2));
  EXPECT_EQ(client.dns(), Ipv4::Of(10, 0, 0, 1));
  EXPECT_EQ(client.SessionRecord().active, 1);

  // Later frames change nothing that was latched.
  client.Advance(60000);
  EXPECT_TRUE(client.up());

  feed(Frame(kOwn, kConcentrator, kEtherDiscovery, 0xA7, 0x0042, {}));
  EXPECT_FALSE(client.up());
  EXPECT_EQ(client.failure(), LinkFailure::kDiscovery);
  EXPECT_EQ(client.SessionRecord().active, 0);
}

}  // namespace
}  // namespace net::pppoe
