#include "boards/qemu/update_probe.h"

#include <array>
#include <cstring>
#include <string_view>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/pppoe_filter.h"
#include "boards/qemu/switches.h"
#include "boards/qemu/update_probe_settings.h"
#include "protocols/quor_cable.h"
#include "protocols/quor_dns.h"
#include "protocols/quor_download.h"
#include "protocols/quor_http.h"
#include "protocols/quor_pppoe.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/ip4_config.h"
#include "uefi/network_types.h"
#include "uefi/system_table.h"
#include "uefi/tcp4.h"

namespace board {
namespace {

constexpr uefi::EfiStatus kTimeout = 0x8000000000000012;
constexpr uint64_t kProgressPeriod = 1000000;  // 100 ms in units of 100 ns
constexpr size_t kMostText = 128;

enum class Mode { kDhcp, kFixed, kPppoe };

struct Client {
  protocols::QuorCableProtocol* cable = nullptr;
  protocols::QuorPppoeProtocol* pppoe = nullptr;
  protocols::QuorDnsProtocol* dns = nullptr;
  protocols::QuorHttpProtocol* http = nullptr;
  protocols::QuorDownloadProtocol* download = nullptr;
};

// A handle array of the client, freed on every path.
struct Handles {
  uint64_t count = 0;
  uefi::Handle* handles = nullptr;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (handles != nullptr) uefi::Boot().FreePool(handles);
  }
  uefi::Handle at(size_t index) const { return index < count ? handles[index] : nullptr; }
};

void Failed(std::string_view step, uefi::EfiStatus status) {
  LogLine("board").Text("update failed at ").Text(step).Text(": ").Hex(status);
}

LogLine& Address(LogLine& line, const uint8_t* a) {
  return line.Decimal(a[0]).Text(".").Decimal(a[1]).Text(".").Decimal(a[2]).Text(".").Decimal(a[3]);
}

template <typename P>
bool Find(uefi::Handle handle, P*& out) {
  auto found = uefi::HandleProtocol<P>(handle);
  if (!found) return false;
  out = *found;
  return true;
}

bool OpenClient(Client& client) {
  auto handles = uefi::LocateHandles(protocols::QuorDnsProtocol::kGuid);
  if (!handles || handles->handles().empty()) return false;
  const uefi::Handle handle = handles->handles()[0];
  return Find(handle, client.cable) && Find(handle, client.pppoe) && Find(handle, client.dns) &&
         Find(handle, client.http) && Find(handle, client.download);
}

// A switch's value as a NUL-terminated text.
std::array<char16_t, kMostText> Value(std::u16string_view key) {
  std::array<char16_t, kMostText> text{};
  const std::u16string_view value = Switches::Find(key).value_or(u"");
  for (size_t i = 0; i < value.size() && i + 1 < text.size(); ++i) text[i] = value[i];
  return text;
}

bool AddressOf(const Client& client, const char16_t* text, uint8_t* out) {
  std::array<uint8_t, 4> parsed = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t unchanged[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  client.http->StrToIpv4(text, parsed.data());
  // A malformed text leaves the output as it was; 255.255.255.255 is no address these switches give.
  if (std::memcmp(parsed.data(), unchanged, 4) == 0 && std::u16string_view(text) != u"255.255.255.255") return false;
  std::memcpy(out, parsed.data(), 4);
  return true;
}

struct Link {
  size_t index = 0;  // of the controller among the client's handles
  uefi::Handle controller = nullptr;
  uefi::Ip4IpConfigData config{};
  uefi::Ip4RouteTable route{};
  bool routes = false;  // DNS and HTTP get the configuration record
  std::array<uint8_t, 4> station{};
  std::array<uint8_t, 4> mask{};
  std::array<uint8_t, 4> dns{};
  protocols::PppoeService* session = nullptr;
};

bool LinkByDhcp(const Client& client, Link& link) {
  Handles handles;
  const uefi::EfiStatus listed = client.cable->DeviceHandle(client.cable, &handles.count, &handles.handles);
  if (listed != 0 || handles.count == 0) {
    Failed("dhcp controllers", listed);
    return false;
  }
  uefi::EfiStatus status = client.cable->Start(client.cable, handles.at(0), &link.config);
  if (status != 0 && handles.count == 2) {
    link.index = 1;
    status = client.cable->Start(client.cable, handles.at(1), &link.config);
  }
  if (status != 0) {
    Failed("dhcp", status);
    return false;
  }
  link.controller = handles.at(link.index);
  link.routes = true;
  std::memcpy(link.station.data(), link.config.StationAddress.Addr, 4);
  std::memcpy(link.mask.data(), link.config.SubnetMask.Addr, 4);
  AddressOf(client, kReplacementDns, link.dns.data());
  LogLine line("board");
  line.Text("update link dhcp ");
  Address(line, link.station.data()).Text(" gateway ");
  Address(line, link.config.RouteTableSize == 1 ? link.config.RouteTable->GatewayAddress.Addr : link.mask.data());
  return true;
}

bool LinkByFixedAddress(const Client& client, Link& link) {
  auto marked = uefi::LocateHandles(uefi::Ip4Config::kGuid);
  if (!marked || marked->handles().empty()) {
    Failed("ip4 config handles", marked ? 0 : marked.status().raw());
    return false;
  }
  std::array<uint8_t, 4> gateway{};
  if (!AddressOf(client, Value(u"ip").data(), link.station.data()) ||
      !AddressOf(client, Value(u"netmask").data(), link.mask.data()) ||
      !AddressOf(client, Value(u"gateway").data(), gateway.data()) ||
      !AddressOf(client, Value(u"dns").data(), link.dns.data())) {
    Failed("fixed addresses", base::kInvalidParameter.raw());
    return false;
  }
  link.controller = marked->handles()[0];
  std::memcpy(link.config.StationAddress.Addr, link.station.data(), 4);
  std::memcpy(link.config.SubnetMask.Addr, link.mask.data(), 4);
  std::memcpy(link.route.GatewayAddress.Addr, gateway.data(), 4);
  link.config.RouteTableSize = 1;
  link.config.RouteTable = &link.route;
  link.routes = true;
  LogLine line("board");
  line.Text("update link fixed ");
  Address(line, link.station.data());
  return true;
}

bool LinkByPppoe(const Client& client, Link& link) {
  Handles handles;
  const uefi::EfiStatus listed = client.pppoe->DeviceHandle(client.pppoe, &handles.count, &handles.handles);
  if (listed != 0 || handles.count == 0) {
    Failed("pppoe controllers", listed);
    return false;
  }
  for (size_t index = 0; index < handles.count && index < 2; ++index) {
    protocols::PppoeConfigData config{};
    const std::array<char16_t, kMostText> user = Value(u"pppoe_user");
    std::array<char16_t, kMostText> password = Value(u"pppoe_password");
    for (size_t i = 0; i < 40 && user[i] != 0; ++i) config.LoginName[i] = static_cast<char>(user[i]);
    for (size_t i = 0; i < 40 && password[i] != 0; ++i) config.LoginPassword[i] = static_cast<char>(password[i]);
    password.fill(0);
    protocols::PppoeService* service = nullptr;
    uefi::EfiStatus status = client.pppoe->PppoeInit(client.pppoe, handles.at(index), &service, &config);
    std::string_view step = "pppoe init";
    if (status == 0) {
      status = client.pppoe->Discovery(client.pppoe, service);
      step = "pppoe discovery";
    }
    if (status == 0) {
      status = client.pppoe->Session(client.pppoe, service, link.station.data(), link.dns.data());
      step = "pppoe session";
    }
    std::memset(config.LoginPassword, 0, sizeof(config.LoginPassword));
    if (status == 0) {
      link.index = index;
      link.controller = handles.at(index);
      link.session = service;
      link.mask = {255, 255, 255, 255};
      LogLine line("board");
      line.Text("update link pppoe ");
      Address(line, link.station.data()).Text(" dns ");
      Address(line, link.dns.data());
      return true;
    }
    Failed(step, status);
    if (service != nullptr) client.pppoe->Stop(client.pppoe, service);
    if (handles.count != 2) break;
  }
  return false;
}

bool Resolve(const Client& client, const Link& link) {
  Handles handles;
  const uefi::EfiStatus listed = client.dns->DnsDeviceHandle(client.dns, &handles.count, &handles.handles);
  if (listed != 0 || handles.at(link.index) == nullptr) {
    Failed("dns controllers", listed);
    return false;
  }
  std::array<uint8_t, 4> server = link.dns;
  uefi::EfiStatus status = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    protocols::DnsContext* context = nullptr;
    status = client.dns->DnsInit(client.dns, &context, link.mask.data());
    if (status != 0) break;
    std::memcpy(context->StationAddress, link.station.data(), 4);
    std::memcpy(context->ServerAddress, server.data(), 4);
    status = client.dns->DnsConnect(client.dns, handles.at(link.index), link.routes ? &link.config : nullptr, context);
    if (status != 0) break;
    status = client.dns->GetIpByName(client.dns, context, kUpdateHost);
    if (status != kTimeout) break;
    AddressOf(client, kReplacementDns, server.data());
  }
  if (status != 0) {
    Failed("name lookup", status);
    return false;
  }
  LogLine("board").Text("update resolved ").Text(kUpdateHost);
  return true;
}

bool Connect(const Client& client, const Link& link) {
  Handles handles;
  const uefi::EfiStatus listed = client.http->DeviceHandle(client.http, &handles.count, &handles.handles);
  if (listed != 0 || handles.at(link.index) == nullptr) {
    Failed("http controllers", listed);
    return false;
  }
  protocols::HttpContext* context = nullptr;
  uefi::EfiStatus status = client.http->HttpInit(client.http, &context, link.station.data(), link.mask.data());
  if (status == 0) {
    status =
        client.http->HttpConnect(client.http, handles.at(link.index), link.routes ? &link.config : nullptr, context);
  }
  if (status != 0) {
    Failed("connect", status);
    return false;
  }
  client.http->Context = context;
  client.download->Context = context;
  LogLine("board").Text("update connected");
  return true;
}

// The download path of the newest release: its folder, '/', its name, in ASCII with '/' for every '\'.
bool FetchIndex(const Client& client, std::array<char, kMostText>& path) {
  protocols::HttpContext* context = client.http->Context;
  const uefi::EfiStatus status = client.http->GetIdx(client.http, context, kUpdateHost, kIndexPath);
  if (status != 0 || context->IndexCount == 0) {
    Failed("index", status);
    return false;
  }
  const protocols::UpdateIndexEntry& newest = context->Index[0];
  size_t at = 0;
  auto put = [&](const char16_t* text) {
    for (size_t i = 0; text != nullptr && text[i] != 0 && at + 1 < path.size(); ++i) {
      path[at++] = text[i] == u'\\' ? '/' : static_cast<char>(text[i]);
    }
  };
  put(newest.RomPath);
  put(u"/");
  put(newest.Name);
  path[at] = 0;
  LogLine("board")
      .Text("update index ")
      .Decimal(context->IndexCount)
      .Text(context->IndexCount == 1 ? " release, newest " : " releases, newest ")
      .Decimal(newest.Version)
      .Text(" at ")
      .Text(std::string_view(path.data(), at));
  return true;
}

protocols::QuorDownloadProtocol* watched = nullptr;
uint64_t last_percent = 0;

void EFIAPI ShowProgress(uefi::Event, void*) {
  uint64_t expected = 0;
  uint64_t received = 0;
  if (watched == nullptr || watched->GetProgress == nullptr) return;
  watched->GetProgress(watched, &expected, &received);
  if (expected == 0) return;
  const uint64_t percent = received * 100 / expected;
  if (percent == last_percent) return;
  last_percent = percent;
  LogLine("board").Text("update progress ").Decimal(percent).Text("%");
}

bool Download(const Client& client, const std::array<char, kMostText>& path) {
  uefi::Event timer = nullptr;
  watched = client.download;
  last_percent = 0;
  if (uefi::Boot().CreateEvent(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback, ShowProgress, nullptr,
                               &timer) == 0) {
    uefi::Boot().SetTimer(timer, uefi::TimerDelay::kPeriodic, kProgressPeriod);
  }
  void* image = nullptr;
  uint64_t size = 0;
  const uefi::EfiStatus status =
      client.download->DownloadFile(client.download, kUpdateHost, path.data(), 1, 1, &image, &size);
  if (timer != nullptr) uefi::Boot().CloseEvent(timer);
  watched = nullptr;
  if (status != 0) {
    Failed("download", status);
    return false;
  }
  uint32_t crc = 0;
  uefi::Boot().CalculateCrc32(image, size, &crc);
  LogLine("board")
      .Text("update downloaded ")
      .Decimal(size)
      .Text(" bytes, crc ")
      .Hex(crc)
      .Text(", named ")
      .Text(std::u16string_view(client.http->FileName));
  return true;
}

// The cost of the client's download, for the benchmark: the same file fetched again by DownloadFile (neither
// unpacked nor copied, the progress timer running) and by a bare TCP4 receive loop, each timed by the time-stamp
// counter.
struct Flag {
  volatile bool set = false;
};

void EFIAPI SetFlag(uefi::Event, void* context) { static_cast<Flag*>(context)->set = true; }

bool WaitFor(uefi::Tcp4* tcp, const Flag& flag) {
  for (uint64_t polls = 0; !flag.set; ++polls) {
    if (polls > 200000000) return false;
    tcp->Poll(tcp);
  }
  return true;
}

// Bytes received on one connection to the server's port 80 after a GET of path, until the server closes it.
uint64_t BareReceive(uefi::Handle controller, const Link& link, const uint8_t* server, const char* path) {
  auto binding = uefi::HandleProtocol<uefi::Tcp4ServiceBinding>(controller);
  if (!binding) return 0;
  uefi::Handle child = nullptr;
  if ((*binding)->CreateChild(*binding, &child) != 0) return 0;
  uint64_t received = 0;
  void* opened = nullptr;
  uefi::Event event = nullptr;
  Flag flag;
  if (uefi::Boot().HandleProtocol(child, &uefi::Tcp4::kGuid, &opened) == 0 &&
      uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, SetFlag, &flag, &event) == 0) {
    auto* tcp = static_cast<uefi::Tcp4*>(opened);
    uefi::Tcp4ConfigData config{};
    config.TimeToLive = 64;
    std::memcpy(config.AccessPoint.StationAddress.Addr, link.station.data(), 4);
    std::memcpy(config.AccessPoint.SubnetMask.Addr, link.mask.data(), 4);
    std::memcpy(config.AccessPoint.RemoteAddress.Addr, server, 4);
    config.AccessPoint.RemotePort = 80;
    config.AccessPoint.ActiveFlag = 1;
    bool ok = tcp->Configure(tcp, &config) == 0;
    if (ok && link.routes && link.config.RouteTableSize == 1) {
      uefi::Ip4RouteTable route = *link.config.RouteTable;
      tcp->Routes(tcp, 0, &route.SubnetAddress, &route.SubnetMask, &route.GatewayAddress);
    }
    uefi::Tcp4ConnectionToken connect{{event, 0}};
    ok = ok && tcp->Connect(tcp, &connect) == 0 && WaitFor(tcp, flag) && connect.CompletionToken.Status == 0;
    std::array<char, 256> request{};
    size_t length = 0;
    auto put = [&](std::string_view text) {
      for (char c : text) {
        if (length + 1 < request.size()) request[length++] = c;
      }
    };
    put("GET ");
    put(path);
    put(" HTTP/1.1\r\nHost: ");
    put(kUpdateHost);
    put("\r\nConnection: close\r\n\r\n");
    uefi::Tcp4TransmitData transmit{
        1, 0, static_cast<uint32_t>(length), 1, {{static_cast<uint32_t>(length), request.data()}}};
    uefi::Tcp4IoToken send{{event, 0}, {}};
    send.Packet.TxData = &transmit;
    flag.set = false;
    ok = ok && tcp->Transmit(tcp, &send) == 0 && WaitFor(tcp, flag);
    static std::array<uint8_t, 65536> buffer;
    while (ok) {
      uefi::Tcp4ReceiveData data{0, buffer.size(), 1, {{static_cast<uint32_t>(buffer.size()), buffer.data()}}};
      uefi::Tcp4IoToken receive{{event, 0}, {}};
      receive.Packet.RxData = &data;
      flag.set = false;
      if (tcp->Receive(tcp, &receive) != 0 || !WaitFor(tcp, flag) || receive.CompletionToken.Status != 0) break;
      received += data.DataLength;
    }
    tcp->Configure(tcp, nullptr);
  }
  if (event != nullptr) uefi::Boot().CloseEvent(event);
  (*binding)->DestroyChild(*binding, child);
  return received;
}

