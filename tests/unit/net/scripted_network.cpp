#include "tests/unit/net/scripted_network.h"

#include <cstring>

#include "uefi/firmware.h"

namespace net::testing {
namespace {

constexpr uefi::EfiStatus kOk = 0;

void Complete(uefi::EfiStatus* status, uefi::Event event, uefi::EfiStatus result) {
  *status = result;
  (void)uefi::Boot().SignalEvent(event);
}

}  // namespace

// ---- UDP4 ----

template <typename P, typename C>
struct Interface {
  P protocol;
  C* child;
};

struct ScriptedUdp::Child {
  Interface<uefi::Udp4, Child> iface{};
  ScriptedUdp* owner = nullptr;
  uefi::Handle handle = nullptr;
  bool configured = false;
  bool alive = true;
  std::deque<Bytes> inbox;
  uefi::Udp4CompletionToken* tx = nullptr;
  uefi::Udp4CompletionToken* rx = nullptr;
  uefi::Udp4ReceiveData rx_data{};
  Bytes rx_bytes;
  uefi::Event recycle = nullptr;
  bool lent = false;  // the receive data is with the client until it signals the recycle event
};

struct UdpCalls {
  static ScriptedUdp::Child& Of(uefi::Udp4* self) {
    return *reinterpret_cast<Interface<uefi::Udp4, ScriptedUdp::Child>*>(self)->child;
  }
  static ScriptedUdp& Owner(uefi::ServiceBinding* self) { return *reinterpret_cast<ScriptedUdp::Binding*>(self)->owner; }

  static uefi::EfiStatus EFIAPI CreateChild(uefi::ServiceBinding* self, uefi::Handle* handle) {
    ScriptedUdp& udp = Owner(self);
    auto child = std::make_unique<ScriptedUdp::Child>();
    child->owner = &udp;
    child->iface.protocol = {GetModeData, Configure, nullptr, Routes, Transmit, Receive, Cancel, Poll};
    child->iface.child = child.get();
    child->recycle = udp.firmware_.events().CreateOwned(uefi::kEvtNotifySignal, uefi::kTplCallback, Recycled,
                                                        child.get());
    uefi::Handle created = nullptr;
    const uefi::EfiStatus status =
        uefi::Boot().InstallProtocolInterface(&created, &uefi::Udp4::kGuid, uefi::InterfaceType::kNative,
                                              &child->iface.protocol);
    if (status != kOk) return status;
    child->handle = created;
    *handle = created;
    ++udp.children;
    udp.all_.push_back(std::move(child));
    return kOk;
  }
  static uefi::EfiStatus EFIAPI DestroyChild(uefi::ServiceBinding* self, uefi::Handle handle) {
    ScriptedUdp& udp = Owner(self);
    for (auto& child : udp.all_) {
      if (child->alive && child->handle == handle) {
        if (child->configured || child->rx != nullptr) udp.firmware_.Fault("UDP4 child destroyed while configured");
        (void)uefi::Boot().UninstallProtocolInterface(handle, &uefi::Udp4::kGuid, &child->iface.protocol);
        child->alive = false;
        --udp.children;
        return kOk;
      }
    }
    return base::kInvalidParameter.raw();
  }
  static void EFIAPI Recycled(uefi::Event, void* context) { static_cast<ScriptedUdp::Child*>(context)->lent = false; }

