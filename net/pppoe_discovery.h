// The PPPoE discovery stage of a client: PADI, PADO, PADR, PADS, and PADT in either direction. A small state
// machine with an explicit retry timer; frames go out through a sink and come in already parsed.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/result.h"
#include "net/clock.h"
#include "net/link_failure.h"
#include "net/pppoe_frame.h"

namespace net::pppoe {

enum class DiscoveryState : uint16_t {
  kIdle = 0,
  kPadiSent = 1,
  kPadrSent = 2,
  kSession = 3,
  kPadtReceived = 4,
};

using Failure = LinkFailure;

class FrameSink {
 public:
  // Takes a whole Ethernet frame.
  virtual base::Result<void> SendFrame(base::Buffer frame) = 0;

 protected:
  ~FrameSink() = default;
};

inline constexpr Millis kDiscoveryRetry = 500;
inline constexpr int kDiscoveryRetries = 5;

class Discovery {
 public:
  Discovery(FrameSink& sink, const Mac& own, base::Bytes service_name);

  // Begins an attempt: everything learnt in an earlier one (concentrator, its name and cookie) is forgotten.
  void Start(Millis now);
  // A frame of EtherType 0x8863 addressed to us or broadcast.
  void Receive(const Frame& frame, Millis now);
  void Advance(Millis now);
  // Ends the attempt or the session; a session gets a PADT.
  void Terminate();

  // A session frame belongs to this session: code 0, our session id, from the concentrator, to us.
  bool IsOurSessionFrame(const Frame& frame) const;

  DiscoveryState state() const { return state_; }
  Failure failure() const { return failure_; }
  const SessionAddress& address() const { return address_; }
  uint32_t host_uniq() const { return host_uniq_; }

 private:
  void Send(Code code);
  void Fail();
  void AcceptPado(const Frame& frame, const DiscoveryTags& tags);
  void AcceptPads(const Frame& frame, const DiscoveryTags& tags);

  FrameSink& sink_;
  base::Bytes service_name_;
  DiscoveryState state_ = DiscoveryState::kIdle;
  Failure failure_ = Failure::kNone;
  SessionAddress address_;
  uint32_t host_uniq_ = 0;
  int retries_ = 0;
  Deadline retry_;
  // The AC-Cookie of the accepted PADO, echoed whole in the PADR: a concentrator may choose any length for it.
  base::Buffer cookie_;
  bool have_cookie_ = false;
};

}  // namespace net::pppoe
