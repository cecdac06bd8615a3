#include "net/pppoe_link.h"

#include <cstring>
#include <new>

#include "net/poll_wait.h"
#include "uefi/firmware.h"

namespace net {
namespace {

constexpr size_t kMaxFrame = 1536;

// Holds the notifications off while a member reads what they write.
class CallbackLock {
 public:
  CallbackLock() : old_(uefi::Boot().RaiseTPL(uefi::kTplCallback)) {}
  ~CallbackLock() { uefi::Boot().RestoreTPL(old_); }

 private:
  uefi::Tpl old_;
};

size_t BoundedLength(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return length;
}

}  // namespace

uint32_t TimeRandom::Next32() {
  uefi::Time time{};
  (void)uefi::Runtime().GetTime(&time, nullptr);
  const uint32_t mixed = static_cast<uint32_t>(static_cast<uint8_t>(~time.Hour)) << 24 |
                         static_cast<uint32_t>(time.Day) << 16 | static_cast<uint32_t>(time.Minute) << 8 | time.Second;
  uint64_t counter = 0;
  (void)uefi::Boot().GetNextMonotonicCount(&counter);
  // Two calls within one second must still differ.
  return mixed ^ (static_cast<uint32_t>(time.Year) << 7) ^ time.Nanosecond ^
         static_cast<uint32_t>(counter * 2654435761u);
}

struct PppoeLink::Transmit {
  PppoeLink* link;
  Transmit* next;
  base::Buffer frame;
  uefi::ManagedNetworkTransmitData data;
  uefi::ManagedNetworkCompletionToken token;
};

base::Result<std::unique_ptr<PppoeLink>> PppoeLink::Create(uefi::Handle controller, uefi::Handle agent,
                                                           protocols::PppoeConfigData& config) {
  // The account leaves the caller's record at once, whatever happens next.
  const size_t name_length = BoundedLength(config.LoginName, sizeof config.LoginName);
  const size_t password_length = BoundedLength(config.LoginPassword, sizeof config.LoginPassword);
  base::Result<Credentials> credentials = Credentials::Create(std::string_view(config.LoginName, name_length),
                                                              std::string_view(config.LoginPassword, password_length));
  WipeBytes(config.LoginName, sizeof config.LoginName);
  WipeBytes(config.LoginPassword, sizeof config.LoginPassword);
  if (!credentials) return credentials.status();
  if (controller == nullptr) return base::kAborted;

  std::unique_ptr<PppoeLink> link(new (std::nothrow) PppoeLink());
  if (!link) return base::kOutOfResources;
  link->credentials_ = std::move(*credentials);
  link->mnp_ = TRY((NetworkChild<uefi::ManagedNetwork, uefi::ManagedNetworkServiceBinding>::Create(controller, agent)));

  // Every EtherType: discovery frames (a PADT above all) must still arrive once the session runs.
  uefi::ManagedNetworkConfigData mnp{};
  mnp.ProtocolTypeFilter = 0;
  mnp.EnableUnicastReceive = 1;
  mnp.EnableBroadcastReceive = 1;
  mnp.FlushQueuesOnReset = 1;
  TRY(base::Check(uefi::ToStatus(link->mnp_->Configure(link->mnp_.get(), &mnp))));
  link->configured_ = true;
  uefi::SimpleNetworkMode mode{};
  TRY(base::Check(uefi::ToStatus(link->mnp_->GetModeData(link->mnp_.get(), nullptr, &mode))));
  pppoe::Mac own;
  std::memcpy(own.data(), mode.CurrentAddress.Addr, own.size());

  link->client_.reset(new (std::nothrow) pppoe::Client(*link, link->random_, own));
  if (!link->client_) return base::kOutOfResources;
  TRY(base::Check(uefi::ToStatus(uefi::Boot().CreateEvent(uefi::kEvtTimer | uefi::kEvtNotifySignal, uefi::kTplCallback,
                                                          &OnTick, link.get(), &link->timer_))));
  TRY(base::Check(uefi::ToStatus(uefi::Boot().SetTimer(link->timer_, uefi::TimerDelay::kPeriodic, kLinkTick * 10000))));
  TRY(base::Check(uefi::ToStatus(uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &OnReceive,
                                                          link.get(), &link->receive_.Event))));
  return link;
}

PppoeLink::~PppoeLink() {
  Stop();
  if (receive_.Event != nullptr) (void)uefi::Boot().CloseEvent(receive_.Event);
}

void EFIAPI PppoeLink::OnTick(uefi::Event, void* context) {
  PppoeLink& link = *static_cast<PppoeLink*>(context);
  link.now_ = link.now_ + kLinkTick;
  link.client_->Advance(link.now_);
}

void EFIAPI PppoeLink::OnReceive(uefi::Event, void* context) {
  PppoeLink& link = *static_cast<PppoeLink*>(context);
  link.receiving_ = false;
  uefi::ManagedNetworkReceiveData* data = link.receive_.Packet.RxData;
  if (uefi::ToStatus(link.receive_.Status).IsError() || data == nullptr) return;  // cancelled, or the device failed
  uint8_t frame[kMaxFrame];
  const size_t length = data->PacketLength < kMaxFrame ? data->PacketLength : kMaxFrame;
  if (data->MediaHeader != nullptr) std::memcpy(frame, data->MediaHeader, length);
  (void)uefi::Boot().SignalEvent(data->RecycleEvent);
  link.receive_.Packet.RxData = nullptr;
  if (data->MediaHeader != nullptr) link.client_->Receive(base::Bytes(frame, length), link.now_);
  (void)link.PostReceive();
}

