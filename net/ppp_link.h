// The PPP client of a PPPoE session: LCP, then PAP or CHAP as the peer asks (or none), then IPCP. The outcome is
// latched: once up or failed, the link stays so, however quickly the peer moves on. Every phase has a deadline.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "net/clock.h"
#include "net/credentials.h"
#include "net/ipv4.h"
#include "net/link_failure.h"
#include "net/ppp_auth.h"
#include "net/ppp_layers.h"

namespace net::ppp {

enum class Phase : uint8_t { kDead = 0, kLcp = 1, kPap = 2, kChap = 3, kIpcp = 4, kUp = 5 };

// A peer that has not brought the link up by then never will.
inline constexpr Millis kLinkDeadline = 30000;

class Link final : private LayerEvents {
 public:
  Link(PacketSink& sink, RandomSource& random, Credentials credentials, Timing timing = {});

  // Opens LCP on a session that has just come up.
  void Start(Millis now);
  // One PPP packet of the session (protocol field already read).
  void Receive(uint16_t protocol, base::Bytes packet, Millis now);
  void Advance(Millis now);
  // Ends the link (an LCP Terminate-Request) and forgets the credentials.
  void Stop(Millis now);

  bool up() const { return phase_ == Phase::kUp && failure_ == LinkFailure::kNone; }
  bool ended() const { return failure_ != LinkFailure::kNone; }
  LinkFailure failure() const { return failure_; }
  Phase phase() const { return phase_; }
  Ipv4 own() const { return ipcp_.own(); }
  Ipv4 dns() const { return ipcp_.primary_dns(); }
  const Lcp& lcp() const { return lcp_; }
  const Ipcp& ipcp() const { return ipcp_; }
  bool holds_credentials() const { return !credentials_.empty(); }

 private:
  void LayerUp(uint16_t protocol) override;
  void LayerDown(uint16_t protocol) override;
  void LayerFinished(uint16_t protocol) override;
  void ProtocolRejected(uint16_t protocol) override;
  void Fail(LinkFailure failure);
  void FailPhase();
  void Authenticated(Millis now);
  void CheckAuthentication(Millis now);

  Identifiers identifiers_;
  Credentials credentials_;
  Lcp lcp_;
  Ipcp ipcp_;
  PapClient pap_;
  ChapClient chap_;
  Phase phase_ = Phase::kDead;
  LinkFailure failure_ = LinkFailure::kNone;
  Deadline deadline_;
  Millis now_ = 0;
};

}  // namespace net::ppp
