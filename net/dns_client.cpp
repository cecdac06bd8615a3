#include "net/dns_client.h"

#include <cstring>
#include <new>

#include "net/dns_message.h"

namespace net {
namespace {

uefi::Ipv4Address ToUefi(const Ipv4& address) {
  uefi::Ipv4Address out;
  std::memcpy(out.Addr, address.bytes.data(), 4);
  return out;
}

base::Status StatusOf(uefi::EfiStatus raw) { return uefi::ToStatus(raw); }

}  // namespace

base::Result<std::unique_ptr<DnsClient>> DnsClient::Connect(uefi::Handle controller, uefi::Handle agent,
                                                            const DnsSettings& settings) {
  std::unique_ptr<DnsClient> client(new (std::nothrow) DnsClient());
  if (!client) return base::kOutOfResources;
  client->udp_ = TRY((NetworkChild<uefi::Udp4, uefi::Udp4ServiceBinding>::Create(controller, agent)));
  client->tx_event_ = TRY(CompletionEvent::Create());
  client->rx_event_ = TRY(CompletionEvent::Create());
  TRY(client->Configure(settings));
  return client;
}

base::Result<void> DnsClient::Configure(const DnsSettings& settings) {
  uefi::Udp4ConfigData config{};
  config.AcceptBroadcast = 1;
  config.AllowDuplicatePort = 1;
  config.TimeToLive = 64;
  config.StationAddress = ToUefi(settings.station);
  config.SubnetMask = ToUefi(settings.subnet_mask);
  config.RemoteAddress = ToUefi(settings.server);
  config.RemotePort = dns::kPort;
  TRY(base::Check(StatusOf(udp_->Configure(udp_.get(), &config))));
  configured_ = true;
  if (settings.routes != nullptr) {
    for (uint32_t i = 0; i < settings.routes->RouteTableSize && settings.routes->RouteTable != nullptr; ++i) {
      uefi::Ip4RouteTable route = settings.routes->RouteTable[i];
      const uint8_t* gateway = route.GatewayAddress.Addr;
      if ((gateway[0] | gateway[1] | gateway[2] | gateway[3]) == 0) continue;
      TRY(base::Check(
          StatusOf(udp_->Routes(udp_.get(), 0, &route.SubnetAddress, &route.SubnetMask, &route.GatewayAddress))));
    }
  }
  // The platform chose the station port; the session data names it.
  uefi::Udp4ConfigData chosen{};
  TRY(base::Check(StatusOf(udp_->GetModeData(udp_.get(), &chosen, nullptr, nullptr, nullptr))));
  session_.SourceAddress = config.StationAddress;
  session_.SourcePort = chosen.StationPort;
  session_.DestinationAddress = config.RemoteAddress;
  session_.DestinationPort = dns::kPort;
  return {};
}

DnsClient::~DnsClient() {
  if (udp_) {
    if (receive_pending_) (void)udp_->Cancel(udp_.get(), &rx_token_);
    if (configured_) (void)udp_->Configure(udp_.get(), nullptr);
  }
  CompletionEvent::Destroy(tx_event_);
  CompletionEvent::Destroy(rx_event_);
  udp_.Release();
}

base::Result<void> DnsClient::Transmit(base::Bytes query) {
  uefi::Udp4TransmitData data{};
  data.UdpSessionData = &session_;
  data.DataLength = static_cast<uint32_t>(query.size());
  data.FragmentCount = 1;
  data.FragmentTable[0].FragmentLength = static_cast<uint32_t>(query.size());
  data.FragmentTable[0].FragmentBuffer = const_cast<uint8_t*>(query.data());
  tx_event_->Clear();
  tx_token_ = {};
  tx_token_.Event = tx_event_->event();
  tx_token_.Status = base::kNotReady.raw();
  tx_token_.Packet.TxData = &data;
  TRY(base::Check(StatusOf(udp_->Transmit(udp_.get(), &tx_token_))));
  const base::Result<void> waited =
      PollUntil(kDnsWait, [&] { (void)udp_->Poll(udp_.get()); }, [&] { return tx_event_->done(); });
  if (!waited) {
    (void)udp_->Cancel(udp_.get(), &tx_token_);  // the data lives on this stack
    return waited.status();
  }
  return base::Check(StatusOf(tx_token_.Status));
}

base::Result<void> DnsClient::ReceiveReply(base::Bytes& reply) {
  rx_event_->Clear();
  rx_token_ = {};
  rx_token_.Event = rx_event_->event();
  rx_token_.Status = base::kNotReady.raw();
  TRY(base::Check(StatusOf(udp_->Receive(udp_.get(), &rx_token_))));
  receive_pending_ = true;
  const base::Result<void> waited =
      PollUntil(kDnsWait, [&] { (void)udp_->Poll(udp_.get()); }, [&] { return rx_event_->done(); });
  if (!waited) {
    (void)udp_->Cancel(udp_.get(), &rx_token_);
    receive_pending_ = false;
    return waited.status();
  }
  receive_pending_ = false;
  TRY(base::Check(StatusOf(rx_token_.Status)));
  const uefi::Udp4ReceiveData* data = rx_token_.Packet.RxData;
  if (data == nullptr || data->FragmentCount == 0) return base::kProtocolError;
  reply = base::Bytes(static_cast<const uint8_t*>(data->FragmentTable[0].FragmentBuffer),
                      data->FragmentTable[0].FragmentLength);
  return {};
}

void DnsClient::RecycleReply() {
  if (rx_token_.Packet.RxData != nullptr) (void)uefi::Boot().SignalEvent(rx_token_.Packet.RxData->RecycleSignal);
  rx_token_.Packet.RxData = nullptr;
}

base::Result<Ipv4> DnsClient::Resolve(std::string_view host, uint16_t id) {
  uint8_t query[dns::kMaxQuery];
  const size_t size = TRY(dns::BuildQuery(query, id, host));
  TRY(Transmit(base::Bytes(query, size)));
  base::Bytes reply;
  const base::Result<void> received = ReceiveReply(reply);
  if (!received) {
    RecycleReply();
    return received.status();
  }
  base::Result<Ipv4> address = dns::ParseResponse(reply, id, host);
  RecycleReply();
  return address;
}

}  // namespace net
