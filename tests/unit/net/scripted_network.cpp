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
  static ScriptedUdp& Owner(uefi::ServiceBinding* self) {
    return *reinterpret_cast<ScriptedUdp::Binding*>(self)->owner;
  }

  static uefi::EfiStatus EFIAPI CreateChild(uefi::ServiceBinding* self, uefi::Handle* handle) {
    ScriptedUdp& udp = Owner(self);
    auto child = std::make_unique<ScriptedUdp::Child>();
    child->owner = &udp;
    child->iface.protocol = {GetModeData, Configure, nullptr, Routes, Transmit, Receive, Cancel, Poll};
    child->iface.child = child.get();
    child->recycle =
        udp.firmware_.events().CreateOwned(uefi::kEvtNotifySignal, uefi::kTplCallback, Recycled, child.get());
    uefi::Handle created = nullptr;
    const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(
        &created, &uefi::Udp4::kGuid, uefi::InterfaceType::kNative, &child->iface.protocol);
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
  static ScriptedTcp& Owner(uefi::ServiceBinding* self) {
    return *reinterpret_cast<ScriptedTcp::Binding*>(self)->owner;
  }

  static uefi::EfiStatus EFIAPI CreateChild(uefi::ServiceBinding* self, uefi::Handle* handle) {
    ScriptedTcp& tcp = Owner(self);
    auto child = std::make_unique<ScriptedTcp::Child>();
    child->owner = &tcp;
    child->iface.protocol = {nullptr, Configure, Routes, Connect, nullptr, Transmit, Receive, Close, Cancel, Poll};
    child->iface.child = child.get();
    uefi::Handle created = nullptr;
    const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(
        &created, &uefi::Tcp4::kGuid, uefi::InterfaceType::kNative, &child->iface.protocol);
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
      if (token != nullptr)
        Complete(&token->CompletionToken.Status, token->CompletionToken.Event, base::kAborted.raw());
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

// ---- DHCP4 ----

struct ScriptedDhcp::Child {
  Interface<uefi::Dhcp4, Child> iface{};
  ScriptedDhcp* owner = nullptr;
  uefi::Handle handle = nullptr;
  bool alive = true;
  bool configured = false;
  uefi::Dhcp4State state = uefi::Dhcp4State::kStopped;
  uefi::Dhcp4ConfigData config{};
  uefi::Event completion = nullptr;
};

struct DhcpCalls {
  static ScriptedDhcp::Child& Of(uefi::Dhcp4* self) {
    return *reinterpret_cast<Interface<uefi::Dhcp4, ScriptedDhcp::Child>*>(self)->child;
  }
  static ScriptedDhcp& Owner(uefi::ServiceBinding* self) {
    return *reinterpret_cast<ScriptedDhcp::Binding*>(self)->owner;
  }

  static uefi::EfiStatus EFIAPI CreateChild(uefi::ServiceBinding* self, uefi::Handle* handle) {
    ScriptedDhcp& dhcp = Owner(self);
    auto child = std::make_unique<ScriptedDhcp::Child>();
    child->owner = &dhcp;
    child->iface.protocol = {GetModeData, Configure, Start, nullptr, nullptr, Stop, nullptr, nullptr, nullptr};
    child->iface.child = child.get();
    if (dhcp.behaviour == ScriptedDhcp::Behaviour::kBoundAlready) child->state = uefi::Dhcp4State::kBound;
    uefi::Handle created = nullptr;
    const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(
        &created, &uefi::Dhcp4::kGuid, uefi::InterfaceType::kNative, &child->iface.protocol);
    if (status != kOk) return status;
    child->handle = created;
    *handle = created;
    ++dhcp.children;
    dhcp.all_.push_back(std::move(child));
    return kOk;
  }
  static uefi::EfiStatus EFIAPI DestroyChild(uefi::ServiceBinding* self, uefi::Handle handle) {
    ScriptedDhcp& dhcp = Owner(self);
    for (auto& child : dhcp.all_) {
      if (child->alive && child->handle == handle) {
        (void)uefi::Boot().UninstallProtocolInterface(handle, &uefi::Dhcp4::kGuid, &child->iface.protocol);
        child->alive = false;
        --dhcp.children;
        return kOk;
      }
    }
    return base::kInvalidParameter.raw();
  }
  static uefi::EfiStatus EFIAPI GetModeData(uefi::Dhcp4* self, uefi::Dhcp4ModeData* mode) {
    ScriptedDhcp::Child& child = Of(self);
    *mode = {};
    mode->State = child.state;
    mode->ConfigData = child.config;
    if (child.state == uefi::Dhcp4State::kBound) {
      mode->ClientAddress = {{10, 0, 2, 15}};
      mode->SubnetMask = {{255, 255, 255, 0}};
      mode->RouterAddress = {{10, 0, 2, 2}};
    }
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Configure(uefi::Dhcp4* self, const uefi::Dhcp4ConfigData* config) {
    ScriptedDhcp::Child& child = Of(self);
    if (config == nullptr) {
      child.configured = false;
      return kOk;
    }
    child.config = *config;
    child.configured = true;
    child.state = uefi::Dhcp4State::kInit;
    for (uint32_t i = 0; i < config->OptionCount; ++i) {
      const uefi::Dhcp4PacketOption* option = config->OptionList[i];
      if (option->OpCode == 55) {
        for (uint8_t j = 0; j < option->Length; ++j) child.owner->asked_for_router |= option->Data[j] == 3;
      }
    }
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Start(uefi::Dhcp4* self, uefi::Event completion) {
    ScriptedDhcp::Child& child = Of(self);
    if (!child.configured) return base::kNotStarted.raw();
    ++child.owner->starts;
    child.completion = completion;
    ScriptedDhcp::Child* target = &child;
    const ScriptedDhcp::Behaviour behaviour = child.owner->behaviour;
    if (behaviour == ScriptedDhcp::Behaviour::kSilent) return kOk;
    uefi::Handle handle = child.handle;
    ScriptedDhcp* owner = child.owner;
    child.owner->firmware_.clock().After(std::chrono::seconds(4), [owner, target, handle, behaviour] {
      for (auto& c : owner->all_) {
        if (c.get() == target && c->alive && c->handle == handle && c->completion != nullptr) {
          if (behaviour == ScriptedDhcp::Behaviour::kLease) c->state = uefi::Dhcp4State::kBound;
          (void)uefi::Boot().SignalEvent(std::exchange(c->completion, nullptr));
        }
      }
    });
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Stop(uefi::Dhcp4* self) {
    Of(self).completion = nullptr;
    return kOk;
  }
};

ScriptedDhcp::ScriptedDhcp(fake::Firmware& firmware, uefi::Handle controller)
    : firmware_(firmware), controller_(controller) {
  binding_.binding.CreateChild = DhcpCalls::CreateChild;
  binding_.binding.DestroyChild = DhcpCalls::DestroyChild;
  binding_.owner = this;
  controller_ = firmware_.handles().InstallOwned(controller_, uefi::Dhcp4ServiceBinding::kGuid, &binding_.binding);
}

ScriptedDhcp::~ScriptedDhcp() {
  for (auto& child : all_) {
    if (child->alive) firmware_.Fault("DHCP4 child never destroyed");
  }
}

// ---- MNP ----

struct ScriptedMnp::Child {
  Interface<uefi::ManagedNetwork, Child> iface{};
  ScriptedMnp* owner = nullptr;
  uefi::Handle handle = nullptr;
  bool alive = true;
  bool configured = false;
  std::deque<Bytes> inbox;
  std::deque<uefi::ManagedNetworkCompletionToken*> tx;
  uefi::ManagedNetworkCompletionToken* rx = nullptr;
  uefi::ManagedNetworkReceiveData rx_data{};
  Bytes rx_bytes;
  uefi::Event recycle = nullptr;
  bool lent = false;
};

struct MnpCalls {
  static ScriptedMnp::Child& Of(uefi::ManagedNetwork* self) {
    return *reinterpret_cast<Interface<uefi::ManagedNetwork, ScriptedMnp::Child>*>(self)->child;
  }
  static ScriptedMnp& Owner(uefi::ServiceBinding* self) {
    return *reinterpret_cast<ScriptedMnp::Binding*>(self)->owner;
  }

  static uefi::EfiStatus EFIAPI CreateChild(uefi::ServiceBinding* self, uefi::Handle* handle) {
    ScriptedMnp& mnp = Owner(self);
    auto child = std::make_unique<ScriptedMnp::Child>();
    child->owner = &mnp;
    child->iface.protocol = {GetModeData, Configure, nullptr, nullptr, Transmit, Receive, Cancel, Poll};
    child->iface.child = child.get();
    child->recycle =
        mnp.firmware_.events().CreateOwned(uefi::kEvtNotifySignal, uefi::kTplCallback, Recycled, child.get());
    uefi::Handle created = nullptr;
    const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(
        &created, &uefi::ManagedNetwork::kGuid, uefi::InterfaceType::kNative, &child->iface.protocol);
    if (status != kOk) return status;
    child->handle = created;
    *handle = created;
    ++mnp.children;
    mnp.all_.push_back(std::move(child));
    return kOk;
  }
  static uefi::EfiStatus EFIAPI DestroyChild(uefi::ServiceBinding* self, uefi::Handle handle) {
    ScriptedMnp& mnp = Owner(self);
    for (auto& child : mnp.all_) {
      if (child->alive && child->handle == handle) {
        if (child->configured) mnp.firmware_.Fault("MNP child destroyed while configured");
        (void)uefi::Boot().UninstallProtocolInterface(handle, &uefi::ManagedNetwork::kGuid, &child->iface.protocol);
        child->alive = false;
        --mnp.children;
        return kOk;
      }
    }
    return base::kInvalidParameter.raw();
  }
  static void EFIAPI Recycled(uefi::Event, void* context) { static_cast<ScriptedMnp::Child*>(context)->lent = false; }
  static uefi::EfiStatus EFIAPI GetModeData(uefi::ManagedNetwork* self, uefi::ManagedNetworkConfigData*,
                                            uefi::SimpleNetworkMode* mode) {
    if (mode != nullptr) {
      *mode = {};
      mode->HwAddressSize = 6;
      mode->MediaHeaderSize = 14;
      const uint8_t own[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
      std::memcpy(mode->CurrentAddress.Addr, own, 6);
    }
    return Of(self).configured ? kOk : base::kNotStarted.raw();
  }
  static void CancelAll(ScriptedMnp::Child& child) {
    while (!child.tx.empty()) {
      uefi::ManagedNetworkCompletionToken* token = child.tx.front();
      child.tx.pop_front();
      Complete(&token->Status, token->Event, base::kAborted.raw());
    }
    if (child.rx != nullptr) {
      uefi::ManagedNetworkCompletionToken* rx = std::exchange(child.rx, nullptr);
      Complete(&rx->Status, rx->Event, base::kAborted.raw());
    }
  }
  static uefi::EfiStatus EFIAPI Configure(uefi::ManagedNetwork* self, const uefi::ManagedNetworkConfigData* config) {
    ScriptedMnp::Child& child = Of(self);
    CancelAll(child);
    child.configured = config != nullptr;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Transmit(uefi::ManagedNetwork* self, uefi::ManagedNetworkCompletionToken* token) {
    ScriptedMnp::Child& child = Of(self);
    if (!child.configured) return base::kNotStarted.raw();
    const uefi::ManagedNetworkTransmitData* data = token->Packet.TxData;
    Bytes frame;
    for (uint16_t i = 0; i < data->FragmentCount; ++i) {
      const auto* bytes = static_cast<const uint8_t*>(data->FragmentTable[i].FragmentBuffer);
      frame.insert(frame.end(), bytes, bytes + data->FragmentTable[i].FragmentLength);
    }
    if (data->HeaderLength + data->DataLength != frame.size()) child.owner->firmware_.Fault("MNP lengths disagree");
    child.owner->sent.push_back(frame);
    if (child.owner->peer) {
      for (Bytes& reply : child.owner->peer(frame)) child.inbox.push_back(std::move(reply));
    }
    child.tx.push_back(token);
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Receive(uefi::ManagedNetwork* self, uefi::ManagedNetworkCompletionToken* token) {
    ScriptedMnp::Child& child = Of(self);
    if (!child.configured) return base::kNotStarted.raw();
    if (child.rx != nullptr) return base::kAccessDenied.raw();
    child.rx = token;
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Cancel(uefi::ManagedNetwork* self, uefi::ManagedNetworkCompletionToken* token) {
    ScriptedMnp::Child& child = Of(self);
    if (child.rx != nullptr && (token == nullptr || token == child.rx)) {
      uefi::ManagedNetworkCompletionToken* rx = std::exchange(child.rx, nullptr);
      Complete(&rx->Status, rx->Event, base::kAborted.raw());
    }
    return kOk;
  }
  static uefi::EfiStatus EFIAPI Poll(uefi::ManagedNetwork* self) {
    ScriptedMnp::Child& child = Of(self);
    while (!child.tx.empty()) {
      uefi::ManagedNetworkCompletionToken* token = child.tx.front();
      child.tx.pop_front();
      Complete(&token->Status, token->Event, kOk);
    }
    if (child.rx != nullptr && !child.inbox.empty() && !child.lent) {
      child.rx_bytes = child.inbox.front();
      child.inbox.pop_front();
      child.rx_data = {};
      child.rx_data.RecycleEvent = child.recycle;
      child.rx_data.PacketLength = static_cast<uint32_t>(child.rx_bytes.size());
      child.rx_data.HeaderLength = 14;
      child.rx_data.DataLength = static_cast<uint32_t>(child.rx_bytes.size() - 14);
      child.rx_data.MediaHeader = child.rx_bytes.data();
      child.rx_data.PacketData = child.rx_bytes.data() + 14;
      child.lent = true;
      uefi::ManagedNetworkCompletionToken* token = std::exchange(child.rx, nullptr);
      token->Packet.RxData = &child.rx_data;
      Complete(&token->Status, token->Event, kOk);
    }
    return kOk;
  }
};

ScriptedMnp::ScriptedMnp(fake::Firmware& firmware, uefi::Handle controller)
    : firmware_(firmware), controller_(controller) {
  binding_.binding.CreateChild = MnpCalls::CreateChild;
  binding_.binding.DestroyChild = MnpCalls::DestroyChild;
  binding_.owner = this;
  controller_ =
      firmware_.handles().InstallOwned(controller_, uefi::ManagedNetworkServiceBinding::kGuid, &binding_.binding);
}

ScriptedMnp::~ScriptedMnp() {
  for (auto& child : all_) {
    if (child->alive) firmware_.Fault("MNP child never destroyed");
    if (child->lent) firmware_.Fault("MNP receive data never recycled");
    (void)uefi::Boot().CloseEvent(child->recycle);
  }
}

}  // namespace net::testing
