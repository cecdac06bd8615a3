#include "net/http_client.h"

#include <cstring>
#include <new>

#include "net/http_message.h"

namespace net {
namespace {

uefi::Ipv4Address ToUefi(const Ipv4& address) {
  uefi::Ipv4Address out;
  std::memcpy(out.Addr, address.bytes.data(), 4);
  return out;
}

}  // namespace

base::Result<std::unique_ptr<HttpClient>> HttpClient::Connect(uefi::Handle controller, uefi::Handle agent,
                                                              const HttpSettings& settings) {
  if (controller == nullptr) return base::kInvalidParameter;
  std::unique_ptr<HttpClient> client(new (std::nothrow) HttpClient(controller, agent, settings));
  if (!client) return base::kOutOfResources;
  client->segment_.reset(new (std::nothrow) uint8_t[kHttpSegment]);
  if (!client->segment_) return base::kOutOfResources;
  client->event_ = TRY(CompletionEvent::Create());
  TRY(client->Open());
  return client;
}

HttpClient::~HttpClient() {
  Abort();
  CompletionEvent::Destroy(event_);
}

base::Result<void> HttpClient::Wait(CompletionEvent* event, Millis timeout) {
  return PollUntil(timeout, [&] { (void)tcp_->Poll(tcp_.get()); }, [&] { return event->done(); });
}

base::Result<void> HttpClient::Open() {
  tcp_ = TRY((NetworkChild<uefi::Tcp4, uefi::Tcp4ServiceBinding>::Create(controller_, agent_)));
  uefi::Tcp4Option option{};
  option.ReceiveBufferSize = 0xFFFF;
  option.SendBufferSize = 0xFFFF;
  option.MaxSynBackLog = 5;
  option.ConnectionTimeout = 15;
  option.DataRetries = 12;
  option.FinTimeout = 2;
  option.TimeWaitTimeout = 1;
  option.KeepAliveProbes = 6;
  option.KeepAliveTime = 7200;
  option.KeepAliveInterval = 30;
  option.EnableNagle = 1;
  uefi::Tcp4ConfigData config{};
  config.TimeToLive = 128;
  config.AccessPoint.StationAddress = ToUefi(settings_.station);
  config.AccessPoint.SubnetMask = ToUefi(settings_.subnet_mask);
  config.AccessPoint.RemoteAddress = ToUefi(settings_.server);
  config.AccessPoint.RemotePort = http::kPort;
  config.AccessPoint.ActiveFlag = 1;
  config.ControlOption = &option;
  TRY(base::Check(uefi::ToStatus(tcp_->Configure(tcp_.get(), &config))));
  configured_ = true;
  if (settings_.routes != nullptr) {
    for (uint32_t i = 0; i < settings_.routes->RouteTableSize && settings_.routes->RouteTable != nullptr; ++i) {
      uefi::Ip4RouteTable route = settings_.routes->RouteTable[i];
      const uint8_t* gateway = route.GatewayAddress.Addr;
      if ((gateway[0] | gateway[1] | gateway[2] | gateway[3]) == 0) continue;
      TRY(base::Check(
          uefi::ToStatus(tcp_->Routes(tcp_.get(), 0, &route.SubnetAddress, &route.SubnetMask, &route.GatewayAddress))));
    }
  }
  uefi::Tcp4ConnectionToken token{};
  event_->Clear();
  token.CompletionToken.Event = event_->event();
  token.CompletionToken.Status = base::kNotReady.raw();
  TRY(base::Check(uefi::ToStatus(tcp_->Connect(tcp_.get(), &token))));
  const base::Result<void> waited = Wait(event_, kHttpConnectWait);
  if (!waited) {
    Abort();  // the token is on this stack: nothing may complete it later
    return waited.status();
  }
  TRY(base::Check(uefi::ToStatus(token.CompletionToken.Status)));
  connected_ = true;
  ++connections_;
  return {};
}

// Drops the connection at once (every pending token is cancelled by the reset) and releases the child.
void HttpClient::Abort() {
  if (tcp_ && configured_) (void)tcp_->Configure(tcp_.get(), nullptr);
  configured_ = false;
  connected_ = false;
  tcp_.Release();
}

base::Result<void> HttpClient::Disconnect() {
  if (!tcp_) return {};
  if (connected_) {
    uefi::Tcp4CloseToken token{};
    event_->Clear();
    token.CompletionToken.Event = event_->event();
    token.CompletionToken.Status = base::kNotReady.raw();
    if (uefi::ToStatus(tcp_->Close(tcp_.get(), &token)).ok()) (void)Wait(event_, kHttpCloseWait);
  }
  Abort();
  return {};
}

// The tokens of a request live on the stack of Exchange: a wait that ends without their completion resets the
// connection, which cancels them, before they go.
base::Result<void> HttpClient::AwaitOrAbort(Millis timeout) {
  base::Result<void> waited = Wait(event_, timeout);
  if (!waited) Abort();
  return waited;
}

base::Result<base::Buffer> HttpClient::Exchange(base::Bytes request, HttpProgress& progress, bool& answered) {
  answered = false;
  uefi::Tcp4TransmitData tx{};
  tx.Push = 1;
  tx.DataLength = static_cast<uint32_t>(request.size());
  tx.FragmentCount = 1;
  tx.FragmentTable[0].FragmentLength = static_cast<uint32_t>(request.size());
  tx.FragmentTable[0].FragmentBuffer = const_cast<uint8_t*>(request.data());
  uefi::Tcp4IoToken token{};
  event_->Clear();
  token.CompletionToken.Event = event_->event();
  token.CompletionToken.Status = base::kNotReady.raw();
  token.Packet.TxData = &tx;
  TRY(base::Check(uefi::ToStatus(tcp_->Transmit(tcp_.get(), &token))));
  TRY(AwaitOrAbort(kHttpReceiveWait));
  TRY(base::Check(uefi::ToStatus(token.CompletionToken.Status)));

  http::ResponseReader reader;
  uefi::Tcp4ReceiveData rx{};
  while (reader.state() != http::ResponseReader::State::kDone) {
    rx = {};
    rx.DataLength = kHttpSegment;
    rx.FragmentCount = 1;
    rx.FragmentTable[0].FragmentLength = kHttpSegment;
    rx.FragmentTable[0].FragmentBuffer = segment_.get();
    token = {};
    event_->Clear();
    token.CompletionToken.Event = event_->event();
    token.CompletionToken.Status = base::kNotReady.raw();
    token.Packet.RxData = &rx;
    TRY(base::Check(uefi::ToStatus(tcp_->Receive(tcp_.get(), &token))));
    TRY(AwaitOrAbort(kHttpReceiveWait));
    TRY(base::Check(uefi::ToStatus(token.CompletionToken.Status)));
    const uint32_t length = rx.FragmentTable[0].FragmentLength;
    if (length > kHttpSegment) return base::kProtocolError;
    if (length != 0) answered = true;
    TRY(reader.Feed(base::Bytes(segment_.get(), length)));
    progress.expected = reader.expected();
    progress.received = reader.received();
  }
  if (reader.head().connection_close) Abort();
  if (reader.head().status != 200) return reader.head().status == 404 ? base::kNotFound : base::kProtocolError;
  return reader.TakeBody();
}

base::Result<base::Buffer> HttpClient::Get(std::string_view host, std::string_view path, HttpProgress& progress) {
  uint8_t request[http::kMaxRequest];
  const size_t size = TRY(http::BuildGetRequest(request, host, path));
  progress.expected = 0;
  progress.received = 0;
  const bool reused = connected_;
  if (!connected_) TRY(Open());
  bool answered = false;
  base::Result<base::Buffer> body = Exchange(base::Bytes(request, size), progress, answered);
  if (!body && reused && !answered) {
    // The server closed the idle connection; a new one gets the request once more.
    Abort();
    base::Result<void> opened = Open();
    if (opened)
      body = Exchange(base::Bytes(request, size), progress, answered);
    else
      body = opened.status();
  }
  if (!body) Abort();  // a connection with a response half read is of no further use
  progress.expected = 0;
  progress.received = 0;
  return body;
}

}  // namespace net
