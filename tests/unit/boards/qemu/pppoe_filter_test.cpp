// The frame work of the board's PPPoE filter: IPv4 frames into and out of the session, the ARP answers, and the
// TCP segment size that keeps packets within the session's frames.
#include "boards/qemu/pppoe_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace board {
namespace {

using Bytes = std::vector<uint8_t>;

const std::array<uint8_t, 6> kClient = {0x52, 0x54, 0x00, 0x51, 0x0A, 0x01};
const std::array<uint8_t, 6> kServer = {0x82, 0x4D, 0x64, 0x9C, 0x9B, 0xE9};
const protocols::QuorPppoeData kSession = protocols::QuorPppoeData::For(true, kClient, kServer, 0x1234);

Bytes Ethernet(const std::array<uint8_t, 6>& to, const std::array<uint8_t, 6>& from, uint16_t type,
               const Bytes& payload) {
  Bytes frame(to.begin(), to.end());
  frame.insert(frame.end(), from.begin(), from.end());
  frame.push_back(static_cast<uint8_t>(type >> 8));
  frame.push_back(static_cast<uint8_t>(type));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// A TCP SYN from 10.0.2.15 to 192.0.2.1 with the segment size option, its checksum right.
Bytes Syn(uint16_t segment_size) {
  Bytes ip = {0x45, 0, 0, 44, 0, 1, 0x40, 0, 64, 6, 0, 0, 10, 0, 2, 15, 192, 0, 2, 1};
  const Bytes tcp = {0x04,
                     0x00,
                     0x00,
                     0x50,
                     0,
                     0,
                     0,
                     1,
                     0,
                     0,
                     0,
                     0,
                     0x60,
                     0x02,
                     0xFF,
                     0xFF,
                     0,
                     0,
                     0,
                     0,
                     2,
                     4,
                     static_cast<uint8_t>(segment_size >> 8),
                     static_cast<uint8_t>(segment_size)};
  ip.insert(ip.end(), tcp.begin(), tcp.end());
  return ip;
}

// The checksum of the segment as it would be counted afresh, its own field taken as 0.
uint16_t TcpChecksum(Bytes ip) {
  ip[36] = 0;
  ip[37] = 0;
  uint32_t sum = 0;
  auto add = [&](uint16_t word) { sum += word; };
  for (int i = 12; i < 20; i += 2) add(static_cast<uint16_t>(ip[i] << 8 | ip[i + 1]));
  add(6);
  add(static_cast<uint16_t>(ip.size() - 20));
  for (size_t i = 20; i + 1 < ip.size(); i += 2) add(static_cast<uint16_t>(ip[i] << 8 | ip[i + 1]));
  while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

Bytes WithChecksum(Bytes ip) {
  const uint16_t sum = TcpChecksum(ip);
  ip[36] = static_cast<uint8_t>(sum >> 8);
  ip[37] = static_cast<uint8_t>(sum);
  return ip;
}

TEST(PppoeFrames, IpGoesIntoTheSessionAndComesBackOut) {
  const Bytes ip = {0x45, 0, 0, 24, 0, 0, 0, 0, 64, 17, 0, 0, 10, 0, 2, 15, 192, 0, 2, 1, 0xDE, 0xAD, 0xBE, 0xEF};
  const Bytes frame = Ethernet(kServer, kClient, 0x0800, ip);
  std::array<uint8_t, 1536> out{};
  const size_t wrapped = pppoe_frames::Wrap(kSession, frame, out);
  ASSERT_EQ(wrapped, 14u + 8 + ip.size());
  const Bytes header(out.begin(), out.begin() + 22);
  EXPECT_EQ(header, (Bytes{0x82, 0x4D, 0x64, 0x9C, 0x9B, 0xE9, 0x52, 0x54, 0x00, 0x51, 0x0A,
                           0x01, 0x88, 0x64, 0x11, 0x00, 0x12, 0x34, 0x00, 26,   0x00, 0x21}));
  EXPECT_EQ(Bytes(out.begin() + 22, out.begin() + static_cast<ptrdiff_t>(wrapped)), ip);

  // The concentrator's frame, with Ethernet padding after the packet, unwrapped in place.
  Bytes session = Ethernet(kClient, kServer, 0x8864, {0x11, 0x00, 0x12, 0x34, 0x00, 26, 0x00, 0x21});
  session.insert(session.end(), ip.begin(), ip.end());
  session.insert(session.end(), {0, 0, 0, 0, 0, 0});
  const size_t unwrapped = pppoe_frames::Unwrap(kSession, session, session);
  ASSERT_EQ(unwrapped, 14u + ip.size());
  EXPECT_EQ(Bytes(session.begin(), session.begin() + static_cast<ptrdiff_t>(unwrapped)),
            Ethernet(kClient, kServer, 0x0800, ip));
}

TEST(PppoeFrames, OnlyTheSessionsIpFramesAreUnwrapped) {
  const Bytes good = Ethernet(kClient, kServer, 0x8864, {0x11, 0x00, 0x12, 0x34, 0x00, 6, 0x00, 0x21, 1, 2, 3, 4});
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Case cases[] = {
      {"another session", 17, 0x35},   {"another sender", 6, 0x00},        {"LCP, not IP", 20, 0xC0},
      {"a discovery frame", 13, 0x63}, {"a length past the frame", 19, 7}, {"a discovery code", 15, 0x07},
  };
  std::array<uint8_t, 64> out{};
  EXPECT_NE(pppoe_frames::Unwrap(kSession, good, out), 0u);
  for (const Case& c : cases) {
    Bytes frame = good;
    frame[c.at] = c.value;
    EXPECT_EQ(pppoe_frames::Unwrap(kSession, frame, out), 0u) << c.what;
  }
  // Too short to hold the session header, and a packet longer than the session carries.
  EXPECT_EQ(pppoe_frames::Unwrap(kSession, Bytes(good.begin(), good.begin() + 21), out), 0u);
  const Bytes huge(1493, 0x45);
  std::array<uint8_t, 1536> room{};
  EXPECT_EQ(pppoe_frames::Wrap(kSession, Ethernet(kServer, kClient, 0x0800, huge), room), 0u);
  EXPECT_EQ(pppoe_frames::Wrap(kSession, Ethernet(kServer, kClient, 0x0806, {1, 2}), room), 0u);
}

TEST(PppoeFrames, ArpRequestsGetTheConcentratorsAddress) {
  const Bytes request = Ethernet(
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kClient, 0x0806,
      {0, 1, 8, 0, 6, 4, 0, 1, 0x52, 0x54, 0x00, 0x51, 0x0A, 0x01, 10, 0, 2, 15, 0, 0, 0, 0, 0, 0, 192, 0, 2, 1});
  std::array<uint8_t, 64> out{};
  ASSERT_EQ(pppoe_frames::AnswerArp(kSession, request, out), 42u);
  EXPECT_EQ(
      Bytes(out.begin(), out.begin() + 42),
      Ethernet(kClient, kServer, 0x0806, {0,   1, 8, 0, 6,    4,    0,    2,    0x82, 0x4D, 0x64, 0x9C, 0x9B, 0xE9,
                                          192, 0, 2, 1, 0x52, 0x54, 0x00, 0x51, 0x0A, 0x01, 10,   0,    2,    15}));
  Bytes reply = request;
  reply[21] = 2;  // an ARP reply is no question
  EXPECT_EQ(pppoe_frames::AnswerArp(kSession, reply, out), 0u);
}

TEST(PppoeFrames, SegmentSizeIsLoweredWithTheChecksumMended) {
  Bytes syn = WithChecksum(Syn(1460));
  pppoe_frames::ClampSegmentSize(syn);
  EXPECT_EQ(syn[42] << 8 | syn[43], kPppoeMaxSegment);
  EXPECT_EQ(syn[36] << 8 | syn[37], TcpChecksum(syn)) << "the mended checksum is the recounted one";

  Bytes small = WithChecksum(Syn(536));
  const Bytes before = small;
  pppoe_frames::ClampSegmentSize(small);
  EXPECT_EQ(small, before) << "a smaller segment size stays";

  Bytes ack = WithChecksum(Syn(1460));
  ack[33] = 0x10;  // no SYN: options of other segments are left alone
  const Bytes kept = ack;
  pppoe_frames::ClampSegmentSize(ack);
  EXPECT_EQ(ack, kept);

  Bytes cut = WithChecksum(Syn(1460));
  cut.resize(42);  // the option runs past the packet
  const Bytes cut_before = cut;
  pppoe_frames::ClampSegmentSize(cut);
  EXPECT_EQ(cut, cut_before);
}

}  // namespace
}  // namespace board
