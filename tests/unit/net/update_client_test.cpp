// The five update-client protocols on the fake firmware: installing them, the wired link over a scripted DHCP
// server, the DSL link against a scripted access concentrator, and the members that need no network.
#include "net/update_client.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "net/usb_copy.h"
#include "protocols/quor_pppoe_data.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/net/scripted_network.h"
#include "uefi/firmware.h"

namespace net {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::Join;

class UpdateClientTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    base::Result<uefi::Handle> handle = InstallUpdateClient(firmware.image(), nullptr);
    ASSERT_TRUE(handle);
    handle_ = *handle;
    base::Result<UpdateClient> client = OpenUpdateClient(firmware.image(), handle_);
    ASSERT_TRUE(client);
    client_ = *client;
  }
  uefi::Handle handle_ = nullptr;
  UpdateClient client_{};
};

TEST_F(UpdateClientTest, InstallingAgainIsHarmless) {
  base::Result<uefi::Handle> again = InstallUpdateClient(firmware.image(), handle_);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, handle_);
  EXPECT_EQ(firmware.handles().WithProtocol(protocols::QuorDnsProtocol::kGuid).size(), 1u);
  EXPECT_EQ(client_.pppoe->ProtocolHandle, handle_);
  EXPECT_EQ(client_.cable->AgentHandle, firmware.image());
}

TEST_F(UpdateClientTest, ProgressIsZeroOutsideATransfer) {
  uint64_t expected = 7;
  uint64_t received = 7;
  EXPECT_EQ(client_.download->GetProgress(client_.download, &expected, &received), 0u);
  EXPECT_EQ(expected, 0u);
  EXPECT_EQ(received, 0u);
}

TEST_F(UpdateClientTest, TextToAddressNeedsNoInterface) {
  uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(client_.http->StrToIpv4(u" 10.0.0.1", out), 0u);
  EXPECT_EQ(Bytes(out, out + 4), Hex("0a000001"));
  EXPECT_NE(client_.http->StrToIpv4(u"192.168.1.256", out), 0u);
  EXPECT_EQ(Bytes(out, out + 4), Hex("0a000001")) << "a malformed text leaves the output";
}

TEST_F(UpdateClientTest, TheWiredLinkTakesTheLease) {
  testing::ScriptedDhcp dhcp(firmware, nullptr);
  uefi::Ip4IpConfigData config{};
  ASSERT_EQ(client_.cable->Start(client_.cable, dhcp.controller(), &config), 0u);
  EXPECT_TRUE(dhcp.asked_for_router);
  EXPECT_EQ(Bytes(config.StationAddress.Addr, config.StationAddress.Addr + 4), Hex("0a00020f"));
  ASSERT_EQ(config.RouteTableSize, 1u);
  EXPECT_EQ(Bytes(config.RouteTable->GatewayAddress.Addr, config.RouteTable->GatewayAddress.Addr + 4), Hex("0a000202"));
  EXPECT_EQ(Bytes(config.RouteTable->SubnetMask.Addr, config.RouteTable->SubnetMask.Addr + 4), Hex("00000000"));
  EXPECT_EQ(dhcp.children, 0);
  uefi::PoolFree(config.RouteTable);
}

TEST_F(UpdateClientTest, TheWiredLinkFailsWithoutALease) {
  const struct {
    testing::ScriptedDhcp::Behaviour behaviour;
    base::Status status;
  } cases[] = {
      {testing::ScriptedDhcp::Behaviour::kSilent, base::kTimeout},
      {testing::ScriptedDhcp::Behaviour::kNoLease, base::kNoMapping},
  };
  for (const auto& c : cases) {
    testing::ScriptedDhcp dhcp(firmware, nullptr);
    dhcp.behaviour = c.behaviour;
    uefi::Ip4IpConfigData config{};
    EXPECT_EQ(client_.cable->Start(client_.cable, dhcp.controller(), &config), c.status.raw());
    EXPECT_EQ(config.RouteTable, nullptr) << "the record stays untouched";
    EXPECT_EQ(dhcp.children, 0);
  }
  testing::ScriptedDhcp bound(firmware, nullptr);
  bound.behaviour = testing::ScriptedDhcp::Behaviour::kBoundAlready;
  uefi::Ip4IpConfigData config{};
  ASSERT_EQ(client_.cable->Start(client_.cable, bound.controller(), &config), 0u);
  EXPECT_EQ(bound.starts, 0) << "a bound service is taken as it is";
  uefi::PoolFree(config.RouteTable);
}