base::Result<void> PppoeLink::PostReceive() {
  if (receiving_ || !configured_) return {};
  receive_.Status = base::kNotReady.raw();
  receive_.Packet.RxData = nullptr;
  TRY(base::Check(uefi::ToStatus(mnp_->Receive(mnp_.get(), &receive_))));
  receiving_ = true;
  return {};
}

base::Result<void> PppoeLink::SendFrame(base::Buffer frame) {
  constexpr uint16_t kEthernetHeader = 14;
  const size_t size = frame.size();
  if (!configured_) return base::kNotStarted;
  if (size < kEthernetHeader) return base::kInvalidParameter;
  Transmit* transmit = new (std::nothrow) Transmit{this, nullptr, std::move(frame), {}, {}};
  if (transmit == nullptr) return base::kOutOfResources;
  transmit->data.HeaderLength = kEthernetHeader;
  transmit->data.DataLength = static_cast<uint32_t>(size - kEthernetHeader);
  transmit->data.FragmentCount = 1;
  transmit->data.FragmentTable[0].FragmentLength = static_cast<uint32_t>(size);
  transmit->data.FragmentTable[0].FragmentBuffer = transmit->frame.data();
  transmit->token.Status = base::kNotReady.raw();
  transmit->token.Packet.TxData = &transmit->data;
  if (uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &OnSent, transmit, &transmit->token.Event) !=
      0) {
    delete transmit;
    return base::kOutOfResources;
  }
  const base::Status sent = uefi::ToStatus(mnp_->Transmit(mnp_.get(), &transmit->token));
  if (sent.IsError()) {
    (void)uefi::Boot().CloseEvent(transmit->token.Event);
    delete transmit;
    return sent;
  }
  transmit->next = transmits_;
  transmits_ = transmit;
  return {};
}

void EFIAPI PppoeLink::OnSent(uefi::Event event, void* context) {
  Transmit* transmit = static_cast<Transmit*>(context);
  PppoeLink& link = *transmit->link;
  for (Transmit** at = &link.transmits_; *at != nullptr; at = &(*at)->next) {
    if (*at == transmit) {
      *at = transmit->next;
      break;
    }
  }
  (void)uefi::Boot().CloseEvent(event);
  delete transmit;
}

template <typename Done>
base::Result<void> PppoeLink::Wait(Millis timeout, Done done) {
  return PollUntil(
      timeout, [&] { (void)mnp_->Poll(mnp_.get()); },
      [&] {
        CallbackLock lock;
        return done();
      });
}

base::Result<void> PppoeLink::Discover() {
  {
    CallbackLock lock;
    client_->StartDiscovery(std::move(credentials_), now_);
  }
  TRY(PostReceive());
  TRY(Wait(kDiscoveryWait,
           [&] { return client_->in_session() || client_->failure() != LinkFailure::kNone || !receiving_; }));
  CallbackLock lock;
  if (!client_->in_session()) return base::kUnsupported;
  return {};
}

base::Result<void> PppoeLink::BringUp(Ipv4& own, Ipv4& dns) {
  {
    CallbackLock lock;
    if (!client_->in_session()) return base::kNotReady;
  }
  const base::Result<void> waited =
      Wait(kSessionWait, [&] { return client_->up() || client_->failure() != LinkFailure::kNone || !receiving_; });
  CallbackLock lock;
  if (client_->up()) {
    own = client_->own();
    dns = client_->dns();
    return {};
  }
  const LinkFailure failure = client_->failure();
  if (failure == LinkFailure::kPap || failure == LinkFailure::kChap) return base::kInvalidParameter;
  if (!waited) return waited.status();
  return base::kUnsupported;
}

protocols::QuorPppoeData PppoeLink::SessionRecord() const {
  CallbackLock lock;
  return client_->SessionRecord();
}

void PppoeLink::Stop() {
  DeactivateSessionRecord();
  if (client_) {
    CallbackLock lock;
    client_->Stop(now_);
  }
  // Let the Terminate-Request and the PADT leave before MNP is reset.
  if (configured_) (void)Wait(500, [&] { return transmits_ == nullptr; });
  if (timer_ != nullptr) {
    (void)uefi::Boot().CloseEvent(timer_);
    timer_ = nullptr;
  }
  if (configured_) {
    // Resetting MNP cancels the receive and every transmit; their notifications free what they hold.
    (void)mnp_->Configure(mnp_.get(), nullptr);
    configured_ = false;
  }
  while (Transmit* left = transmits_) {
    transmits_ = left->next;
    (void)uefi::Boot().CloseEvent(left->token.Event);
    delete left;
  }
  receiving_ = false;
  credentials_.Wipe();
  mnp_.Release();
}

base::Result<void> PublishSessionRecord(uefi::Handle image, const protocols::QuorPppoeData& record) {
  base::Result<protocols::QuorPppoeData*> found = uefi::LocateProtocol<protocols::QuorPppoeData>();
  if (found) {
    **found = record;
    return {};
  }
  // Installed once, on the image handle, and never taken away: the board's filter keeps reading it.
  void* memory = uefi::PoolAllocateZero(sizeof(protocols::QuorPppoeData));
  if (memory == nullptr) return base::kOutOfResources;
  *static_cast<protocols::QuorPppoeData*>(memory) = record;
  uefi::Handle handle = image;
  const base::Status installed = uefi::ToStatus(uefi::Boot().InstallProtocolInterface(
      &handle, &protocols::QuorPppoeData::kGuid, uefi::InterfaceType::kNative, memory));
  if (installed.IsError()) {
    uefi::PoolFree(memory);
    return installed;
  }
  return {};
}

void DeactivateSessionRecord() {
  base::Result<protocols::QuorPppoeData*> found = uefi::LocateProtocol<protocols::QuorPppoeData>();
  if (found) (*found)->active = 0;
}

}  // namespace net
