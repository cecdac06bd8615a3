// The DNS client: one UDP4 child configured for one server on port 53, one query at a time, each send and each
// reply awaited for at most 10 seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "net/ipv4.h"
#include "net/network_child.h"
#include "net/poll_wait.h"
#include "uefi/network_types.h"
#include "uefi/udp4.h"

namespace net {

inline constexpr Millis kDnsWait = 10000;

struct DnsSettings {
  Ipv4 station;
  Ipv4 subnet_mask;
  Ipv4 server;
  const uefi::Ip4IpConfigData* routes = nullptr;  // gateways to add, or none
};

class DnsClient {
 public:
  static base::Result<std::unique_ptr<DnsClient>> Connect(uefi::Handle controller, uefi::Handle agent,
                                                          const DnsSettings& settings);
  ~DnsClient();
  DnsClient(const DnsClient&) = delete;
  DnsClient& operator=(const DnsClient&) = delete;

  // The first address of host. kTimeout when the server does not answer in time; the checks of the reply
  // otherwise (see dns::ParseResponse).
  base::Result<Ipv4> Resolve(std::string_view host, uint16_t id);

 private:
  DnsClient() = default;
  base::Result<void> Configure(const DnsSettings& settings);
  base::Result<void> Transmit(base::Bytes query);
  base::Result<void> ReceiveReply(base::Bytes& reply);
  void RecycleReply();

  NetworkChild<uefi::Udp4, uefi::Udp4ServiceBinding> udp_;
  CompletionEvent* tx_event_ = nullptr;
  CompletionEvent* rx_event_ = nullptr;
  uefi::Udp4CompletionToken tx_token_{};
  uefi::Udp4CompletionToken rx_token_{};
  uefi::Udp4SessionData session_{};
  bool configured_ = false;
  bool receive_pending_ = false;
};

}  // namespace net
