#include "net/ppp_auth.h"

#include <bearssl_hash.h>

namespace net::ppp {
namespace {

enum PapCode : uint8_t { kPapRequest = 1, kPapAck = 2, kPapNak = 3 };
enum ChapCode : uint8_t { kChallenge = 1, kResponse = 2, kSuccess = 3, kFailure = 4 };

}  // namespace

std::array<uint8_t, 16> Md5(std::initializer_list<base::Bytes> parts) {
  br_md5_context context;
  br_md5_init(&context);
  for (base::Bytes part : parts) br_md5_update(&context, part.data(), part.size());
  std::array<uint8_t, 16> digest;
  br_md5_out(&context, digest.data());
  WipeBytes(&context, sizeof context);  // it held the secret
  return digest;
}

base::Result<base::Buffer> BuildPapRequest(uint8_t identifier, const Credentials& credentials) {
  const base::Bytes name = credentials.name();
  const base::Bytes password = credentials.password();
  base::Buffer packet = TRY(base::Buffer::Allocate(kPacketHeaderSize + 2 + name.size() + password.size()));
  base::ByteWriter w(packet.span());
  TRY(w.Le8(kPapRequest));
  TRY(w.Le8(identifier));
  TRY(w.Be16(static_cast<uint16_t>(packet.size())));
  TRY(w.Le8(static_cast<uint8_t>(name.size())));
  TRY(w.Put(name));
  TRY(w.Le8(static_cast<uint8_t>(password.size())));
  TRY(w.Put(password));
  return packet;
}

base::Result<base::Buffer> BuildChapResponse(const Packet& challenge, const Credentials& credentials) {
  base::ByteReader in(challenge.data);
  const uint8_t value_size = TRY(in.Le8());
  base::Result<base::Bytes> value = in.Take(value_size);
  if (!value || value_size == 0) return base::kProtocolError;
  const uint8_t identifier[1] = {challenge.identifier};
  std::array<uint8_t, 16> digest = Md5({identifier, credentials.password(), *value});

  const base::Bytes name = credentials.name();
  base::Buffer packet = TRY(base::Buffer::Allocate(kPacketHeaderSize + 1 + digest.size() + name.size()));
  base::ByteWriter w(packet.span());
  TRY(w.Le8(kResponse));
  TRY(w.Le8(challenge.identifier));
  TRY(w.Be16(static_cast<uint16_t>(packet.size())));
  TRY(w.Le8(static_cast<uint8_t>(digest.size())));
  TRY(w.Put(digest));
  TRY(w.Put(name));
  WipeBytes(digest.data(), digest.size());
  return packet;
}

void PapClient::Start(const Credentials& credentials, Millis now) {
  started_ = true;
  sends_ = 0;
  outcome_ = AuthOutcome::kPending;
  SendRequest(credentials, now);
}

void PapClient::SendRequest(const Credentials& credentials, Millis now) {
  base::Result<base::Buffer> packet = BuildPapRequest(identifiers_.Next(), credentials);
  if (packet) (void)sink_.SendPacket(protocol::kPap, std::move(*packet));
  ++sends_;
  restart_.Arm(now, timing_.restart);
}

void PapClient::Receive(const Packet& packet) {
  if (!started_ || outcome_ != AuthOutcome::kPending) return;
  // Any identifier is taken: an Ack of an earlier copy of the request is as good as one of the last.
  if (packet.code == kPapAck) outcome_ = AuthOutcome::kSucceeded;
  if (packet.code == kPapNak) outcome_ = AuthOutcome::kFailed;
  if (outcome_ != AuthOutcome::kPending) restart_.Stop();
}

void PapClient::Advance(const Credentials& credentials, Millis now) {
  if (outcome_ != AuthOutcome::kPending || !restart_.Expired(now)) return;
  if (sends_ >= timing_.max_configure) {
    outcome_ = AuthOutcome::kFailed;
    restart_.Stop();
    return;
  }
  SendRequest(credentials, now);
}

void ChapClient::Receive(const Packet& packet, const Credentials& credentials) {
  switch (packet.code) {
    case kChallenge: {
      // A repeated Challenge (ours was lost, or the peer checks again) is answered each time.
      if (outcome_ == AuthOutcome::kFailed) return;
      base::Result<base::Buffer> response = BuildChapResponse(packet, credentials);
      if (response) (void)sink_.SendPacket(protocol::kChap, std::move(*response));
      return;
    }
    case kSuccess:
      if (outcome_ == AuthOutcome::kPending) outcome_ = AuthOutcome::kSucceeded;
      return;
    case kFailure:
      outcome_ = AuthOutcome::kFailed;
      return;
    default:
      return;
  }
}

}  // namespace net::ppp