// An access concentrator that offers "BIOS", asks for PAP and gives 10.0.0.2 with the name server 10.0.0.1.
struct Concentrator {
  static constexpr uint8_t kMac[6] = {0x02, 0xAC, 0x00, 0x00, 0x00, 0x01};
  bool silent = false;
  bool refuse_password = false;
  bool sent_ipcp_request = false;
  int padts = 0;
  std::string password;

  static Bytes Be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
  static Bytes Frame(const Bytes& to, uint16_t type, uint8_t code, uint16_t session, const Bytes& payload) {
    return Join({to,
                 Bytes(kMac, kMac + 6),
                 Be16(type),
                 {0x11, code},
                 Be16(session),
                 Be16(static_cast<uint16_t>(payload.size())),
                 payload});
  }
  static Bytes Tag(uint16_t type, const Bytes& value) {
    return Join({Be16(type), Be16(static_cast<uint16_t>(value.size())), value});
  }
  static Bytes Ppp(uint16_t protocol, uint8_t code, uint8_t id, const Bytes& data) {
    return Join({Be16(protocol), {code, id}, Be16(static_cast<uint16_t>(data.size() + 4)), data});
  }

  std::vector<Bytes> operator()(const Bytes& frame) {
    if (silent || frame.size() < 20) return {};
    const Bytes client(frame.begin() + 6, frame.begin() + 12);
    const uint16_t type = static_cast<uint16_t>(frame[12] << 8 | frame[13]);
    const uint8_t code = frame[15];
    const Bytes payload(frame.begin() + 20, frame.end());
    if (type == 0x8863) {
      // The Host-Uniq goes back as it came: it is the last tag of a PADI and the second of a PADR.
      Bytes uniq;
      for (size_t at = 0; at + 4 <= payload.size();) {
        const uint16_t tag = static_cast<uint16_t>(payload[at] << 8 | payload[at + 1]);
        const uint16_t length = static_cast<uint16_t>(payload[at + 2] << 8 | payload[at + 3]);
        if (tag == 0x0103) uniq = Bytes(payload.begin() + at + 4, payload.begin() + at + 4 + length);
        at += 4 + length;
      }
      if (code == 0x09) {
        return {Frame(client, 0x8863, 0x07, 0,
                      Join({Tag(0x0101, testing::Text("BIOS")), Tag(0x0102, testing::Text("ac")), Tag(0x0103, uniq)}))};
      }
      if (code == 0x19) {
        return {Frame(client, 0x8863, 0x65, 0x0042, Join({Tag(0x0101, testing::Text("BIOS")), Tag(0x0103, uniq)}))};
      }
      if (code == 0xA7) ++padts;
      return {};
    }
    const uint16_t protocol = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    const Bytes packet(payload.begin() + 2, payload.end());
    const uint8_t id = packet[1];
    const Bytes data(packet.begin() + 4, packet.end());
    auto session = [&](const Bytes& ppp) { return Frame(client, 0x8864, 0, 0x0042, ppp); };
    if (protocol == 0xC021 && packet[0] == 1) {
      return {session(Ppp(0xC021, 2, id, data)), session(Ppp(0xC021, 1, 0x40, Hex("0304 c023 0506 a1b2c3d4")))};
    }
    if (protocol == 0xC023 && packet[0] == 1) {
      const size_t name_length = data[0];
      password.assign(data.begin() + 2 + name_length, data.end());
      return {session(Ppp(0xC023, refuse_password ? 3 : 2, id, {}))};
    }
    if (protocol == 0x8021 && packet[0] == 1) {
      std::vector<Bytes> replies;
      if (data.size() >= 6 && data[2] == 0 && data[3] == 0 && data[4] == 0 && data[5] == 0) {
        replies.push_back(session(Ppp(0x8021, 3, id, Hex("0306 0a000002 8106 0a000001 8306 0a000003"))));
      } else {
        replies.push_back(session(Ppp(0x8021, 2, id, data)));
      }
      if (!sent_ipcp_request) {
        sent_ipcp_request = true;
        replies.push_back(session(Ppp(0x8021, 1, 0x50, Hex("0306 0a000001"))));
      }
      return replies;
    }
    return {};
  }
};

