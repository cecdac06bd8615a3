#include "net/pppoe_client.h"

#include <new>

namespace net::pppoe {

Client::Client(FrameSink& sink, RandomSource& random, const Mac& own)
    : sink_(sink), random_(random), discovery_(sink, own, base::Bytes(kServiceName, sizeof kServiceName)) {}

void Client::StartDiscovery(Credentials credentials, Millis now) {
  link_.reset();
  session_frames_ = 0;
  credentials_ = static_cast<Credentials&&>(credentials);
  discovery_.Start(now);
}

LinkFailure Client::failure() const {
  if (discovery_.failure() != LinkFailure::kNone) return discovery_.failure();
  if (link_) return link_->failure();
  return LinkFailure::kNone;
}

void Client::Receive(base::Bytes bytes, Millis now) {
  base::Result<Frame> frame = ParseFrame(bytes);
  if (!frame) return;
  if (frame->ether_type == kEtherDiscovery) {
    const bool was_session = in_session();
    discovery_.Receive(*frame, now);
    if (!was_session && in_session()) {
      // A quick peer sends its LCP request right after the PADS: LCP opens now, not when someone asks.
      link_.reset(new (std::nothrow) ppp::Link(*this, random_, static_cast<Credentials&&>(credentials_)));
      if (link_) link_->Start(now);
    }
    return;
  }
  if (!discovery_.IsOurSessionFrame(*frame) || !link_) return;
  base::Result<ppp::SessionPayload> payload = ppp::ParseSessionPayload(frame->payload);
  if (!payload) return;
  ++session_frames_;
  link_->Receive(payload->protocol, payload->packet, now);
}

void Client::Advance(Millis now) {
  discovery_.Advance(now);
  if (link_ && in_session()) link_->Advance(now);
}

void Client::Stop(Millis now) {
  if (link_) link_->Stop(now);
  discovery_.Terminate();
  credentials_.Wipe();
}

base::Result<void> Client::SendPacket(uint16_t protocol, base::Buffer packet) {
  if (!in_session()) return base::kNotReady;
  base::Buffer frame = TRY(BuildSessionFrame(discovery_.address(), protocol, packet));
  return sink_.SendFrame(std::move(frame));
}

protocols::QuorPppoeData Client::SessionRecord() const {
  const SessionAddress& address = discovery_.address();
  return protocols::QuorPppoeData::For(up(), address.own, address.concentrator, address.session_id);
}

}  // namespace net::pppoe