void MeasureDownload(const Client& client, const Link& link, const std::array<char, kMostText>& path) {
  uint8_t server[4] = {};
  if (!AddressOf(client, Value(u"measure").data(), server)) return;
  uefi::Event timer = nullptr;
  watched = client.download;
  if (uefi::Boot().CreateEvent(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback, ShowProgress, nullptr,
                               &timer) == 0) {
    uefi::Boot().SetTimer(timer, uefi::TimerDelay::kPeriodic, kProgressPeriod);
  }
  void* image = nullptr;
  uint64_t size = 0;
  const uint64_t start = uefi::Hardware().ReadTimeStampCounter();
  const uefi::EfiStatus status =
      client.download->DownloadFile(client.download, kUpdateHost, path.data(), 0, 0, &image, &size);
  const uint64_t client_ticks = uefi::Hardware().ReadTimeStampCounter() - start;
  if (timer != nullptr) uefi::Boot().CloseEvent(timer);
  watched = nullptr;
  const uint64_t bare_start = uefi::Hardware().ReadTimeStampCounter();
  const uint64_t bare_bytes = BareReceive(link.controller, link, server, path.data());
  const uint64_t bare_ticks = uefi::Hardware().ReadTimeStampCounter() - bare_start;
  LogLine("board")
      .Text("update measured ")
      .Decimal(status == 0 ? size : 0)
      .Text(" bytes in ")
      .Decimal(client_ticks)
      .Text(" ticks, bare ")
      .Decimal(bare_bytes)
      .Text(" bytes in ")
      .Decimal(bare_ticks)
      .Text(" ticks");
}

}  // namespace