protocols::PppoeConfigData Account(const char* name, const char* password) {
  protocols::PppoeConfigData config{};
  std::strncpy(config.LoginName, name, 40);
  std::strncpy(config.LoginPassword, password, 40);
  return config;
}

TEST_F(UpdateClientTest, TheDslLinkComesUpAndGoesDown) {
  testing::ScriptedMnp mnp(firmware, nullptr);
  Concentrator concentrator;
  mnp.peer = [&](const Bytes& frame) { return concentrator(frame); };
  protocols::PppoeConfigData config = Account("user", "pw");
  protocols::PppoeService* service = nullptr;
  ASSERT_EQ(client_.pppoe->PppoeInit(client_.pppoe, mnp.controller(), &service, &config), 0u);
  EXPECT_EQ(config.LoginPassword[0], 0) << "the account is wiped in the caller's record";
  ASSERT_EQ(client_.pppoe->Discovery(client_.pppoe, service), 0u);
  uint8_t own[4] = {};
  uint8_t dns[4] = {};
  ASSERT_EQ(client_.pppoe->Session(client_.pppoe, service, own, dns), 0u);
  EXPECT_EQ(Bytes(own, own + 4), Hex("0a000002"));
  EXPECT_EQ(Bytes(dns, dns + 4), Hex("0a000001"));
  EXPECT_EQ(concentrator.password, "pw");

  base::Result<protocols::QuorPppoeData*> record = uefi::LocateProtocol<protocols::QuorPppoeData>();
  ASSERT_TRUE(record);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*record);
  EXPECT_EQ(Bytes(bytes, bytes + 22), Hex("01 525400123456 02ac00000001 00 6488 11 00 0042 2100"));

  EXPECT_EQ(client_.pppoe->Stop(client_.pppoe, service), 0u);
  EXPECT_EQ((*record)->active, 0);
  EXPECT_EQ(concentrator.padts, 1);
  EXPECT_EQ(mnp.children, 0);

  // The record stays for the rest of the boot; the test takes it away itself.
  ASSERT_EQ(uefi::Boot().UninstallProtocolInterface(firmware.image(), &protocols::QuorPppoeData::kGuid, *record), 0u);
  uefi::PoolFree(*record);
}

TEST_F(UpdateClientTest, TheDslLinkReportsWhatWentWrong) {
  {
    testing::ScriptedMnp mnp(firmware, nullptr);
    Concentrator concentrator;
    concentrator.silent = true;
    mnp.peer = [&](const Bytes& frame) { return concentrator(frame); };
    protocols::PppoeConfigData config = Account("user", "pw");
    protocols::PppoeService* service = nullptr;
    ASSERT_EQ(client_.pppoe->PppoeInit(client_.pppoe, mnp.controller(), &service, &config), 0u);
    const auto start = firmware.clock().now();
    EXPECT_EQ(client_.pppoe->Discovery(client_.pppoe, service), base::kUnsupported.raw());
    EXPECT_LT(firmware.clock().now() - start, std::chrono::seconds(4)) << "six PADIs half a second apart";
    EXPECT_EQ(mnp.sent.size(), 6u);
    EXPECT_EQ(client_.pppoe->Stop(client_.pppoe, service), 0u);
  }
  {
    testing::ScriptedMnp mnp(firmware, nullptr);
    Concentrator concentrator;
    concentrator.refuse_password = true;
    mnp.peer = [&](const Bytes& frame) { return concentrator(frame); };
    protocols::PppoeConfigData config = Account("user", "wrong");
    protocols::PppoeService* service = nullptr;
    ASSERT_EQ(client_.pppoe->PppoeInit(client_.pppoe, mnp.controller(), &service, &config), 0u);
    ASSERT_EQ(client_.pppoe->Discovery(client_.pppoe, service), 0u);
    uint8_t own[4] = {};
    uint8_t dns[4] = {};
    EXPECT_EQ(client_.pppoe->Session(client_.pppoe, service, own, dns), base::kInvalidParameter.raw());
    EXPECT_EQ(client_.pppoe->Stop(client_.pppoe, service), 0u);
    EXPECT_EQ(mnp.children, 0);
  }
  protocols::PppoeConfigData overlong{};
  std::memset(overlong.LoginName, 'x', 41);  // no terminator within 41 characters
  protocols::PppoeService* service = nullptr;
  EXPECT_NE(client_.pppoe->PppoeInit(client_.pppoe, handle_, &service, &overlong), 0u);
}

