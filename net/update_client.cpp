#include "net/update_client.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "net/debug_line.h"
#include "net/dhcp_link.h"
#include "net/dns_client.h"
#include "net/http_client.h"
#include "net/http_message.h"
#include "net/pppoe_link.h"
#include "net/update_settings.h"
#include "net/usb_copy.h"
#include "net/zip_entry.h"
#include "uefi/dhcp4.h"
#include "uefi/firmware.h"
#include "uefi/tcp4.h"
#include "uefi/udp4.h"

struct protocols::PppoeService {
  uefi::ServiceBinding* mnp_binding;
  uefi::ManagedNetwork* mnp;
  std::unique_ptr<net::PppoeLink> link;
};

namespace net {
namespace {

struct DnsState : protocols::DnsContext {
  std::unique_ptr<DnsClient> client;
};

// The index as the caller reads it: entry 0 the newest release, then the others as the index lists them.
struct PublishedIndex {
  std::array<protocols::UpdateIndexEntry, kMaxReleases> entries{};
  std::array<std::array<char16_t, kMaxIndexPath + 1>, kMaxReleases> names{};
  std::array<std::array<char16_t, kMaxIndexPath + 1>, kMaxReleases> folders{};
};

struct HttpState : protocols::HttpContext {
  Ipv4 station;
  Ipv4 subnet_mask;
  std::unique_ptr<HttpClient> client;
  std::unique_ptr<UpdateIndex> index;
  std::unique_ptr<PublishedIndex> published;
  base::Buffer download;
  base::Buffer image;
};

}  // namespace
}  // namespace net

