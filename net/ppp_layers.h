// LCP and IPCP: the two option sets that the PPP client negotiates with the RFC 1661 automaton.
#pragma once

#include <cstdint>

#include "net/clock.h"
#include "net/ipv4.h"
#include "net/ppp_negotiation.h"

namespace net::ppp {

// What the link hears from its layers.
class LayerEvents {
 public:
  virtual void LayerUp(uint16_t protocol) = 0;
  virtual void LayerDown(uint16_t protocol) = 0;
  virtual void LayerFinished(uint16_t protocol) = 0;
  // The peer refused a protocol that we sent (an LCP Protocol-Reject).
  virtual void ProtocolRejected(uint16_t protocol) = 0;

 protected:
  ~LayerEvents() = default;
};

enum class AuthChoice : uint8_t { kNone = 0, kChap = 1, kPap = 2 };

inline constexpr uint16_t kMru = 1492;
inline constexpr uint8_t kChapMd5 = 5;

namespace lcp_option {
inline constexpr uint8_t kMru = 1;
inline constexpr uint8_t kAccm = 2;
inline constexpr uint8_t kAuthProtocol = 3;
inline constexpr uint8_t kQualityProtocol = 4;
inline constexpr uint8_t kMagicNumber = 5;
inline constexpr uint8_t kPfc = 7;
inline constexpr uint8_t kAcfc = 8;
inline constexpr uint8_t kFcsAlternatives = 9;
}  // namespace lcp_option

namespace ipcp_option {
inline constexpr uint8_t kIpAddress = 3;
inline constexpr uint8_t kPrimaryDns = 129;
inline constexpr uint8_t kSecondaryDns = 131;
}  // namespace ipcp_option

class Lcp final : public Negotiation {
 public:
  Lcp(PacketSink& sink, Identifiers& identifiers, RandomSource& random, LayerEvents& events, Timing timing = {});

  // The authentication the peer asked for in its last acknowledged request.
  AuthChoice auth() const { return auth_; }
  uint32_t magic() const { return magic_; }
  uint16_t peer_mru() const { return peer_mru_; }
  uint32_t echo_replies() const { return echo_replies_; }

  // Refuses a protocol that the client does not speak, carrying as much of the packet as fits.
  void SendProtocolReject(uint16_t rejected, base::Bytes packet);

 private:
  base::Result<base::Buffer> RequestOptions() override;
  base::Result<Verdict> CheckRequest(base::Bytes options, base::Buffer& answer) override;
  base::Result<void> ApplyNak(base::Bytes options) override;
  base::Result<void> ApplyReject(base::Bytes options) override;
  void ThisLayerUp() override { events_.LayerUp(protocol::kLcp); }
  void ThisLayerDown() override { events_.LayerDown(protocol::kLcp); }
  void ThisLayerFinished() override { events_.LayerFinished(protocol::kLcp); }
  bool ReceiveMore(const Packet& packet, Millis now) override;
  uint32_t FreshMagic();

  RandomSource& random_;
  LayerEvents& events_;
  uint16_t mru_ = kMru;
  bool send_mru_ = true;
  uint32_t magic_ = 0;
  uint16_t peer_mru_ = 1500;
  AuthChoice auth_ = AuthChoice::kNone;
  uint32_t echo_replies_ = 0;
};

class Ipcp final : public Negotiation {
 public:
  Ipcp(PacketSink& sink, Identifiers& identifiers, LayerEvents& events, Timing timing = {});

  Ipv4 own() const { return own_; }
  Ipv4 peer() const { return peer_; }
  Ipv4 primary_dns() const { return primary_dns_; }
  Ipv4 secondary_dns() const { return secondary_dns_; }
  bool asks_primary_dns() const { return ask_primary_dns_; }
  bool asks_secondary_dns() const { return ask_secondary_dns_; }

 private:
  base::Result<base::Buffer> RequestOptions() override;
  base::Result<Verdict> CheckRequest(base::Bytes options, base::Buffer& answer) override;
  base::Result<void> ApplyNak(base::Bytes options) override;
  base::Result<void> ApplyReject(base::Bytes options) override;
  void ThisLayerUp() override { events_.LayerUp(protocol::kIpcp); }
  void ThisLayerDown() override { events_.LayerDown(protocol::kIpcp); }
  void ThisLayerFinished() override { events_.LayerFinished(protocol::kIpcp); }

  LayerEvents& events_;
  Ipv4 own_;
  Ipv4 peer_;
  Ipv4 primary_dns_;
  Ipv4 secondary_dns_;
  bool ask_primary_dns_ = true;
  bool ask_secondary_dns_ = true;
};

}  // namespace net::ppp
