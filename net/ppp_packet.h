// PPP packets as they travel in a PPPoE session (no HDLC framing): a protocol field, then code, identifier,
// length and data; Configure packets carry options of type, length and value.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"

namespace net::ppp {

namespace protocol {
inline constexpr uint16_t kIp = 0x0021;
inline constexpr uint16_t kIpcp = 0x8021;
inline constexpr uint16_t kLcp = 0xC021;
inline constexpr uint16_t kPap = 0xC023;
inline constexpr uint16_t kChap = 0xC223;
}  // namespace protocol

enum class Code : uint8_t {
  kConfigureRequest = 1,
  kConfigureAck = 2,
  kConfigureNak = 3,
  kConfigureReject = 4,
  kTerminateRequest = 5,
  kTerminateAck = 6,
  kCodeReject = 7,
  kProtocolReject = 8,
  kEchoRequest = 9,
  kEchoReply = 10,
  kDiscardRequest = 11,
};

inline constexpr size_t kPacketHeaderSize = 4;

struct Packet {
  uint8_t code = 0;
  uint8_t identifier = 0;
  base::Bytes data;   // length − 4 bytes
  base::Bytes whole;  // code to the end of data
};

// A packet whose length field is at least 4 and within the bytes given; padding after it is dropped.
base::Result<Packet> ParsePacket(base::Bytes bytes);

struct SessionPayload {
  uint16_t protocol = 0;
  base::Bytes packet;
};

// The protocol field of a session frame's payload. A first byte of 0x21 is IP with the field compressed to one
// byte, whatever follows.
base::Result<SessionPayload> ParseSessionPayload(base::Bytes payload);

struct Option {
  uint8_t type = 0;
  base::Bytes value;
  base::Bytes whole;  // type, length and value, as received
};

// Walks the options of a Configure packet. An option shorter than its own 2-byte header or running past the end
// makes Next() fail with kProtocolError, and the packet is then discarded whole.
class OptionReader {
 public:
  explicit OptionReader(base::Bytes options) : in_(options) {}
  bool done() const { return in_.empty(); }
  base::Result<Option> Next();

 private:
  base::ByteReader in_;
};

// Checks that every option of a Configure packet is well formed.
base::Result<void> CheckOptions(base::Bytes options);

// code, identifier, length and data in a new buffer.
base::Result<base::Buffer> BuildPacket(Code code, uint8_t identifier, base::Bytes data);

}  // namespace net::ppp