namespace net {
namespace {

using protocols::DnsContext;
using protocols::HttpContext;
using protocols::PppoeService;

DnsState* StateOf(DnsContext* context) { return static_cast<DnsState*>(context); }
HttpState* StateOf(HttpContext* context) { return static_cast<HttpState*>(context); }

SharedAddresses g_shared;
HttpProgress g_progress;
char16_t g_file_name[16] = u"\\Download.zip";
// At most one context of each service lives; a new one replaces the last.
DnsState* g_dns = nullptr;
HttpState* g_http = nullptr;

uefi::EfiStatus Raw(base::Status status) { return status.raw(); }
template <typename T>
uefi::EfiStatus Raw(const base::Result<T>& result) {
  return result.status().raw();
}

// A member's failure in the debug output; the status goes back to the caller as it was.
template <typename T>
uefi::EfiStatus Failed(std::string_view what, const T& result) {
  const uefi::EfiStatus raw = Raw(result);
  DebugLine().Text("Update client: ").Text(what).Text(" failed, ").Status(uefi::ToStatus(raw));
  return raw;
}

Ipv4 FromBytes(const uint8_t* bytes) { return Ipv4::Of(bytes[0], bytes[1], bytes[2], bytes[3]); }

uefi::EfiStatus HandlesOf(const uefi::Guid& binding, uint64_t* count, uefi::Handle** handles) {
  if (count == nullptr || handles == nullptr) return Raw(base::kInvalidParameter);
  return uefi::Boot().LocateHandleBuffer(uefi::LocateSearch::kByProtocol, &binding, nullptr, count, handles);
}

// ---- cable ----

uefi::EfiStatus EFIAPI CableDeviceHandle(protocols::QuorCableProtocol*, uint64_t* count, uefi::Handle** handles) {
  return HandlesOf(uefi::Dhcp4ServiceBinding::kGuid, count, handles);
}

uefi::EfiStatus EFIAPI CableStart(protocols::QuorCableProtocol* self, uefi::Handle controller,
                                  uefi::Ip4IpConfigData* config) {
  if (self == nullptr || controller == nullptr || config == nullptr) return Raw(base::kInvalidParameter);
  base::Result<Lease> lease = ObtainLease(controller, self->AgentHandle);
  if (!lease) return Failed("DHCP lease", lease);
  const base::Result<void> filled = FillIpConfig(*lease, *config);
  if (!filled) return Failed("DHCP lease", filled);
  DebugLine()
      .Text("Update client: DHCP lease ")
      .Address(FromBytes(config->StationAddress.Addr))
      .Text(" mask ")
      .Address(FromBytes(config->SubnetMask.Addr))
      .Text(" gateway ")
      .Address(FromBytes(config->RouteTable->GatewayAddress.Addr));
  return 0;
}

uefi::EfiStatus EFIAPI CableStop(protocols::QuorCableProtocol*) { return 0; }

// ---- PPPoE ----

uefi::EfiStatus EFIAPI PppoeDeviceHandle(protocols::QuorPppoeProtocol*, uint64_t* count, uefi::Handle** handles) {
  return HandlesOf(uefi::ManagedNetworkServiceBinding::kGuid, count, handles);
}

uefi::EfiStatus EFIAPI PppoeInit(protocols::QuorPppoeProtocol* self, uefi::Handle controller, PppoeService** out,
                                 protocols::PppoeConfigData* config) {
  if (self == nullptr || out == nullptr || config == nullptr) return Raw(base::kInvalidParameter);
  if (controller == nullptr) return Raw(base::kAborted);
  base::Result<std::unique_ptr<PppoeLink>> link = PppoeLink::Create(controller, self->AgentHandle, *config);
  if (!link) return Failed("PPPoE set-up", link);
  PppoeService* service = new (std::nothrow) PppoeService{(*link)->mnp_binding(), (*link)->mnp(), std::move(*link)};
  if (service == nullptr) return Raw(base::kOutOfResources);
  *out = service;
  return 0;
}

uefi::EfiStatus EFIAPI PppoeDiscovery(protocols::QuorPppoeProtocol*, PppoeService* service) {
  if (service == nullptr || !service->link) return Raw(base::kInvalidParameter);
  const base::Result<void> found = service->link->Discover();
  if (!found) return Failed("PPPoE discovery", found);
  DebugLine().Text("Update client: PPPoE session open");
  return 0;
}

uefi::EfiStatus EFIAPI PppoeSession(protocols::QuorPppoeProtocol* self, PppoeService* service, uint8_t* own,
                                    uint8_t* dns) {
  if (self == nullptr || service == nullptr || !service->link || own == nullptr || dns == nullptr) {
    return Raw(base::kInvalidParameter);
  }
  Ipv4 own_address;
  Ipv4 dns_address;
  const base::Result<void> up = service->link->BringUp(own_address, dns_address);
  if (!up) return Failed("PPP link", up);
  DebugLine().Text("Update client: PPP link up, own ").Address(own_address).Text(" name server ").Address(dns_address);
  std::memcpy(own, own_address.bytes.data(), 4);
  std::memcpy(dns, dns_address.bytes.data(), 4);
  return Raw(PublishSessionRecord(self->AgentHandle, service->link->SessionRecord()));
}

uefi::EfiStatus EFIAPI PppoeStop(protocols::QuorPppoeProtocol*, PppoeService* service) {
  if (service == nullptr) return Raw(base::kInvalidParameter);
  if (service->link) service->link->Stop();
  delete service;
  return 0;
}

// ---- DNS ----

uefi::EfiStatus EFIAPI DnsDeviceHandle(protocols::QuorDnsProtocol*, uint64_t* count, uefi::Handle** handles) {
  return HandlesOf(uefi::Udp4ServiceBinding::kGuid, count, handles);
}

uefi::EfiStatus EFIAPI DnsInit(protocols::QuorDnsProtocol*, DnsContext** out, const uint8_t* mask) {
  if (out == nullptr || mask == nullptr) return Raw(base::kInvalidParameter);
  DnsState* context = new (std::nothrow) DnsState{};
  if (context == nullptr) return Raw(base::kOutOfResources);
  std::memcpy(context->StationAddress, g_shared.dns_station.bytes.data(), 4);
  std::memcpy(context->ServerAddress, g_shared.dns_server.bytes.data(), 4);
  std::memcpy(context->SubnetMask, mask, 4);
  delete g_dns;
  g_dns = context;
  *out = context;
  return 0;
}

uefi::EfiStatus EFIAPI DnsConnect(protocols::QuorDnsProtocol* self, uefi::Handle controller,
                                  const uefi::Ip4IpConfigData* routes, DnsContext* context) {
  if (controller == nullptr) return Raw(base::kAborted);
  if (self == nullptr || context == nullptr) return Raw(base::kInvalidParameter);
  DnsState& state = *StateOf(context);
  state.client.reset();
  const DnsSettings settings{FromBytes(state.StationAddress), FromBytes(state.SubnetMask),
                             FromBytes(state.ServerAddress), routes};
  base::Result<std::unique_ptr<DnsClient>> client = DnsClient::Connect(controller, self->AgentHandle, settings);
  if (!client) return Failed("name server connection", client);
  state.client = std::move(*client);
  return 0;
}

uefi::EfiStatus Lookup(DnsContext* context, std::string_view host) {
  if (context == nullptr || !StateOf(context)->client) return Raw(base::kNotStarted);
  TimeRandom random;
  base::Result<Ipv4> address = StateOf(context)->client->Resolve(host, static_cast<uint16_t>(random.Next32()));
  if (!address) return Failed("name lookup", address);
  g_shared.remote = *address;
  DebugLine().Text("Update client: ").Text(host).Text(" is ").Address(*address);
  return 0;
}

uefi::EfiStatus EFIAPI GetIpByName(protocols::QuorDnsProtocol*, DnsContext* context, const char* host) {
  if (host == nullptr) return Raw(base::kInvalidParameter);
  return Lookup(context, std::string_view(host, strnlen(host, 256)));
}

uefi::EfiStatus EFIAPI GetIdxIpByName(protocols::QuorDnsProtocol*, DnsContext* context) {
  return Lookup(context, settings::kReleaseHost);
}

// ---- HTTP ----

uefi::EfiStatus EFIAPI HttpDeviceHandle(protocols::QuorHttpProtocol*, uint64_t* count, uefi::Handle** handles) {
  return HandlesOf(uefi::Tcp4ServiceBinding::kGuid, count, handles);
}

uefi::EfiStatus EFIAPI StrToIpv4(const char16_t* text, uint8_t* out) {
  if (text == nullptr) return Raw(base::kInvalidParameter);
  size_t length = 0;
  while (length < 128 && text[length] != 0) ++length;
  base::Result<Ipv4> address = ParseIpv4(std::u16string_view(text, length));
  if (!address) return Raw(address);  // the output stays as it was
  if (out != nullptr) std::memcpy(out, address->bytes.data(), 4);
  return 0;
}

uefi::EfiStatus EFIAPI HttpInit(protocols::QuorHttpProtocol*, HttpContext** out, const uint8_t* station,
                                const uint8_t* mask) {
  if (out == nullptr || station == nullptr || mask == nullptr) return Raw(base::kInvalidParameter);
  HttpState* context = new (std::nothrow) HttpState{};
  if (context == nullptr) return Raw(base::kOutOfResources);
  context->station = FromBytes(station);
  context->subnet_mask = FromBytes(mask);
  delete g_http;
  g_http = context;
  *out = context;
  return 0;
}

uefi::EfiStatus EFIAPI HttpConnect(protocols::QuorHttpProtocol* self, uefi::Handle controller,
                                   const uefi::Ip4IpConfigData* routes, HttpContext* context) {
  if (controller == nullptr) return Raw(base::kAborted);
  if (self == nullptr || context == nullptr) return Raw(base::kInvalidParameter);
  HttpState& state = *StateOf(context);
  state.client.reset();
  const HttpSettings settings{state.station, state.subnet_mask, g_shared.remote, routes};
  base::Result<std::unique_ptr<HttpClient>> client = HttpClient::Connect(controller, self->AgentHandle, settings);
  if (!client) return Failed("connection to the update server", client);
  state.client = std::move(*client);
  return 0;
}

base::Result<base::Buffer> Fetch(HttpContext* context, const char* host, const char* path) {
  if (context == nullptr || host == nullptr || path == nullptr) return base::kInvalidParameter;
  HttpState& state = *StateOf(context);
  if (!state.client) return base::kNotStarted;
  return state.client->Get(std::string_view(host, strnlen(host, 256)),
                           std::string_view(path, strnlen(path, http::kMaxPath + 1)), g_progress);
}

void Widen(std::string_view text, std::array<char16_t, kMaxIndexPath + 1>& out) {
  size_t at = 0;
  for (char c : text.substr(0, kMaxIndexPath)) out[at++] = static_cast<unsigned char>(c);
  out[at] = 0;
}

void PublishEntry(const Release& release, size_t slot, PublishedIndex& published) {
  Widen(release.name(), published.names[slot]);
  Widen(release.folder(), published.folders[slot]);
  const uint16_t year = release.year >= 2000 ? static_cast<uint16_t>(release.year - 2000) : release.year;
  published.entries[slot] = {nullptr,     published.names[slot].data(),  release.version, year, release.month,
                             release.day, published.folders[slot].data()};
}

uefi::EfiStatus EFIAPI GetIdx(protocols::QuorHttpProtocol*, HttpContext* context, const char* host, const char* path) {
  base::Result<base::Buffer> text = Fetch(context, host, path);
  if (!text) return Failed("index", text);
  base::Result<UpdateIndex> index = ParseUpdateIndex(*text);
  if (!index) return Failed("index", index);
  std::unique_ptr<UpdateIndex> kept(new (std::nothrow) UpdateIndex(*index));
  std::unique_ptr<PublishedIndex> published(new (std::nothrow) PublishedIndex);
  if (!kept || !published) return Raw(base::kOutOfResources);
  PublishEntry(kept->newest(), 0, *published);
  for (size_t i = 1; i < kept->count; ++i) PublishEntry(kept->releases[i], i, *published);
  HttpState& state = *StateOf(context);
  state.index = std::move(kept);
  state.published = std::move(published);
  state.Index = state.published->entries.data();
  state.IndexCount = static_cast<uint8_t>(state.index->count);
  DebugLine()
      .Text("Update client: index of ")
      .Decimal(state.IndexCount)
      .Text(" releases, newest ")
      .Decimal(state.index->newest().version);
  return 0;
}

uefi::EfiStatus EFIAPI HttpDisconnect(protocols::QuorHttpProtocol*, HttpContext* context) {
  if (context == nullptr) return Raw(base::kInvalidParameter);
  HttpState& state = *StateOf(context);
  if (!state.client) return 0;
  const base::Result<void> closed = state.client->Disconnect();
  state.client.reset();
  return Raw(closed);
}

// ---- download ----

base::Result<void> Unzip(HttpState& context) {
  const zip::Entry entry = TRY(zip::ReadFirstEntry(context.download));
  const std::string_view name = TRY(zip::BaseFileName(entry));
  context.image = TRY(zip::Unpack(entry));
  size_t at = 0;
  for (char c : name) g_file_name[at++] = static_cast<unsigned char>(c);
  g_file_name[at] = 0;
  return {};
}

uefi::EfiStatus EFIAPI DownloadFile(protocols::QuorDownloadProtocol* self, const char* host, const char* path,
                                    uint8_t unzip, uint8_t copy_to_usb, void** image, uint64_t* image_size) {
  if (self == nullptr || path == nullptr || image == nullptr || image_size == nullptr) {
    return Raw(base::kInvalidParameter);
  }
  if (self->Context == nullptr) return Raw(base::kNotStarted);
  HttpState* context = StateOf(self->Context);
  base::Result<base::Buffer> body = Fetch(context, host, path);
  if (!body) return Failed("download", body);
  context->download = std::move(*body);
  context->image = base::Buffer();
  const base::Buffer* result = &context->download;
  if (unzip != 0) {
    const base::Result<void> unpacked = Unzip(*context);
    if (!unpacked) return Failed("archive", unpacked);
    result = &context->image;
  }
  if (copy_to_usb != 0) {
    const char16_t* name = g_file_name[0] == u'\\' ? g_file_name + 1 : g_file_name;
    (void)CopyToUsbDrives(std::u16string_view(name), *result);  // a copy is a courtesy: its failure is no failure
  }
  *image = const_cast<uint8_t*>(result->data());
  *image_size = result->size();
  DebugLine().Text("Update client: downloaded ").Decimal(context->download.size()).Text(" bytes");
  return 0;
}

uefi::EfiStatus EFIAPI GetProgress(protocols::QuorDownloadProtocol*, uint64_t* expected, uint64_t* received) {
  if (expected != nullptr) *expected = g_progress.expected;
  if (received != nullptr) *received = g_progress.received;
  return 0;
}

protocols::QuorCableProtocol g_cable = {nullptr, CableDeviceHandle, CableStart, CableStop};
protocols::QuorPppoeProtocol g_pppoe = {nullptr,        nullptr,      PppoeDeviceHandle, PppoeInit,
                                        PppoeDiscovery, PppoeSession, PppoeStop};
protocols::QuorDnsProtocol g_dns_protocol = {nullptr,    nullptr,     DnsDeviceHandle, DnsInit,
                                             DnsConnect, GetIpByName, GetIdxIpByName};
protocols::QuorHttpProtocol g_http_protocol = {nullptr,     nullptr, nullptr, HttpDeviceHandle, StrToIpv4,  HttpInit,
                                               HttpConnect, GetIdx,  nullptr, HttpDisconnect,   g_file_name};
protocols::QuorDownloadProtocol g_download = {nullptr, DownloadFile, GetProgress};

template <typename P>
base::Result<P*> OpenOn(uefi::Handle handle, uefi::Handle image) {
  void* interface = nullptr;
  TRY(base::Check(
      uefi::ToStatus(uefi::Boot().OpenProtocol(handle, &P::kGuid, &interface, image, handle, uefi::kOpenByDriver))));
  return static_cast<P*>(interface);
}

}  // namespace

SharedAddresses& Shared() { return g_shared; }

base::Result<uefi::Handle> InstallUpdateClient(uefi::Handle image, uefi::Handle handle) {
  void* present = nullptr;
  const bool installed =
      handle != nullptr && uefi::Boot().HandleProtocol(handle, &protocols::QuorDnsProtocol::kGuid, &present) == 0;
  if (!installed) {
    TRY(base::Check(uefi::ToStatus(uefi::Boot().InstallMultipleProtocolInterfaces(
        &handle, &protocols::QuorDnsProtocol::kGuid, &g_dns_protocol, &protocols::QuorHttpProtocol::kGuid,
        &g_http_protocol, &protocols::QuorPppoeProtocol::kGuid, &g_pppoe, &protocols::QuorCableProtocol::kGuid,
        &g_cable, &protocols::QuorDownloadProtocol::kGuid, &g_download, nullptr))));
  }
  g_cable.AgentHandle = image;
  g_pppoe.AgentHandle = image;
  g_dns_protocol.AgentHandle = image;
  g_http_protocol.AgentHandle = image;
  g_pppoe.ProtocolHandle = handle;
  g_dns_protocol.ProtocolHandle = handle;
  g_http_protocol.ProtocolHandle = handle;
  return handle;
}

base::Result<UpdateClient> OpenUpdateClient(uefi::Handle image, uefi::Handle handle) {
  UpdateClient client{};
  client.dns = TRY(OpenOn<protocols::QuorDnsProtocol>(handle, image));
  client.http = TRY(OpenOn<protocols::QuorHttpProtocol>(handle, image));
  client.pppoe = TRY(OpenOn<protocols::QuorPppoeProtocol>(handle, image));
  client.cable = TRY(OpenOn<protocols::QuorCableProtocol>(handle, image));
  client.download = TRY(OpenOn<protocols::QuorDownloadProtocol>(handle, image));
  return client;
}

const Release* NewestRelease(const protocols::HttpContext* context) {
  if (context == nullptr) return nullptr;
  const HttpState& state = *static_cast<const HttpState*>(context);
  if (!state.index) return nullptr;
  return &state.index->newest();
}

}  // namespace net
