#include "net/ppp_negotiation.h"

#include <algorithm>

namespace net::ppp {
namespace {

bool TimerRuns(State state) { return state >= State::kClosing && state <= State::kAckSent; }

}  // namespace

base::Result<void> Negotiation::Send(Code code, uint8_t identifier, base::Bytes data) {
  base::Buffer packet = TRY(BuildPacket(code, identifier, data));
  return sink_.SendPacket(protocol_, std::move(packet));
}

void Negotiation::SetState(State state) {
  state_ = state;
  if (!TimerRuns(state)) restart_.Stop();
}

void Negotiation::SendConfigureRequest(Millis now) {
  base::Result<base::Buffer> options = RequestOptions();
  if (options) {
    request_identifier_ = NextIdentifier();
    request_options_ = std::move(*options);
    request_outstanding_ = true;
    // A request lost here is retransmitted by the timer, as one lost on the wire would be.
    (void)Send(Code::kConfigureRequest, request_identifier_, request_options_);
  }
  if (restart_count_ > 0) --restart_count_;
  restart_.Arm(now, timing_.restart);
}

void Negotiation::SendTerminateRequest(Millis now) {
  (void)Send(Code::kTerminateRequest, NextIdentifier(), {});
  if (restart_count_ > 0) --restart_count_;
  restart_.Arm(now, timing_.restart);
}

void Negotiation::SendCodeReject(const Packet& packet) {
  // The rejected packet goes back whole, cut to what one packet of the session can carry.
  constexpr size_t kMaxRejected = 1400;
  const base::Bytes rejected = packet.whole.first(std::min(packet.whole.size(), kMaxRejected));
  (void)Send(Code::kCodeReject, NextIdentifier(), rejected);
}

void Negotiation::Finished(State next) {
  SetState(next);
  ThisLayerFinished();
}

void Negotiation::Open(Millis now) {
  switch (state_) {
    case State::kInitial:
      SetState(State::kStarting);
      ThisLayerStarted();
      break;
    case State::kClosed:
      InitializeRestartCount(timing_.max_configure);
      SendConfigureRequest(now);
      SetState(State::kReqSent);
      break;
    case State::kClosing:
      SetState(State::kStopping);
      break;
    default:
      break;
  }
}

void Negotiation::Close(Millis now) {
  switch (state_) {
    case State::kStarting:
      Finished(State::kInitial);
      break;
    case State::kStopped:
      SetState(State::kClosed);
      break;
    case State::kStopping:
      SetState(State::kClosing);
      break;
    case State::kOpened:
      ThisLayerDown();
      [[fallthrough]];
    case State::kReqSent:
    case State::kAckRcvd:
    case State::kAckSent:
      InitializeRestartCount(timing_.max_terminate);
      SendTerminateRequest(now);
      SetState(State::kClosing);
      break;
    default:
      break;
  }
}

void Negotiation::Up(Millis now) {
  switch (state_) {
    case State::kInitial:
      SetState(State::kClosed);
      break;
    case State::kStarting:
      InitializeRestartCount(timing_.max_configure);
      SendConfigureRequest(now);
      SetState(State::kReqSent);
      break;
    default:
      break;
  }
}

void Negotiation::Down() {
  switch (state_) {
    case State::kClosed:
    case State::kClosing:
      SetState(State::kInitial);
      break;
    case State::kStopped:
      SetState(State::kStarting);
      ThisLayerStarted();
      break;
    case State::kOpened:
      ThisLayerDown();
      [[fallthrough]];
    case State::kStopping:
    case State::kReqSent:
    case State::kAckRcvd:
    case State::kAckSent:
      SetState(State::kStarting);
      break;
    default:
      break;
  }
}

void Negotiation::Advance(Millis now) {
  if (!restart_.Expired(now)) return;
  restart_.Stop();
  if (!TimerRuns(state_)) return;
  Timeout(now);
}

void Negotiation::Timeout(Millis now) {
  if (restart_count_ > 0) {
    switch (state_) {
      case State::kClosing:
      case State::kStopping:
        SendTerminateRequest(now);
        break;
      case State::kAckRcvd:
        SendConfigureRequest(now);
        SetState(State::kReqSent);
        break;
      case State::kReqSent:
      case State::kAckSent:
        SendConfigureRequest(now);
        break;
      default:
        break;
    }
    return;
  }
  Finished(state_ == State::kClosing ? State::kClosed : State::kStopped);
}

void Negotiation::Receive(const Packet& packet, Millis now) {
  if (state_ == State::kInitial || state_ == State::kStarting) {
    CountDiscarded();  // the lower layer is not up for this protocol yet; the peer retransmits
    return;
  }
  switch (static_cast<Code>(packet.code)) {
    case Code::kConfigureRequest:
      ReceiveConfigureRequest(packet, now);
      return;
    case Code::kConfigureAck:
      ReceiveConfigureAck(packet, now);
      return;
    case Code::kConfigureNak:
    case Code::kConfigureReject:
      ReceiveConfigureNakOrReject(packet, now);
      return;
    case Code::kTerminateRequest:
      ReceiveTerminateRequest(packet, now);
      return;
    case Code::kTerminateAck:
      ReceiveTerminateAck(now);
      return;
    case Code::kCodeReject:
      // Refusing one of the codes that negotiation needs leaves nothing to talk about.
      if (!packet.data.empty() && packet.data[0] >= 1 && packet.data[0] <= 7) RejectCatastrophic(now);
      return;
    default:
      if (!ReceiveMore(packet, now)) SendCodeReject(packet);
      return;
  }
}

void Negotiation::ReceiveConfigureRequest(const Packet& packet, Millis now) {
  if (state_ == State::kClosing || state_ == State::kStopping) return;
  if (state_ == State::kClosed) {
    SendTerminateAck(packet.identifier);
    return;
  }
  base::Buffer answer;
  base::Result<Verdict> verdict = CheckRequest(packet.data, answer);
  if (!verdict) {
    CountDiscarded();
    return;
  }
  const bool good = *verdict == Verdict::kAck;
  if (state_ == State::kOpened) ThisLayerDown();
  if (state_ == State::kStopped || state_ == State::kOpened) {
    InitializeRestartCount(timing_.max_configure);
    SendConfigureRequest(now);
  }
  if (good) {
    (void)Send(Code::kConfigureAck, packet.identifier, packet.data);
  } else {
    (void)Send(*verdict == Verdict::kNak ? Code::kConfigureNak : Code::kConfigureReject, packet.identifier, answer);
  }
  switch (state_) {
    case State::kAckRcvd:
      if (good) {
        SetState(State::kOpened);
        ThisLayerUp();
      }
      break;
    default:
      SetState(good ? State::kAckSent : State::kReqSent);
      break;
  }
}

void Negotiation::ReceiveConfigureAck(const Packet& packet, Millis now) {
  const bool ours = request_outstanding_ && packet.identifier == request_identifier_ &&
                    std::equal(packet.data.begin(), packet.data.end(), request_options_.span().begin(),
                               request_options_.span().end());
  if (!ours) {
    CountDiscarded();
    return;
  }
  request_outstanding_ = false;
  switch (state_) {
    case State::kClosed:
    case State::kStopped:
      SendTerminateAck(packet.identifier);
      break;
    case State::kReqSent:
      InitializeRestartCount(timing_.max_configure);
      SetState(State::kAckRcvd);
      break;
    case State::kAckRcvd:
      SendConfigureRequest(now);
      SetState(State::kReqSent);
      break;
    case State::kAckSent:
      InitializeRestartCount(timing_.max_configure);
      SetState(State::kOpened);
      ThisLayerUp();
      break;
    case State::kOpened:
      ThisLayerDown();
      SendConfigureRequest(now);
      SetState(State::kReqSent);
      break;
    default:
      break;
  }
}

void Negotiation::ReceiveConfigureNakOrReject(const Packet& packet, Millis now) {
  if (!request_outstanding_ || packet.identifier != request_identifier_ || !CheckOptions(packet.data)) {
    CountDiscarded();
    return;
  }
  request_outstanding_ = false;
  if (state_ == State::kClosed || state_ == State::kStopped) {
    SendTerminateAck(packet.identifier);
    return;
  }
  if (state_ == State::kClosing || state_ == State::kStopping) return;
  const base::Result<void> applied =
      packet.code == static_cast<uint8_t>(Code::kConfigureNak) ? ApplyNak(packet.data) : ApplyReject(packet.data);
  if (!applied) {
    RejectCatastrophic(now);
    return;
  }
  switch (state_) {
    case State::kReqSent:
    case State::kAckSent:
      InitializeRestartCount(timing_.max_configure);
      SendConfigureRequest(now);
      break;
    case State::kAckRcvd:
      SendConfigureRequest(now);
      SetState(State::kReqSent);
      break;
    case State::kOpened:
      ThisLayerDown();
      SendConfigureRequest(now);
      SetState(State::kReqSent);
      break;
    default:
      break;
  }
}

void Negotiation::ReceiveTerminateRequest(const Packet& packet, Millis now) {
  SendTerminateAck(packet.identifier);
  switch (state_) {
    case State::kAckRcvd:
    case State::kAckSent:
      SetState(State::kReqSent);
      break;
    case State::kOpened:
      ThisLayerDown();
      restart_count_ = 0;
      restart_.Arm(now, timing_.restart);
      SetState(State::kStopping);
      break;
    default:
      break;
  }
}

void Negotiation::ReceiveTerminateAck(Millis now) {
  switch (state_) {
    case State::kClosing:
      Finished(State::kClosed);
      break;
    case State::kStopping:
      Finished(State::kStopped);
      break;
    case State::kAckRcvd:
      SetState(State::kReqSent);
      break;
    case State::kOpened:
      ThisLayerDown();
      SendConfigureRequest(now);
      SetState(State::kReqSent);
      break;
    default:
      break;
  }
}

void Negotiation::RejectCatastrophic(Millis now) {
  switch (state_) {
    case State::kClosed:
    case State::kClosing:
      Finished(State::kClosed);
      break;
    case State::kStopped:
    case State::kStopping:
    case State::kReqSent:
    case State::kAckRcvd:
    case State::kAckSent:
      Finished(State::kStopped);
      break;
    case State::kOpened:
      ThisLayerDown();
      InitializeRestartCount(timing_.max_terminate);
      SendTerminateRequest(now);
      SetState(State::kStopping);
      break;
    default:
      break;
  }
}

}  // namespace net::ppp
