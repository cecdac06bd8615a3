#include "net/ppp_negotiation.h"

#include <algorithm>
#include <array>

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

// The state transition table of RFC 1661: for each event and state, the actions and the next state. Cells the
// RFC marks as impossible do nothing.
namespace {

enum Action : uint16_t {
  kTlu = 1 << 0,   // this layer up
  kTld = 1 << 1,   // this layer down
  kTls = 1 << 2,   // this layer started
  kTlf = 1 << 3,   // this layer finished
  kIrc = 1 << 4,   // initialise the restart count: for a Terminate-Request when kStr follows, else for a request
  kZrc = 1 << 5,   // zero the restart count and wait one restart period
  kScr = 1 << 6,   // send a Configure-Request
  kSca = 1 << 7,   // send a Configure-Ack
  kScn = 1 << 8,   // send a Configure-Nak or Configure-Reject
  kStr = 1 << 9,   // send a Terminate-Request
  kSta = 1 << 10,  // send a Terminate-Ack
  kScj = 1 << 11,  // send a Code-Reject
};

struct Step {
  uint16_t actions = 0;
  bool moves = false;
  State next = State::kInitial;
};

constexpr Step Go(uint16_t actions, State next) { return {actions, true, next}; }
constexpr Step Do(uint16_t actions) { return {actions, false, State::kInitial}; }
constexpr Step kStay = {};

using S = State;
using Row = std::array<Step, 10>;  // by state, INITIAL to OPENED

constexpr std::array<Row, static_cast<size_t>(Negotiation::Event::kCount)> kTransitions = {{
    // Up
    {Go(0, S::kClosed), Go(kIrc | kScr, S::kReqSent), kStay, kStay, kStay, kStay, kStay, kStay, kStay, kStay},
    // Down
    {kStay, kStay, Go(0, S::kInitial), Go(kTls, S::kStarting), Go(0, S::kInitial), Go(0, S::kStarting),
     Go(0, S::kStarting), Go(0, S::kStarting), Go(0, S::kStarting), Go(kTld, S::kStarting)},
    // Open
    {Go(kTls, S::kStarting), kStay, Go(kIrc | kScr, S::kReqSent), kStay, Go(0, S::kStopping), kStay, kStay, kStay,
     kStay, kStay},
    // Close
    {kStay, Go(kTlf, S::kInitial), kStay, Go(0, S::kClosed), kStay, Go(0, S::kClosing), Go(kIrc | kStr, S::kClosing),
     Go(kIrc | kStr, S::kClosing), Go(kIrc | kStr, S::kClosing), Go(kTld | kIrc | kStr, S::kClosing)},
    // Timeout with restarts left
    {kStay, kStay, kStay, kStay, Do(kStr), Do(kStr), Do(kScr), Go(kScr, S::kReqSent), Do(kScr), kStay},
    // Timeout without
    {kStay, kStay, kStay, kStay, Go(kTlf, S::kClosed), Go(kTlf, S::kStopped), Go(kTlf, S::kStopped),
     Go(kTlf, S::kStopped), Go(kTlf, S::kStopped), kStay},
    // Configure-Request acceptable
    {kStay, kStay, Do(kSta), Go(kIrc | kScr | kSca, S::kAckSent), kStay, kStay, Go(kSca, S::kAckSent),
     Go(kSca | kTlu, S::kOpened), Do(kSca), Go(kTld | kScr | kSca, S::kAckSent)},
    // Configure-Request not acceptable
    {kStay, kStay, Do(kSta), Go(kIrc | kScr | kScn, S::kReqSent), kStay, kStay, Do(kScn), Do(kScn),
     Go(kScn, S::kReqSent), Go(kTld | kScr | kScn, S::kReqSent)},
    // Configure-Ack
    {kStay, kStay, Do(kSta), Do(kSta), kStay, kStay, Go(kIrc, S::kAckRcvd), Go(kScr, S::kReqSent),
     Go(kIrc | kTlu, S::kOpened), Go(kTld | kScr, S::kReqSent)},
    // Configure-Nak or Configure-Reject
    {kStay, kStay, Do(kSta), Do(kSta), kStay, kStay, Do(kIrc | kScr), Go(kScr, S::kReqSent), Do(kIrc | kScr),
     Go(kTld | kScr, S::kReqSent)},
    // Terminate-Request
    {kStay, kStay, Do(kSta), Do(kSta), Do(kSta), Do(kSta), Do(kSta), Go(kSta, S::kReqSent), Go(kSta, S::kReqSent),
     Go(kTld | kZrc | kSta, S::kStopping)},
    // Terminate-Ack
    {kStay, kStay, kStay, kStay, Go(kTlf, S::kClosed), Go(kTlf, S::kStopped), kStay, Go(0, S::kReqSent), kStay,
     Go(kTld | kScr, S::kReqSent)},
    // Unknown code
    {kStay, kStay, Do(kScj), Do(kScj), Do(kScj), Do(kScj), Do(kScj), Do(kScj), Do(kScj), Do(kScj)},
    // A reject that leaves something to talk about
    {kStay, kStay, kStay, kStay, kStay, kStay, kStay, Go(0, S::kReqSent), kStay, kStay},
    // A reject that leaves nothing
    {kStay, kStay, Go(kTlf, S::kClosed), Go(kTlf, S::kStopped), Go(kTlf, S::kClosed), Go(kTlf, S::kStopped),
     Go(kTlf, S::kStopped), Go(kTlf, S::kStopped), Go(kTlf, S::kStopped), Go(kTld | kIrc | kStr, S::kStopping)},
}};

}  // namespace

