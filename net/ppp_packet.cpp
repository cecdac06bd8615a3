#include "net/ppp_packet.h"

#include <cstring>

namespace net::ppp {

base::Result<Packet> ParsePacket(base::Bytes bytes) {
  base::ByteReader in(bytes);
  Packet packet;
  packet.code = TRY(in.Le8());
  packet.identifier = TRY(in.Le8());
  const uint16_t length = TRY(in.Be16());
  if (length < kPacketHeaderSize || length > bytes.size()) return base::kProtocolError;
  packet.data = bytes.subspan(kPacketHeaderSize, length - kPacketHeaderSize);
  packet.whole = bytes.first(length);
  return packet;
}

base::Result<SessionPayload> ParseSessionPayload(base::Bytes payload) {
  if (payload.empty()) return base::kProtocolError;
  if (payload[0] == 0x21) return SessionPayload{protocol::kIp, payload.subspan(1)};
  base::ByteReader in(payload);
  SessionPayload result;
  result.protocol = TRY(in.Be16());
  result.packet = in.Rest();
  return result;
}

base::Result<Option> OptionReader::Next() {
  if (in_.remaining() < 2) return base::kProtocolError;
  const base::Bytes start = in_.Peek();
  Option option;
  option.type = TRY(in_.Le8());
  const uint8_t length = TRY(in_.Le8());
  if (length < 2 || length - 2u > in_.remaining()) return base::kProtocolError;
  option.value = TRY(in_.Take(length - 2u));
  option.whole = start.first(length);
  return option;
}

base::Result<void> CheckOptions(base::Bytes options) {
  OptionReader reader(options);
  while (!reader.done()) TRY(reader.Next());
  return {};
}

base::Result<base::Buffer> BuildPacket(Code code, uint8_t identifier, base::Bytes data) {
  if (data.size() > 0xFFFF - kPacketHeaderSize) return base::kBufferTooSmall;
  base::Buffer packet = TRY(base::Buffer::Allocate(kPacketHeaderSize + data.size()));
  base::ByteWriter w(packet.span());
  TRY(w.Le8(static_cast<uint8_t>(code)));
  TRY(w.Le8(identifier));
  TRY(w.Be16(static_cast<uint16_t>(packet.size())));
  TRY(w.Put(data));
  return packet;
}

}  // namespace net::ppp