  static uefi::EfiStatus EFIAPI GetModeData(uefi::Udp4* self, uefi::Udp4ConfigData* config, void*,
                                            uefi::ManagedNetworkConfigData*, uefi::SimpleNetworkMode*) {
    if (!Of(self).configured) return base::kNotStarted.raw();
    if (config != nullptr) {
      *config = Of(self).owner->config;
      config->StationPort = 49152;
    }
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Configure(uefi::Udp4* self, const uefi::Udp4ConfigData* config) {
    ScriptedUdp::Child& child = Of(self);
    if (config == nullptr) {
      Cancel(self, nullptr);
      child.configured = false;
      return kOk;
    }
    child.owner->config = *config;
    child.configured = true;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Routes(uefi::Udp4* self, uint8_t, uefi::Ipv4Address*, uefi::Ipv4Address*,
                                       uefi::Ipv4Address*) {
    ++Of(self).owner->routes_added;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Transmit(uefi::Udp4* self, uefi::Udp4CompletionToken* token) {
    ScriptedUdp::Child& child = Of(self);
    if (!child.configured) return base::kNotStarted.raw();
    const uefi::Udp4TransmitData* data = token->Packet.TxData;
    Bytes datagram;
    for (uint32_t i = 0; i < data->FragmentCount; ++i) {
      const auto* bytes = static_cast<const uint8_t*>(data->FragmentTable[i].FragmentBuffer);
      datagram.insert(datagram.end(), bytes, bytes + data->FragmentTable[i].FragmentLength);
    }
    child.owner->sent.push_back(datagram);
    if (child.owner->reply) {
      std::optional<Bytes> answer = child.owner->reply(datagram);
      if (answer) child.inbox.push_back(*answer);
    }
    child.tx = token;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Receive(uefi::Udp4* self, uefi::Udp4CompletionToken* token) {
    ScriptedUdp::Child& child = Of(self);
    if (!child.configured) return base::kNotStarted.raw();
    if (child.rx != nullptr) return base::kAccessDenied.raw();
    child.rx = token;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Cancel(uefi::Udp4* self, uefi::Udp4CompletionToken* token) {
    ScriptedUdp::Child& child = Of(self);
    if (child.tx != nullptr && (token == nullptr || token == child.tx)) {
      Complete(&child.tx->Status, child.tx->Event, base::kAborted.raw());
      child.tx = nullptr;
    }
    if (child.rx != nullptr && (token == nullptr || token == child.rx)) {
      Complete(&child.rx->Status, child.rx->Event, base::kAborted.raw());
      child.rx = nullptr;
    }
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Poll(uefi::Udp4* self) {
    ScriptedUdp::Child& child = Of(self);
    if (child.tx != nullptr) {
      uefi::Udp4CompletionToken* token = std::exchange(child.tx, nullptr);
      Complete(&token->Status, token->Event, kOk);
    }
    if (child.rx != nullptr && !child.inbox.empty() && !child.lent) {
      child.rx_bytes = child.inbox.front();
      child.inbox.pop_front();
      child.rx_data = {};
      child.rx_data.RecycleSignal = child.recycle;
      child.rx_data.DataLength = static_cast<uint32_t>(child.rx_bytes.size());
      child.rx_data.FragmentCount = 1;
      child.rx_data.FragmentTable[0].FragmentLength = static_cast<uint32_t>(child.rx_bytes.size());
      child.rx_data.FragmentTable[0].FragmentBuffer = child.rx_bytes.data();
      child.lent = true;
      uefi::Udp4CompletionToken* token = std::exchange(child.rx, nullptr);
      token->Packet.RxData = &child.rx_data;
      Complete(&token->Status, token->Event, kOk);
    }
    return kOk;
  }
};

ScriptedUdp::ScriptedUdp(fake::Firmware& firmware, uefi::Handle controller)
    : firmware_(firmware), controller_(controller) {
  binding_.binding.CreateChild = UdpCalls::CreateChild;
  binding_.binding.DestroyChild = UdpCalls::DestroyChild;
  binding_.owner = this;
  controller_ = firmware_.handles().InstallOwned(controller_, uefi::Udp4ServiceBinding::kGuid, &binding_.binding);
}

ScriptedUdp::~ScriptedUdp() {
  for (auto& child : all_) {
    if (child->lent) firmware_.Fault("UDP4 receive data never recycled");
    if (child->alive) firmware_.Fault("UDP4 child never destroyed");
    (void)uefi::Boot().CloseEvent(child->recycle);
  }
}

// ---- TCP4 ----

struct ScriptedTcp::Child {
  Interface<uefi::Tcp4, Child> iface{};
  ScriptedTcp* owner = nullptr;
  uefi::Handle handle = nullptr;
  bool alive = true;
  bool configured = false;
  bool connected = false;
  bool fin = false;
  bool silent = false;
  int responses = 0;
  std::deque<Bytes> inbox;
  uefi::Tcp4ConnectionToken* connect = nullptr;
  uefi::Tcp4IoToken* tx = nullptr;
  uefi::Tcp4IoToken* rx = nullptr;
  uefi::Tcp4CloseToken* close = nullptr;
};

struct TcpCalls {
  static ScriptedTcp::Child& Of(uefi::Tcp4* self) {
    return *reinterpret_cast<Interface<uefi::Tcp4, ScriptedTcp::Child>*>(self)->child;
  }
  static ScriptedTcp& Owner(uefi::ServiceBinding* self) { return *reinterpret_cast<ScriptedTcp::Binding*>(self)->owner; }

  static uefi::EfiStatus EFIAPI CreateChild(uefi::ServiceBinding* self, uefi::Handle* handle) {
    ScriptedTcp& tcp = Owner(self);
    auto child = std::make_unique<ScriptedTcp::Child>();
    child->owner = &tcp;
    child->iface.protocol = {nullptr, Configure, Routes, Connect, nullptr, Transmit, Receive, Close, Cancel, Poll};
    child->iface.child = child.get();
    uefi::Handle created = nullptr;
    const uefi::EfiStatus status =
        uefi::Boot().InstallProtocolInterface(&created, &uefi::Tcp4::kGuid, uefi::InterfaceType::kNative,
                                              &child->iface.protocol);
    if (status != kOk) return status;
    child->handle = created;
    *handle = created;
    ++tcp.children;
    tcp.all_.push_back(std::move(child));
    return kOk;
  }
  static uefi::EfiStatus EFIAPI DestroyChild(uefi::ServiceBinding* self, uefi::Handle handle) {
    ScriptedTcp& tcp = Owner(self);
    for (auto& child : tcp.all_) {
      if (child->alive && child->handle == handle) {
        if (child->configured) tcp.firmware_.Fault("TCP4 child destroyed while configured");
        (void)uefi::Boot().UninstallProtocolInterface(handle, &uefi::Tcp4::kGuid, &child->iface.protocol);
        child->alive = false;
        --tcp.children;
        return kOk;
      }
    }
    return base::kInvalidParameter.raw();
  }
  static void CancelAll(ScriptedTcp::Child& child) {
    auto cancel = [](auto*& token) {
      if (token != nullptr) Complete(&token->CompletionToken.Status, token->CompletionToken.Event, base::kAborted.raw());
      token = nullptr;
    };
    cancel(child.connect);
    cancel(child.tx);
    cancel(child.rx);
    cancel(child.close);
  }
  static uefi::EfiStatus EFIAPI Configure(uefi::Tcp4* self, const uefi::Tcp4ConfigData* config) {
    ScriptedTcp::Child& child = Of(self);
    if (config == nullptr) {
      CancelAll(child);
      child.configured = false;
      child.connected = false;
      return kOk;
    }
    if (child.configured) return base::kAccessDenied.raw();
    child.configured = true;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Routes(uefi::Tcp4*, uint8_t, uefi::Ipv4Address*, uefi::Ipv4Address*,
                                       uefi::Ipv4Address*) {
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Connect(uefi::Tcp4* self, uefi::Tcp4ConnectionToken* token) {
    ScriptedTcp::Child& child = Of(self);
    if (!child.configured) return base::kNotStarted.raw();
    child.connect = token;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Transmit(uefi::Tcp4* self, uefi::Tcp4IoToken* token) {
    ScriptedTcp::Child& child = Of(self);
    if (!child.connected) return base::kNotStarted.raw();
    const uefi::Tcp4TransmitData* data = token->Packet.TxData;
    std::string request;
    for (uint32_t i = 0; i < data->FragmentCount; ++i) {
      request.append(static_cast<const char*>(data->FragmentTable[i].FragmentBuffer),
                     data->FragmentTable[i].FragmentLength);
    }
    ScriptedTcp& tcp = *child.owner;
    tcp.requests.push_back(request);
    const bool dropped = tcp.responses_per_connection != 0 && child.responses >= tcp.responses_per_connection;
    if (dropped) {
      child.fin = true;  // the server closed this connection while it was idle
    } else if (tcp.respond) {
      ScriptedTcp::Response response = tcp.respond(request);
      for (Bytes& segment : response.segments) child.inbox.push_back(std::move(segment));
      child.fin = response.close_after;
      child.silent = response.silent_after;
      ++child.responses;
    }
    child.tx = token;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Receive(uefi::Tcp4* self, uefi::Tcp4IoToken* token) {
    ScriptedTcp::Child& child = Of(self);
    if (!child.connected) return base::kNotStarted.raw();
    if (child.inbox.empty() && child.fin) return uefi::kConnectionFin.raw();
    child.rx = token;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Close(uefi::Tcp4* self, uefi::Tcp4CloseToken* token) {
    ScriptedTcp::Child& child = Of(self);
    child.close = token;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Cancel(uefi::Tcp4*, uefi::Tcp4CompletionToken*) { return base::kNotFound.raw(); }
  static uefi::EfiStatus EFIAPI Poll(uefi::Tcp4* self) {
    ScriptedTcp::Child& child = Of(self);
    ScriptedTcp& tcp = *child.owner;
    if (child.connect != nullptr) {
      uefi::Tcp4ConnectionToken* token = std::exchange(child.connect, nullptr);
      child.connected = !tcp.refuse;
      if (child.connected) ++tcp.connections;
      Complete(&token->CompletionToken.Status, token->CompletionToken.Event,
               tcp.refuse ? uefi::kConnectionRefused.raw() : kOk);
    }
    if (child.tx != nullptr) {
      uefi::Tcp4IoToken* token = std::exchange(child.tx, nullptr);
      Complete(&token->CompletionToken.Status, token->CompletionToken.Event, kOk);
    }
    if (child.rx != nullptr) {
      if (!child.inbox.empty()) {
        Bytes& segment = child.inbox.front();
        uefi::Tcp4ReceiveData* data = child.rx->Packet.RxData;
        const uint32_t room = data->FragmentTable[0].FragmentLength;
        const size_t taken = segment.size() < room ? segment.size() : room;
        std::memcpy(data->FragmentTable[0].FragmentBuffer, segment.data(), taken);
        data->FragmentTable[0].FragmentLength = static_cast<uint32_t>(taken);
        data->DataLength = static_cast<uint32_t>(taken);
        segment.erase(segment.begin(), segment.begin() + static_cast<ptrdiff_t>(taken));
        if (segment.empty()) child.inbox.pop_front();
        uefi::Tcp4IoToken* token = std::exchange(child.rx, nullptr);
        Complete(&token->CompletionToken.Status, token->CompletionToken.Event, kOk);
      } else if (child.fin && !child.silent) {
        uefi::Tcp4IoToken* token = std::exchange(child.rx, nullptr);
        Complete(&token->CompletionToken.Status, token->CompletionToken.Event, uefi::kConnectionFin.raw());
      }
    }
    if (child.close != nullptr) {
      uefi::Tcp4CloseToken* token = std::exchange(child.close, nullptr);
      child.connected = false;
      Complete(&token->CompletionToken.Status, token->CompletionToken.Event, kOk);
    }
    return kOk;
  }
};

ScriptedTcp::ScriptedTcp(fake::Firmware& firmware, uefi::Handle controller)
    : firmware_(firmware), controller_(controller) {
  binding_.binding.CreateChild = TcpCalls::CreateChild;
  binding_.binding.DestroyChild = TcpCalls::DestroyChild;
  binding_.owner = this;
  controller_ = firmware_.handles().InstallOwned(controller_, uefi::Tcp4ServiceBinding::kGuid, &binding_.binding);
}

ScriptedTcp::~ScriptedTcp() {
  for (auto& child : all_) {
    if (child->alive) firmware_.Fault("TCP4 child never destroyed");
  }
}

}  // namespace net::testing