// A ZIP archive with one stored entry.
Bytes StoredArchive(const std::string& name, const Bytes& content) {
  auto le16 = [](uint16_t v) { return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; };
  auto le32 = [&](uint32_t v) { return Join({le16(static_cast<uint16_t>(v)), le16(static_cast<uint16_t>(v >> 16))}); };
  const uint32_t crc = static_cast<uint32_t>(crc32(0, content.data(), static_cast<uInt>(content.size())));
  const uint32_t size = static_cast<uint32_t>(content.size());
  return Join({le32(0x04034B50), le16(10), le16(0), le16(0), le32(0), le32(crc), le32(size), le32(size),
               le16(static_cast<uint16_t>(name.size())), le16(0), Bytes(name.begin(), name.end()), content});
}

TEST_F(UpdateClientTest, DownloadsIndexAndArchive) {
  testing::ScriptedTcp server(firmware, nullptr);
  const Bytes image(70000, 0x5A);
  Bytes archive = StoredArchive("images/E1234.CAP", image);
  server.respond = [&](const std::string& request) {
    std::string body;
    if (request.find(".idx") != std::string::npos) {
      body = "<version> 1005\r\n<release-date> 1/2/2027\r\n<path> /r/Q1.zip\r\n";
    } else {
      body.assign(archive.begin(), archive.end());
    }
    const std::string all = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return testing::ScriptedTcp::Response{{Bytes(all.begin(), all.end())}};
  };
  Shared().remote = Ipv4::Of(10, 0, 2, 80);
  const uint8_t station[4] = {10, 0, 2, 15};
  const uint8_t mask[4] = {255, 255, 255, 0};
  protocols::HttpContext* context = nullptr;
  ASSERT_EQ(client_.http->HttpInit(client_.http, &context, station, mask), 0u);
  ASSERT_EQ(client_.http->HttpConnect(client_.http, server.controller(), nullptr, context), 0u);
  client_.http->Context = context;
  client_.download->Context = context;

  ASSERT_EQ(client_.http->GetIdx(client_.http, context, "h", "/Quor/updates/release/Q1.idx"), 0u);
  const Release* newest = NewestRelease(context);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->version, 1005u);
  // The caller reads the same release from the context.
  ASSERT_EQ(context->IndexCount, 1u);
  EXPECT_EQ(context->Index[0].Version, 1005u);
  EXPECT_EQ(std::u16string(context->Index[0].RomPath), u"/r");
  EXPECT_EQ(std::u16string(context->Index[0].Name), u"Q1.zip");
  EXPECT_EQ(context->Index[0].Year, 27u);

  void* out = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(client_.download->DownloadFile(client_.download, "h", "/r/Q1.zip", 1, 1, &out, &size), 0u);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size), image);
  EXPECT_EQ(std::u16string(client_.http->FileName), u"E1234.CAP");

  archive[archive.size() - 1] ^= 1;
  EXPECT_EQ(client_.download->DownloadFile(client_.download, "h", "/r/Q1.zip", 1, 0, &out, &size),
            base::kCrcError.raw());
  EXPECT_EQ(client_.http->Disconnect(client_.http, context), 0u);
  EXPECT_EQ(server.children, 0);
}

TEST(UsbCopy, OnlyDrivesOnARootPortsUsbController) {
  const struct {
    const char* what;
    Bytes path;
    bool usb;
  } cases[] = {
      {"ACPI, PCI, USB", Hex("0201 0c00 d041030a 00000000 0101 0600 0014 0305 0600 0100 7fff 0400"), true},
      {"behind a bridge", Hex("0201 0c00 d041030a 00000000 0101 0600 0014 0101 0600 0000 0305 0600 0100 7fff 0400"),
       false},
      {"SATA", Hex("0201 0c00 d041030a 00000000 0101 0600 0017 0312 0a00 0000 ffff 0000 7fff 0400"), false},
      {"end at once", Hex("7fff 0400"), false},
      {"a node of length zero", Hex("0201 0000"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUsbDriveBelowRootPort(reinterpret_cast<const uefi::DevicePathNode*>(c.path.data())), c.usb) << c.what;
  }
}

}  // namespace
}  // namespace net