bool UpdateProbe::Wanted() { return Switches::Find(u"update").has_value(); }

namespace {

bool Run() {
  const std::u16string_view wanted = Switches::Find(u"update").value_or(u"");
  Mode mode = Mode::kDhcp;
  if (wanted == u"fixed") {
    mode = Mode::kFixed;
  } else if (wanted == u"pppoe") {
    mode = Mode::kPppoe;
  } else if (wanted != u"dhcp") {
    Failed("mode", base::kInvalidParameter.raw());
    return false;
  }
  Client client;
  if (!OpenClient(client)) {
    Failed("client", base::kNotFound.raw());
    return false;
  }
  Link link;
  const bool linked = mode == Mode::kDhcp    ? LinkByDhcp(client, link)
                      : mode == Mode::kFixed ? LinkByFixedAddress(client, link)
                                             : LinkByPppoe(client, link);
  if (!linked) return false;
  std::array<char, kMostText> path{};
  const bool done =
      Resolve(client, link) && Connect(client, link) && FetchIndex(client, path) && Download(client, path);
  if (done && Switches::Find(u"measure").has_value()) MeasureDownload(client, link, path);
  // The link ends with the attempt; the DNS and HTTP children stay, as the screens leave them.
  if (mode == Mode::kDhcp) client.cable->Stop(client.cable);
  if (mode == Mode::kPppoe && link.session != nullptr) client.pppoe->Stop(client.pppoe, link.session);
  if (link.config.RouteTableSize == 1 && link.config.RouteTable != &link.route) {
    uefi::Boot().FreePool(link.config.RouteTable);
  }
  return done;
}

}  // namespace

bool UpdateProbe::Attempt(uefi::Handle) {
  const bool done = Run();
  PppoeFilter::LogCounts();
  LogLine("board").Text(done ? "update attempt succeeded" : "update attempt failed");
  return done;
}

}  // namespace board
