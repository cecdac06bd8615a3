#include "net/pppoe_frame.h"

#include <algorithm>

namespace net::pppoe {
namespace {

base::Result<Mac> ReadMac(base::ByteReader& in) {
  base::Bytes bytes = TRY(in.Take(6));
  Mac mac;
  std::copy(bytes.begin(), bytes.end(), mac.begin());
  return mac;
}

bool SameBytes(base::Bytes a, base::Bytes b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

base::Result<void> WriteHeader(base::ByteWriter& w, const Mac& destination, const Mac& source, uint16_t ether_type,
                               Code code, uint16_t session_id, size_t payload) {
  TRY(w.Put(destination));
  TRY(w.Put(source));
  TRY(w.Be16(ether_type));
  TRY(w.Le8(kVersionType));
  TRY(w.Le8(static_cast<uint8_t>(code)));
  TRY(w.Be16(session_id));
  TRY(w.Be16(static_cast<uint16_t>(payload)));
  return {};
}

}  // namespace

base::Result<Frame> ParseFrame(base::Bytes bytes) {
  base::ByteReader in(bytes);
  Frame frame;
  frame.destination = TRY(ReadMac(in));
  frame.source = TRY(ReadMac(in));
  frame.ether_type = TRY(in.Be16());
  if (frame.ether_type != kEtherDiscovery && frame.ether_type != kEtherSession) return base::kProtocolError;
  if (TRY(in.Le8()) != kVersionType) return base::kProtocolError;
  frame.code = static_cast<Code>(TRY(in.Le8()));
  frame.session_id = TRY(in.Be16());
  const uint16_t length = TRY(in.Be16());
  base::Result<base::Bytes> payload = in.Take(length);
  if (!payload) return base::kProtocolError;
  frame.payload = *payload;
  return frame;
}

base::Result<DiscoveryTags> ReadDiscoveryTags(base::Bytes payload, base::Bytes wanted_service_name) {
  DiscoveryTags tags;
  base::ByteReader in(payload);
  while (!in.empty()) {
    if (in.remaining() < 4) return base::kProtocolError;
    const uint16_t type = TRY(in.Be16());
    const uint16_t length = TRY(in.Be16());
    base::Result<base::Bytes> value = in.Take(length);
    if (!value) return base::kProtocolError;
    switch (type) {
      case tag::kEndOfList:
        if (length != 0) return base::kProtocolError;
        return tags;
      case tag::kServiceName:
        tags.service_name = *value;
        if (SameBytes(*value, wanted_service_name)) tags.service_name_matches = true;
        break;
      case tag::kAcName:
        tags.ac_name = *value;
        break;
      case tag::kAcCookie:
        tags.ac_cookie = *value;
        break;
      case tag::kHostUniq: {
        if (length != 4) return base::kProtocolError;
        base::ByteReader uniq(*value);
        tags.host_uniq = TRY(uniq.Le32());
        break;
      }
      case tag::kServiceNameError:
      case tag::kAcSystemError:
      case tag::kGenericError:
        tags.error = true;
        break;
      default:
        break;  // Relay-Session-Id, Vendor-Specific and others need no answer from a client
    }
  }
  return tags;
}

base::Result<base::Buffer> BuildDiscoveryFrame(Code code, const Mac& destination, const Mac& source,
                                               uint16_t session_id, std::span<const Tag> tags) {
  size_t payload = 0;
  for (const Tag& t : tags) payload += 4 + t.value.size();
  if (payload > kMaxTags) return base::kBufferTooSmall;
  base::Buffer frame = TRY(base::Buffer::Allocate(kHeaderSize + payload));
  base::ByteWriter w(frame.span());
  TRY(WriteHeader(w, destination, source, kEtherDiscovery, code, session_id, payload));
  for (const Tag& t : tags) {
    TRY(w.Be16(t.type));
    TRY(w.Be16(static_cast<uint16_t>(t.value.size())));
    TRY(w.Put(t.value));
  }
  return frame;
}

base::Result<base::Buffer> BuildSessionFrame(const SessionAddress& address, uint16_t protocol, base::Bytes packet) {
  const size_t payload = 2 + packet.size();
  if (payload > kMaxSessionPayload) return base::kBufferTooSmall;
  base::Buffer frame = TRY(base::Buffer::Allocate(kHeaderSize + payload));
  base::ByteWriter w(frame.span());
  TRY(WriteHeader(w, address.concentrator, address.own, kEtherSession, Code::kSessionData, address.session_id,
                  payload));
  TRY(w.Be16(protocol));
  TRY(w.Put(packet));
  return frame;
}

}  // namespace net::pppoe
