#include "net/ppp_link.h"

namespace net::ppp {

Link::Link(PacketSink& sink, RandomSource& random, Credentials credentials, Timing timing)
    : credentials_(static_cast<Credentials&&>(credentials)),
      lcp_(sink, identifiers_, random, *this, timing),
      ipcp_(sink, identifiers_, *this, timing),
      pap_(sink, identifiers_, timing),
      chap_(sink) {}

void Link::Start(Millis now) {
  now_ = now;
  phase_ = Phase::kLcp;
  deadline_.Arm(now, kLinkDeadline);
  lcp_.Open(now);
  lcp_.Up(now);
}

void Link::Fail(LinkFailure failure) {
  if (failure_ != LinkFailure::kNone) return;
  failure_ = failure;
  deadline_.Stop();
  credentials_.Wipe();
}

void Link::FailPhase() {
  switch (phase_) {
    case Phase::kPap:
      Fail(LinkFailure::kPap);
      break;
    case Phase::kChap:
      Fail(LinkFailure::kChap);
      break;
    case Phase::kIpcp:
      Fail(LinkFailure::kIpcp);
      break;
    default:
      Fail(LinkFailure::kLcp);
      break;
  }
}

void Link::LayerUp(uint16_t protocol) {
  if (protocol == protocol::kLcp && phase_ == Phase::kLcp) {
    switch (lcp_.auth()) {
      case AuthChoice::kPap:
        phase_ = Phase::kPap;
        pap_.Start(credentials_, now_);
        break;
      case AuthChoice::kChap:
        phase_ = Phase::kChap;  // the peer's Challenge drives it
        break;
      case AuthChoice::kNone:
        Authenticated(now_);
        break;
    }
    return;
  }
  if (protocol == protocol::kIpcp && phase_ == Phase::kIpcp) {
    if (ipcp_.own().IsZero()) {
      Fail(LinkFailure::kIpcp);
      return;
    }
    phase_ = Phase::kUp;
    deadline_.Stop();
  }
}

void Link::LayerDown(uint16_t protocol) {
  // LCP leaving Opened takes everything above with it; IPCP leaving Opened ends the link's use.
  if (protocol == protocol::kLcp) {
    Fail(LinkFailure::kLcp);
  } else if (protocol == protocol::kIpcp) {
    Fail(LinkFailure::kIpcp);
  }
}

void Link::LayerFinished(uint16_t protocol) {
  if (protocol == protocol::kLcp) {
    Fail(LinkFailure::kLcp);
  } else if (protocol == protocol::kIpcp) {
    Fail(LinkFailure::kIpcp);
  }
}

void Link::ProtocolRejected(uint16_t protocol) {
  if (protocol == protocol::kIpcp) Fail(LinkFailure::kIpcp);
  if (protocol == protocol::kPap) Fail(LinkFailure::kPap);
  if (protocol == protocol::kChap) Fail(LinkFailure::kChap);
}

void Link::Authenticated(Millis now) {
  phase_ = Phase::kIpcp;
  ipcp_.Open(now);
  ipcp_.Up(now);
}

void Link::CheckAuthentication(Millis now) {
  const AuthOutcome outcome = phase_ == Phase::kPap    ? pap_.outcome()
                              : phase_ == Phase::kChap ? chap_.outcome()
                                                       : AuthOutcome::kPending;
  if (outcome == AuthOutcome::kSucceeded) Authenticated(now);
  if (outcome == AuthOutcome::kFailed) FailPhase();
}

void Link::Receive(uint16_t protocol, base::Bytes bytes, Millis now) {
  now_ = now;
  if (ended() || phase_ == Phase::kDead) return;
  if (protocol == protocol::kIp) return;  // the board's filter carries IP; nothing of it is ours
  base::Result<Packet> packet = ParsePacket(bytes);
  switch (protocol) {
    case protocol::kLcp:
      if (packet) lcp_.Receive(*packet, now);
      return;
    case protocol::kIpcp:
      if (packet && phase_ >= Phase::kIpcp) ipcp_.Receive(*packet, now);
      return;
    case protocol::kPap:
      if (packet && phase_ == Phase::kPap) {
        pap_.Receive(*packet);
        CheckAuthentication(now);
      }
      return;
    case protocol::kChap:
      if (packet && phase_ == Phase::kChap && lcp_.state() == State::kOpened) {
        chap_.Receive(*packet, credentials_);
        CheckAuthentication(now);
      }
      return;
    default:
      lcp_.SendProtocolReject(protocol, bytes);
      return;
  }
}

void Link::Advance(Millis now) {
  now_ = now;
  if (ended() || phase_ == Phase::kDead) return;
  if (deadline_.Expired(now)) {
    FailPhase();
    return;
  }
  lcp_.Advance(now);
  if (phase_ == Phase::kPap) {
    pap_.Advance(credentials_, now);
    CheckAuthentication(now);
  }
  if (phase_ >= Phase::kIpcp) ipcp_.Advance(now);
}

void Link::Stop(Millis now) {
  now_ = now;
  if (phase_ != Phase::kDead && !ended()) lcp_.Close(now);
  if (failure_ == LinkFailure::kNone) failure_ = LinkFailure::kLcp;
  deadline_.Stop();
  credentials_.Wipe();
}

}  // namespace net::ppp
