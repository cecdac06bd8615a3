// A PPPoE link as one state machine: discovery, then PPP in the session, fed with every frame that arrives and
// with the time. Whoever owns the network interface calls it from its receive notification and its timer, and the
// members that wait read its latched state.
#pragma once

#include <cstdint>
#include <memory>

#include "base/bytes.h"
#include "net/clock.h"
#include "net/credentials.h"
#include "net/link_failure.h"
#include "net/ppp_link.h"
#include "net/pppoe_discovery.h"
#include "protocols/quor_pppoe_data.h"

namespace net::pppoe {

// The service asked for in every PADI and PADR.
inline constexpr uint8_t kServiceName[] = {'B', 'I', 'O', 'S'};

class Client final : private ppp::PacketSink {
 public:
  Client(FrameSink& sink, RandomSource& random, const Mac& own);

  // A new attempt: discovery from scratch, with the account for the PPP link that follows.
  void StartDiscovery(Credentials credentials, Millis now);
  // Any received Ethernet frame; what is not ours is dropped.
  void Receive(base::Bytes frame, Millis now);
  void Advance(Millis now);
  // Ends the session: LCP is told, then a PADT sent.
  void Stop(Millis now);

  DiscoveryState discovery_state() const { return discovery_.state(); }
  bool in_session() const { return discovery_.state() == DiscoveryState::kSession; }
  bool up() const { return in_session() && link_ && link_->up(); }
  // The first failure of the attempt; kNone while it runs or once up.
  LinkFailure failure() const;
  Ipv4 own() const { return link_ ? link_->own() : Ipv4{}; }
  Ipv4 dns() const { return link_ ? link_->dns() : Ipv4{}; }
  const Discovery& discovery() const { return discovery_; }
  const ppp::Link* link() const { return link_.get(); }
  uint32_t session_frames() const { return session_frames_; }

  // The record for the board's network filter: active while the link is up.
  protocols::QuorPppoeData SessionRecord() const;

 private:
  base::Result<void> SendPacket(uint16_t protocol, base::Buffer packet) override;

  FrameSink& sink_;
  RandomSource& random_;
  Discovery discovery_;
  Credentials credentials_;
  std::unique_ptr<ppp::Link> link_;
  uint32_t session_frames_ = 0;
};

}  // namespace net::pppoe
