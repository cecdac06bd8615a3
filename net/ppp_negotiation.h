// The option-negotiation automaton of RFC 1661, shared by LCP and IPCP: its ten states, its events, its restart
// timer and counters. A protocol supplies its options and its checks by overriding the hooks; the automaton
// sends, retransmits and moves between states by one table, the RFC's own.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/result.h"
#include "net/clock.h"
#include "net/ppp_packet.h"

namespace net::ppp {

enum class State : uint8_t {
  kInitial = 0,
  kStarting = 1,
  kClosed = 2,
  kStopped = 3,
  kClosing = 4,
  kStopping = 5,
  kReqSent = 6,
  kAckRcvd = 7,
  kAckSent = 8,
  kOpened = 9,
};

class PacketSink {
 public:
  // Takes one whole packet (code onwards) of the protocol.
  virtual base::Result<void> SendPacket(uint16_t protocol, base::Buffer packet) = 0;

 protected:
  ~PacketSink() = default;
};

// The identifiers of the packets a link sends, shared by all its protocols so that no two requests in flight
// carry the same one.
class Identifiers {
 public:
  uint8_t Next() { return ++last_; }

 private:
  uint8_t last_ = 0;
};

enum class Verdict { kAck, kNak, kReject };

struct Timing {
  Millis restart = 3000;
  uint8_t max_configure = 10;
  uint8_t max_terminate = 2;
};

class Negotiation {
 public:
  // The events of the RFC's state table, in its order.
  enum class Event : uint8_t {
    kUp,
    kDown,
    kOpen,
    kClose,
    kTimeoutMore,
    kTimeoutLast,
    kGoodRequest,
    kBadRequest,
    kAck,
    kNakOrReject,
    kTerminateRequest,
    kTerminateAck,
    kUnknownCode,
    kRejectPermitted,
    kRejectCatastrophic,
    kCount,
  };

  State state() const { return state_; }
  uint32_t discarded() const { return discarded_; }

  // Events from above and below.
  void Open(Millis now);
  void Close(Millis now);
  void Up(Millis now);
  void Down();
  void Receive(const Packet& packet, Millis now);
  void Advance(Millis now);
  // The peer refused the whole protocol (a Protocol-Reject naming it).
  void ProtocolRejected(Millis now) { RejectCatastrophic(now); }

 protected:
  Negotiation(uint16_t protocol, PacketSink& sink, Identifiers& identifiers, Timing timing = {})
      : protocol_(protocol), sink_(sink), identifiers_(identifiers), timing_(timing) {}
  ~Negotiation() = default;

  // The options of the next own Configure-Request.
  virtual base::Result<base::Buffer> RequestOptions() = 0;
  // Judges the peer's Configure-Request; for a Nak or a Reject, answer receives the options to send back. A
  // failure means the options are malformed and the packet is discarded.
  virtual base::Result<Verdict> CheckRequest(base::Bytes options, base::Buffer& answer) = 0;
  // Takes the peer's Configure-Nak or Configure-Reject of the own request into account. A failure means that
  // no acceptable request is left: the protocol gives up.
  virtual base::Result<void> ApplyNak(base::Bytes options) = 0;
  virtual base::Result<void> ApplyReject(base::Bytes options) = 0;
  virtual void ThisLayerUp() {}
  virtual void ThisLayerDown() {}
  virtual void ThisLayerStarted() {}
  virtual void ThisLayerFinished() {}
  // Codes beyond Code-Reject (LCP's Protocol-Reject, Echo and Discard); false sends a Code-Reject.
  virtual bool ReceiveMore(const Packet& packet, Millis now) { return false; }

  base::Result<void> Send(Code code, uint8_t identifier, base::Bytes data);
  uint8_t NextIdentifier() { return identifiers_.Next(); }
  uint16_t protocol() const { return protocol_; }
  void CountDiscarded() { ++discarded_; }

 private:
  // What a received packet brings to the table: the packet, and the answer to a request that is not acceptable.
  struct Incoming {
    const Packet* packet;
    Code answer_code;
    base::Bytes answer;
  };

  void Apply(Event event, Millis now) { Apply(event, now, Incoming{nullptr, Code::kConfigureNak, {}}); }
  void Apply(Event event, Millis now, const Incoming& incoming);
  void SetState(State state);
  void InitializeRestartCount(uint8_t count) { restart_count_ = count; }
  void SendConfigureRequest(Millis now);
  void SendTerminateRequest(Millis now);
  void SendTerminateAck(uint8_t identifier) { (void)Send(Code::kTerminateAck, identifier, {}); }
  void SendCodeReject(const Packet& packet);

  void ReceiveConfigureRequest(const Packet& packet, Millis now);
  void ReceiveConfigureAck(const Packet& packet, Millis now);
  void ReceiveConfigureNakOrReject(const Packet& packet, Millis now);
  void RejectCatastrophic(Millis now);

  uint16_t protocol_;
  PacketSink& sink_;
  Identifiers& identifiers_;
  Timing timing_;
  State state_ = State::kInitial;
  uint8_t restart_count_ = 0;
  Deadline restart_;
  uint8_t request_identifier_ = 0;
  base::Buffer request_options_;
  bool request_outstanding_ = false;
  uint32_t discarded_ = 0;
};

}  // namespace net::ppp