void Negotiation::Apply(Event event, Millis now, const Incoming& incoming) {
  const Step step = kTransitions[static_cast<size_t>(event)][static_cast<size_t>(state_)];
  const uint16_t a = step.actions;
  if (a & kTld) ThisLayerDown();
  if (a & kIrc) InitializeRestartCount((a & kStr) ? timing_.max_terminate : timing_.max_configure);
  if (a & kZrc) {
    restart_count_ = 0;
    restart_.Arm(now, timing_.restart);
  }
  if (a & kScr) SendConfigureRequest(now);
  if ((a & kSca) && incoming.packet != nullptr) {
    (void)Send(Code::kConfigureAck, incoming.packet->identifier, incoming.packet->data);
  }
  if ((a & kScn) && incoming.packet != nullptr) {
    (void)Send(incoming.answer_code, incoming.packet->identifier, incoming.answer);
  }
  if ((a & kSta) && incoming.packet != nullptr) SendTerminateAck(incoming.packet->identifier);
  if (a & kStr) SendTerminateRequest(now);
  if ((a & kScj) && incoming.packet != nullptr) SendCodeReject(*incoming.packet);
  if (step.moves) SetState(step.next);
  if (a & kTlu) ThisLayerUp();
  if (a & kTls) ThisLayerStarted();
  if (a & kTlf) ThisLayerFinished();
}

void Negotiation::Open(Millis now) { Apply(Event::kOpen, now); }
void Negotiation::Close(Millis now) { Apply(Event::kClose, now); }
void Negotiation::Up(Millis now) { Apply(Event::kUp, now); }
void Negotiation::Down() { Apply(Event::kDown, 0); }
void Negotiation::RejectCatastrophic(Millis now) { Apply(Event::kRejectCatastrophic, now); }

void Negotiation::Advance(Millis now) {
  if (!restart_.Expired(now)) return;
  restart_.Stop();
  if (!TimerRuns(state_)) return;
  Apply(restart_count_ > 0 ? Event::kTimeoutMore : Event::kTimeoutLast, now);
}

void Negotiation::Receive(const Packet& packet, Millis now) {
  if (state_ == State::kInitial || state_ == State::kStarting) {
    CountDiscarded();  // the lower layer is not up for this protocol yet; the peer retransmits
    return;
  }
  const Incoming incoming{&packet, Code::kConfigureNak, {}};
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
      Apply(Event::kTerminateRequest, now, incoming);
      return;
    case Code::kTerminateAck:
      Apply(Event::kTerminateAck, now, incoming);
      return;
    case Code::kCodeReject:
      // Refusing one of the codes that negotiation needs leaves nothing to talk about.
      Apply(!packet.data.empty() && packet.data[0] >= 1 && packet.data[0] <= 7 ? Event::kRejectCatastrophic
                                                                               : Event::kRejectPermitted,
            now, incoming);
      return;
    default:
      if (!ReceiveMore(packet, now)) Apply(Event::kUnknownCode, now, incoming);
      return;
  }
}

void Negotiation::ReceiveConfigureRequest(const Packet& packet, Millis now) {
  Incoming incoming{&packet, Code::kConfigureNak, {}};
  // Where the request is answered alike whatever it asks, it is not judged.
  if (state_ == State::kClosed || state_ == State::kClosing || state_ == State::kStopping) {
    Apply(Event::kGoodRequest, now, incoming);
    return;
  }
  base::Buffer answer;
  base::Result<Verdict> verdict = CheckRequest(packet.data, answer);
  if (!verdict) {
    CountDiscarded();
    return;
  }
  incoming.answer = answer.span();
  incoming.answer_code = *verdict == Verdict::kNak ? Code::kConfigureNak : Code::kConfigureReject;
  Apply(*verdict == Verdict::kAck ? Event::kGoodRequest : Event::kBadRequest, now, incoming);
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
  Apply(Event::kAck, now, Incoming{&packet, Code::kConfigureNak, {}});
}

void Negotiation::ReceiveConfigureNakOrReject(const Packet& packet, Millis now) {
  if (!request_outstanding_ || packet.identifier != request_identifier_ || !CheckOptions(packet.data)) {
    CountDiscarded();
    return;
  }
  request_outstanding_ = false;
  const bool negotiating = state_ >= State::kReqSent;
  if (negotiating) {
    const base::Result<void> applied =
        packet.code == static_cast<uint8_t>(Code::kConfigureNak) ? ApplyNak(packet.data) : ApplyReject(packet.data);
    if (!applied) {
      RejectCatastrophic(now);
      return;
    }
  }
  Apply(Event::kNakOrReject, now, Incoming{&packet, Code::kConfigureNak, {}});
}

}  // namespace net::ppp
