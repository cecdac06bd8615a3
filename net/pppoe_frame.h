// PPPoE frames: the Ethernet header, the 6-byte PPPoE header and either discovery tags or one PPP packet.
// Readers check every length against the bytes received; builders write whole frames ready for the wire.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"

namespace net::pppoe {

using Mac = std::array<uint8_t, 6>;
inline constexpr Mac kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline constexpr uint16_t kEtherDiscovery = 0x8863;
inline constexpr uint16_t kEtherSession = 0x8864;
inline constexpr uint8_t kVersionType = 0x11;
inline constexpr size_t kEthernetHeaderSize = 14;
inline constexpr size_t kHeaderSize = kEthernetHeaderSize + 6;
// A session carries PPP packets of up to 1492 bytes, protocol field included; discovery tags take at most 1484.
inline constexpr size_t kMaxSessionPayload = 1492;
inline constexpr size_t kMaxTags = 1484;

enum class Code : uint8_t {
  kSessionData = 0x00,
  kPado = 0x07,
  kPadi = 0x09,
  kPadr = 0x19,
  kPads = 0x65,
  kPadt = 0xA7,
};

namespace tag {
inline constexpr uint16_t kEndOfList = 0x0000;
inline constexpr uint16_t kServiceName = 0x0101;
inline constexpr uint16_t kAcName = 0x0102;
inline constexpr uint16_t kHostUniq = 0x0103;
inline constexpr uint16_t kAcCookie = 0x0104;
inline constexpr uint16_t kServiceNameError = 0x0201;
inline constexpr uint16_t kAcSystemError = 0x0202;
inline constexpr uint16_t kGenericError = 0x0203;
}  // namespace tag

struct Frame {
  Mac destination{};
  Mac source{};
  uint16_t ether_type = 0;
  Code code = Code::kSessionData;
  uint16_t session_id = 0;
  base::Bytes payload;  // exactly the PPPoE length field's bytes; Ethernet padding after them is dropped
};

// An Ethernet frame of either PPPoE type with version and type 0x11 and a payload inside the bytes received.
base::Result<Frame> ParseFrame(base::Bytes frame);

struct Tag {
  uint16_t type = 0;
  base::Bytes value;
};

// What a PADO or PADS says, for the discovery automaton.
struct DiscoveryTags {
  bool service_name_matches = false;        // one Service-Name tag equals the wanted one
  std::optional<base::Bytes> service_name;  // the last one
  std::optional<base::Bytes> ac_name;       // the last one
  std::optional<base::Bytes> ac_cookie;     // the last one
  std::optional<uint32_t> host_uniq;        // 4 bytes, little-endian, as sent
  bool error = false;                       // Service-Name-Error, AC-System-Error or Generic-Error
};

// Walks the tags. They must fill the payload exactly, an End-Of-List tag (length 0) may end them early, and a
// Host-Uniq must be 4 bytes; otherwise kProtocolError.
base::Result<DiscoveryTags> ReadDiscoveryTags(base::Bytes payload, base::Bytes wanted_service_name);

// A discovery frame with the given tags, in order; kBufferTooSmall when they exceed 1484 bytes.
base::Result<base::Buffer> BuildDiscoveryFrame(Code code, const Mac& destination, const Mac& source,
                                               uint16_t session_id, std::span<const Tag> tags);

struct SessionAddress {
  Mac own{};
  Mac concentrator{};
  uint16_t session_id = 0;
};

// A session frame carrying one PPP packet under protocol; kBufferTooSmall when it exceeds the session's 1492 bytes.
base::Result<base::Buffer> BuildSessionFrame(const SessionAddress& address, uint16_t protocol, base::Bytes packet);

}  // namespace net::pppoe
