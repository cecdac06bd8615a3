// The DNS client over a scripted UDP4 service: configuration, one answered query, silence and a bogus reply.
#include "net/dns_client.h"

#include <gtest/gtest.h>

#include "tests/support/firmware_test.h"
#include "tests/unit/net/scripted_network.h"

namespace net {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Join;

class DnsClientTest : public test::FirmwareTest {
 protected:
  // Built from the base fixture's firmware, which exists by then because base classes are
  // constructed first.
  testing::ScriptedUdp server{firmware, nullptr};
  uefi::Ip4RouteTable routes[2] = {{{{0, 0, 0, 0}}, {{0, 0, 0, 0}}, {{10, 0, 2, 2}}},
                                   {{{10, 9, 0, 0}}, {{255, 255, 0, 0}}, {{0, 0, 0, 0}}}};
  // Holds a pointer to the routes, with their count of 2, and settings in turn points here; all
  // three live as long as the fixture.
  uefi::Ip4IpConfigData ip_config{{{10, 0, 2, 15}}, {{255, 255, 255, 0}}, 2, routes};
  DnsSettings settings{Ipv4::Of(10, 0, 2, 15), Ipv4::Of(255, 255, 255, 0), Ipv4::Of(10, 0, 2, 3), &ip_config};
};

// Answers a query with its own question and one A record.
std::optional<Bytes> Answer(const Bytes& query) {
  Bytes reply = query;
  // Sets the response bit and both recursion bits; the copied id and question already match the
  // query.
  reply[2] = 0x81;
  reply[3] = 0x80;
  reply[7] = 1;
  // The name is a pointer to offset 12, where the question's name starts. Type A, class IN, 60
  // seconds to live and 4 data bytes follow: 192.168.10.20.
  return Join({reply, Hex("c00c 0001 0001 0000003c 0004 c0a80a14")});
}

TEST_F(DnsClientTest, ResolvesThroughTheConfiguredServer) {
  server.reply = Answer;
  {
    base::Result<std::unique_ptr<DnsClient>> client =
        DnsClient::Connect(server.controller(), firmware.image(), settings);
    ASSERT_TRUE(client);
    EXPECT_EQ(server.config.RemotePort, 53);
    EXPECT_EQ(Bytes(server.config.RemoteAddress.Addr, server.config.RemoteAddress.Addr + 4), Hex("0a000203"));
    EXPECT_EQ(server.routes_added, 1) << "only routes with a gateway";
    base::Result<Ipv4> address = (*client)->Resolve("updates.example", 0x4242);
    ASSERT_TRUE(address);
    EXPECT_EQ(*address, Ipv4::Of(192, 168, 10, 20));
    ASSERT_EQ(server.sent.size(), 1u);
    // The transaction id passed to Resolve leads the datagram.
    EXPECT_EQ(server.sent[0][0], 0x42);
  }
  // Checked after the inner scope, because destroying the client is what gives the service child
  // back.
  EXPECT_EQ(server.children, 0);
}

TEST_F(DnsClientTest, ASilentServerIsATimeoutAfterTenSeconds) {
  base::Result<std::unique_ptr<DnsClient>> client = DnsClient::Connect(server.controller(), firmware.image(), settings);
  ASSERT_TRUE(client);
  // Time is read from the firmware's clock, and the two bounds pin the timeout to at least 10 and
  // under 11 seconds.
  const auto start = firmware.clock().now();
  base::Result<Ipv4> address = (*client)->Resolve("updates.example", 1);
  EXPECT_EQ(address.status(), base::kTimeout);
  EXPECT_GE(firmware.clock().now() - start, std::chrono::seconds(10));
  EXPECT_LT(firmware.clock().now() - start, std::chrono::seconds(11));
  // The arrow reaches the unique_ptr inside the result, so this destroys the client itself.
  client->reset();
  EXPECT_EQ(server.children, 0);
}

TEST_F(DnsClientTest, AQuerySentBackIsNoAnswer) {
  // The echo has the right id and question but its response bit is clear, so it must be refused,
  // not waited past.
  server.reply = [](const Bytes& query) { return std::optional<Bytes>(query); };
  base::Result<std::unique_ptr<DnsClient>> client = DnsClient::Connect(server.controller(), firmware.image(), settings);
  ASSERT_TRUE(client);
  EXPECT_EQ((*client)->Resolve("updates.example", 7).status(), base::kProtocolError);
}

TEST_F(DnsClientTest, RefusesANameThatDoesNotEncode) {
  base::Result<std::unique_ptr<DnsClient>> client = DnsClient::Connect(server.controller(), firmware.image(), settings);
  ASSERT_TRUE(client);
  EXPECT_EQ((*client)->Resolve("a..b", 7).status(), base::kInvalidParameter);
  // The empty label is caught while the query is built, before anything is sent.
  EXPECT_TRUE(server.sent.empty());
}

}  // namespace
}  // namespace net
