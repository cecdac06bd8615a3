// The DSL link on a controller: the PPPoE client driven by the Managed Network protocol. Frames arrive in MNP's
// receive notification and the timers advance in a 100 ms timer notification, both at TPL_CALLBACK; the members
// wait at TPL_APPLICATION, polling MNP, for the client's latched state.
#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "net/clock.h"
#include "net/network_child.h"
#include "net/pppoe_client.h"
#include "protocols/quor_pppoe.h"
#include "uefi/managed_network.h"

namespace net {

inline constexpr Millis kLinkTick = 100;
// Discovery ends by itself after its retries; this only bounds a wait that nothing would end.
inline constexpr Millis kDiscoveryWait = 10000;
inline constexpr Millis kSessionWait = ppp::kLinkDeadline + 5000;

// Values for magic numbers and query identifiers from the real-time clock.
class TimeRandom final : public RandomSource {
 public:
  uint32_t Next32() override;
};

class PppoeLink final : private pppoe::FrameSink {
 public:
  // Opens MNP on the controller and takes the account out of config, wiping it there.
  static base::Result<std::unique_ptr<PppoeLink>> Create(uefi::Handle controller, uefi::Handle agent,
                                                         protocols::PppoeConfigData& config);
  ~PppoeLink();
  PppoeLink(const PppoeLink&) = delete;
  PppoeLink& operator=(const PppoeLink&) = delete;

  // Runs discovery until a session exists: kUnsupported when it failed.
  base::Result<void> Discover();
  // Runs PPP until the link is up: the own address and the DNS server's. kUnsupported for an LCP, IPCP or
  // discovery failure, kInvalidParameter for refused credentials.
  base::Result<void> BringUp(Ipv4& own, Ipv4& dns);
  // Ends the session and the receive path.
  void Stop();
  protocols::QuorPppoeData SessionRecord() const;

  uefi::ServiceBinding* mnp_binding() const { return mnp_.binding(); }
  uefi::ManagedNetwork* mnp() const { return mnp_.get(); }

 private:
  PppoeLink() = default;
  base::Result<void> SendFrame(base::Buffer frame) override;
  base::Result<void> PostReceive();
  template <typename Done>
  base::Result<void> Wait(Millis timeout, Done done);
  static void EFIAPI OnReceive(uefi::Event event, void* context);
  static void EFIAPI OnTick(uefi::Event event, void* context);
  static void EFIAPI OnSent(uefi::Event event, void* context);

  struct Transmit;

  NetworkChild<uefi::ManagedNetwork, uefi::ManagedNetworkServiceBinding> mnp_;
  TimeRandom random_;
  std::unique_ptr<pppoe::Client> client_;
  Credentials credentials_;
  uefi::Event timer_ = nullptr;
  uefi::ManagedNetworkCompletionToken receive_{};
  bool receiving_ = false;
  bool configured_ = false;
  volatile Millis now_ = 0;
  Transmit* transmits_ = nullptr;  // in flight
};

// Publishes the session record for the board's network filter, installing it on the image handle the first time.
base::Result<void> PublishSessionRecord(uefi::Handle image, const protocols::QuorPppoeData& record);
// Clears the record's active byte when it exists.
void DeactivateSessionRecord();

}  // namespace net
