#include "net/dhcp_link.h"

#include <cstring>

#include "net/network_child.h"
#include "net/poll_wait.h"
#include "uefi/dhcp4.h"

namespace net {
namespace {

Ipv4 FromUefi(const uefi::Ipv4Address& address) {
  return Ipv4::Of(address.Addr[0], address.Addr[1], address.Addr[2], address.Addr[3]);
}

Lease LeaseOf(const uefi::Dhcp4ModeData& mode) {
  return {FromUefi(mode.ClientAddress), FromUefi(mode.SubnetMask), FromUefi(mode.RouterAddress)};
}

}  // namespace

base::Result<Lease> ObtainLease(uefi::Handle controller, uefi::Handle agent) {
  if (controller == nullptr) return base::kInvalidParameter;
  base::Result<NetworkChild<uefi::Dhcp4, uefi::Dhcp4ServiceBinding>> created =
      NetworkChild<uefi::Dhcp4, uefi::Dhcp4ServiceBinding>::Create(controller, agent);
  if (!created) return created.status();
  NetworkChild<uefi::Dhcp4, uefi::Dhcp4ServiceBinding> dhcp = std::move(*created);
  uefi::Dhcp4ModeData mode{};
  TRY(base::Check(uefi::ToStatus(dhcp->GetModeData(dhcp.get(), &mode))));
  if (mode.State == uefi::Dhcp4State::kBound) return LeaseOf(mode);

  // Ask for the subnet mask, the router and the name servers.
  alignas(uefi::Dhcp4PacketOption) uint8_t request_list[5] = {55, 3, 1, 3, 6};
  uefi::Dhcp4PacketOption* options[1] = {reinterpret_cast<uefi::Dhcp4PacketOption*>(request_list)};
  uefi::Dhcp4ConfigData config = mode.ConfigData;
  config.OptionCount = 1;
  config.OptionList = options;
  TRY(base::Check(uefi::ToStatus(dhcp->Configure(dhcp.get(), &config))));

  CompletionEvent* done = TRY(CompletionEvent::Create());
  const base::Status started = uefi::ToStatus(dhcp->Start(dhcp.get(), done->event()));
  base::Result<void> waited =
      started.IsError() ? base::Result<void>(started) : PollUntil(kLeaseWait, [] {}, [&] { return done->done(); });
  // Stopping the process also completes a Start that is still running, so the event may go.
  const base::Result<void> read = base::Check(uefi::ToStatus(dhcp->GetModeData(dhcp.get(), &mode)));
  (void)dhcp->Stop(dhcp.get());
  (void)dhcp->Configure(dhcp.get(), nullptr);
  CompletionEvent::Destroy(done);
  TRY(waited);
  TRY(read);
  if (mode.State != uefi::Dhcp4State::kBound) return base::kNoMapping;
  return LeaseOf(mode);
}

base::Result<void> FillIpConfig(const Lease& lease, uefi::Ip4IpConfigData& config) {
  auto* route = static_cast<uefi::Ip4RouteTable*>(uefi::PoolAllocateZero(sizeof(uefi::Ip4RouteTable)));
  if (route == nullptr) return base::kOutOfResources;
  std::memcpy(route->GatewayAddress.Addr, lease.router.bytes.data(), 4);
  std::memcpy(config.StationAddress.Addr, lease.station.bytes.data(), 4);
  std::memcpy(config.SubnetMask.Addr, lease.subnet_mask.bytes.data(), 4);
  config.RouteTableSize = 1;
  config.RouteTable = route;
  return {};
}

}  // namespace net
