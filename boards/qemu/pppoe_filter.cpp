#include "boards/qemu/pppoe_filter.h"

#include <array>
#include <cstring>

#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"
#include "uefi/simple_network.h"
#include "uefi/system_table.h"

namespace board {
namespace pppoe_frames {
namespace {

constexpr size_t kEthernetHeader = 14;
constexpr size_t kSessionHeader = 8;  // the PPPoE header and the PPP protocol field
constexpr size_t kArpFrame = kEthernetHeader + 28;
constexpr uint16_t kIpv4 = 0x0800;
constexpr uint16_t kArp = 0x0806;
constexpr uint16_t kSession = 0x8864;
constexpr uint16_t kPppIpv4 = 0x0021;
constexpr uint8_t kTcp = 6;
constexpr uint8_t kSyn = 0x02;
constexpr uint8_t kOptionEnd = 0;
constexpr uint8_t kOptionNop = 1;
constexpr uint8_t kOptionSegmentSize = 2;

uint16_t Be16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
void PutBe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

// The record keeps the EtherType and the PPP protocol as little-endian numbers and the session id in wire order.
uint16_t SessionId(const protocols::QuorPppoeData& session) { return Be16(session.session_id); }

void PutEthernet(uint8_t* at, const uint8_t* destination, const uint8_t* source, uint16_t type) {
  std::memcpy(at, destination, 6);
  std::memcpy(at + 6, source, 6);
  PutBe16(at + 12, type);
}

}  // namespace

size_t Wrap(const protocols::QuorPppoeData& session, base::Bytes frame, base::MutableBytes out) {
  if (frame.size() <= kEthernetHeader || Be16(frame.data() + 12) != kIpv4) return 0;
  const size_t ip = frame.size() - kEthernetHeader;
  if (ip > kPppoeMaxIp || out.size() < kEthernetHeader + kSessionHeader + ip) return 0;
  uint8_t* w = out.data();
  PutEthernet(w, session.server_mac, session.client_mac, kSession);
  w[14] = session.version_type;
  w[15] = 0;
  std::memcpy(w + 16, session.session_id, 2);
  PutBe16(w + 18, static_cast<uint16_t>(ip + 2));
  PutBe16(w + 20, kPppIpv4);
  std::memcpy(w + 22, frame.data() + kEthernetHeader, ip);
  ClampSegmentSize(base::MutableBytes(w + 22, ip));
  return kEthernetHeader + kSessionHeader + ip;
}

size_t Unwrap(const protocols::QuorPppoeData& session, base::Bytes frame, base::MutableBytes out) {
  if (frame.size() < kEthernetHeader + kSessionHeader) return 0;
  const uint8_t* f = frame.data();
  if (Be16(f + 12) != kSession || f[14] != 0x11 || f[15] != 0 || Be16(f + 16) != SessionId(session)) return 0;
  if (std::memcmp(f + 6, session.server_mac, 6) != 0 || Be16(f + 20) != kPppIpv4) return 0;
  const size_t length = Be16(f + 18);  // the PPP protocol field and the packet; any padding after it is dropped
  if (length < 2 || kEthernetHeader + 6 + length > frame.size()) return 0;
  const size_t ip = length - 2;
  if (ip > kPppoeMaxIp || out.size() < kEthernetHeader + ip) return 0;
  // The packet moves towards the front; out may be the frame itself.
  std::memmove(out.data() + kEthernetHeader, f + kEthernetHeader + kSessionHeader, ip);
  PutEthernet(out.data(), session.client_mac, session.server_mac, kIpv4);
  ClampSegmentSize(base::MutableBytes(out.data() + kEthernetHeader, ip));
  return kEthernetHeader + ip;
}

size_t AnswerArp(const protocols::QuorPppoeData& session, base::Bytes frame, base::MutableBytes out) {
  if (frame.size() < kArpFrame || out.size() < kArpFrame) return 0;
  const uint8_t* f = frame.data();
  const uint8_t* arp = f + kEthernetHeader;
  // Ethernet and IPv4, a request.
  if (Be16(f + 12) != kArp || Be16(arp) != 1 || Be16(arp + 2) != kIpv4 || arp[4] != 6 || arp[5] != 4) return 0;
  if (Be16(arp + 6) != 1) return 0;
  std::array<uint8_t, 4> asker{};
  std::array<uint8_t, 4> asked{};
  std::memcpy(asker.data(), arp + 14, 4);
  std::memcpy(asked.data(), arp + 24, 4);
  uint8_t* w = out.data();
  PutEthernet(w, session.client_mac, session.server_mac, kArp);
  uint8_t* reply = w + kEthernetHeader;
  PutBe16(reply, 1);
  PutBe16(reply + 2, kIpv4);
  reply[4] = 6;
  reply[5] = 4;
  PutBe16(reply + 6, 2);
  std::memcpy(reply + 8, session.server_mac, 6);
  std::memcpy(reply + 14, asked.data(), 4);
  std::memcpy(reply + 18, session.client_mac, 6);
  std::memcpy(reply + 24, asker.data(), 4);
  return kArpFrame;
}

void ClampSegmentSize(base::MutableBytes ip_packet) {
  if (ip_packet.size() < 20 || ip_packet[0] >> 4 != 4 || ip_packet[9] != kTcp) return;
  if ((Be16(ip_packet.data() + 6) & 0x1FFF) != 0) return;  // a later fragment holds no TCP header
  const size_t header = size_t{ip_packet[0] & 0x0Fu} * 4;
  if (header < 20 || ip_packet.size() < header + 20) return;
  uint8_t* tcp = ip_packet.data() + header;
  if ((tcp[13] & kSyn) == 0) return;
  const size_t tcp_header = static_cast<size_t>(tcp[12] >> 4) * 4;
  if (tcp_header < 20 || ip_packet.size() < header + tcp_header) return;
  for (size_t at = 20; at < tcp_header;) {
    const uint8_t kind = tcp[at];
    if (kind == kOptionEnd) return;
    if (kind == kOptionNop) {
      ++at;
      continue;
    }
    if (at + 1 >= tcp_header || tcp[at + 1] < 2 || at + tcp[at + 1] > tcp_header) return;
    if (kind == kOptionSegmentSize && tcp[at + 1] == 4) {
      const uint16_t old_value = Be16(tcp + at + 2);
      if (old_value <= kPppoeMaxSegment) return;
      PutBe16(tcp + at + 2, kPppoeMaxSegment);
      // The one's-complement checksum follows the changed word without a full recount.
      uint32_t sum = static_cast<uint16_t>(~Be16(tcp + 16)) + static_cast<uint32_t>(static_cast<uint16_t>(~old_value)) +
                     kPppoeMaxSegment;
      while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
      PutBe16(tcp + 16, static_cast<uint16_t>(~sum));
      return;
    }
    at += tcp[at + 1];
  }
}

}  // namespace pppoe_frames

namespace {

constexpr size_t kMostControllers = 4;
constexpr size_t kFrameBytes = 1536;
constexpr size_t kWrapSlots = 16;
constexpr size_t kAnswerSlots = 4;

struct WrapSlot {
  std::array<uint8_t, kFrameBytes> frame{};
  void* callers = nullptr;  // the caller's buffer, handed back when the controller is done with ours
  bool busy = false;
};

struct Filter {
  uefi::SimpleNetwork* network = nullptr;
  decltype(uefi::SimpleNetwork::Transmit) platform_transmit = nullptr;
  decltype(uefi::SimpleNetwork::Receive) platform_receive = nullptr;
  decltype(uefi::SimpleNetwork::GetStatus) platform_status = nullptr;
  std::array<WrapSlot, kWrapSlots> wraps{};
  // ARP answers waiting for Receive, and the requests they answer, done without going out.
  std::array<std::array<uint8_t, kFrameBytes>, kAnswerSlots> answers{};
  std::array<size_t, kAnswerSlots> answer_sizes{};
  std::array<void*, kAnswerSlots> done{};
  size_t answer_count = 0;
  size_t done_count = 0;
  uint64_t wrapped = 0;
  uint64_t unwrapped = 0;
  uint64_t answered = 0;
};

Filter filters[kMostControllers];

Filter* FilterOf(const uefi::SimpleNetwork* network) {
  for (Filter& filter : filters) {
    if (filter.network != nullptr && filter.network == network) return &filter;
  }
  return nullptr;
}

// The record is read afresh for every frame: the client publishes it and clears its active byte.
const protocols::QuorPppoeData* ActiveSession() {
  void* record = nullptr;
  if (uefi::Boot().LocateProtocol(&protocols::QuorPppoeData::kGuid, nullptr, &record) != 0 || record == nullptr) {
    return nullptr;
  }
  const auto* session = static_cast<const protocols::QuorPppoeData*>(record);
  return session->active == 1 ? session : nullptr;
}

// The filter's bookkeeping runs at the level that the controller's own functions raise to.
class CallbackLevel {
 public:
  CallbackLevel() {
    const uefi::Tpl current = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
    uefi::Boot().RestoreTPL(current);
    if (current < uefi::kTplCallback) {
      old_ = uefi::Boot().RaiseTPL(uefi::kTplCallback);
      raised_ = true;
    }
  }
  ~CallbackLevel() {
    if (raised_) uefi::Boot().RestoreTPL(old_);
  }
  CallbackLevel(const CallbackLevel&) = delete;
  CallbackLevel& operator=(const CallbackLevel&) = delete;

 private:
  uefi::Tpl old_ = 0;
  bool raised_ = false;
};

uefi::EfiStatus EFIAPI Transmit(uefi::SimpleNetwork* self, uint64_t header_size, uint64_t buffer_size, void* buffer,
                                uefi::MacAddress* source, uefi::MacAddress* destination, uint16_t* protocol) {
  CallbackLevel level;
  Filter* filter = FilterOf(self);
  if (filter == nullptr) return base::kDeviceError.raw();
  const protocols::QuorPppoeData* session = ActiveSession();
  if (session == nullptr || buffer == nullptr || buffer_size > kFrameBytes || buffer_size < 14) {
    return filter->platform_transmit(self, header_size, buffer_size, buffer, source, destination, protocol);
  }
  // The whole frame as it would go out: with header_size set, the controller would have written the header.
  std::array<uint8_t, kFrameBytes> frame{};
  std::memcpy(frame.data(), buffer, buffer_size);
  if (header_size != 0) {
    if (header_size != 14 || destination == nullptr || protocol == nullptr) {
      return filter->platform_transmit(self, header_size, buffer_size, buffer, source, destination, protocol);
    }
    std::memcpy(frame.data(), destination->Addr, 6);
    std::memcpy(frame.data() + 6, source != nullptr ? source->Addr : session->client_mac, 6);
    frame[12] = static_cast<uint8_t>(*protocol >> 8);
    frame[13] = static_cast<uint8_t>(*protocol);
  }
  const base::Bytes whole(frame.data(), buffer_size);
  if (filter->answer_count < kAnswerSlots && filter->done_count < kAnswerSlots) {
    const size_t answer =
        pppoe_frames::AnswerArp(*session, whole, base::MutableBytes(filter->answers[filter->answer_count]));
    if (answer != 0) {
      filter->answer_sizes[filter->answer_count++] = answer;
      filter->done[filter->done_count++] = buffer;
      ++filter->answered;
      return 0;
    }
  }
  WrapSlot* free_slot = nullptr;
  for (WrapSlot& slot : filter->wraps) {
    if (!slot.busy) {
      free_slot = &slot;
      break;
    }
  }
  if (free_slot == nullptr) return base::kNotReady.raw();  // every wrapped frame is still on its way
  const size_t wrapped = pppoe_frames::Wrap(*session, whole, base::MutableBytes(free_slot->frame));
  if (wrapped == 0) {
    // IPv4 too long for the session never goes out bare.
    if (whole[12] == 0x08 && whole[13] == 0x00) return base::kInvalidParameter.raw();
    // Anything else (the client's own PPPoE frames among them) goes out as it is.
    return filter->platform_transmit(self, header_size, buffer_size, buffer, source, destination, protocol);
  }
  const uefi::EfiStatus status =
      filter->platform_transmit(self, 0, wrapped, free_slot->frame.data(), nullptr, nullptr, nullptr);
  if (status == 0) {
    free_slot->busy = true;
    free_slot->callers = buffer;
    ++filter->wrapped;
  }
  return status;
}

void ReportFrame(base::Bytes frame, uint64_t* header_size, uefi::MacAddress* source, uefi::MacAddress* destination,
                 uint16_t* protocol) {
  if (header_size != nullptr) *header_size = 14;
  if (destination != nullptr) std::memcpy(destination->Addr, frame.data(), 6);
  if (source != nullptr) std::memcpy(source->Addr, frame.data() + 6, 6);
  if (protocol != nullptr) *protocol = static_cast<uint16_t>(frame[12] << 8 | frame[13]);
}

uefi::EfiStatus EFIAPI Receive(uefi::SimpleNetwork* self, uint64_t* header_size, uint64_t* buffer_size, void* buffer,
                               uefi::MacAddress* source, uefi::MacAddress* destination, uint16_t* protocol) {
  CallbackLevel level;
  Filter* filter = FilterOf(self);
  if (filter == nullptr) return base::kDeviceError.raw();
  if (filter->answer_count != 0 && buffer_size != nullptr && buffer != nullptr) {
    const size_t size = filter->answer_sizes[0];
    if (*buffer_size < size) {
      *buffer_size = size;
      return base::kBufferTooSmall.raw();
    }
    std::memcpy(buffer, filter->answers[0].data(), size);
    *buffer_size = size;
    for (size_t i = 1; i < filter->answer_count; ++i) {
      filter->answers[i - 1] = filter->answers[i];
      filter->answer_sizes[i - 1] = filter->answer_sizes[i];
    }
    --filter->answer_count;
    ReportFrame(base::Bytes(static_cast<const uint8_t*>(buffer), size), header_size, source, destination, protocol);
    return 0;
  }
  const uefi::EfiStatus status =
      filter->platform_receive(self, header_size, buffer_size, buffer, source, destination, protocol);
  if (status != 0 || buffer == nullptr || buffer_size == nullptr) return status;
  const protocols::QuorPppoeData* session = ActiveSession();
  if (session == nullptr) return status;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const size_t size =
      pppoe_frames::Unwrap(*session, base::Bytes(bytes, *buffer_size), base::MutableBytes(bytes, *buffer_size));
  if (size == 0) return status;
  *buffer_size = size;
  ++filter->unwrapped;
  ReportFrame(base::Bytes(bytes, size), header_size, source, destination, protocol);
  return status;
}

uefi::EfiStatus EFIAPI GetStatus(uefi::SimpleNetwork* self, uint32_t* interrupt_status, void** tx_buffer) {
  CallbackLevel level;
  Filter* filter = FilterOf(self);
  if (filter == nullptr) return base::kDeviceError.raw();
  if (tx_buffer != nullptr && filter->done_count != 0) {
    // A request that the filter answered itself is done at once.
    *tx_buffer = filter->done[0];
    for (size_t i = 1; i < filter->done_count; ++i) filter->done[i - 1] = filter->done[i];
    --filter->done_count;
    if (interrupt_status != nullptr) *interrupt_status = uefi::kSimpleNetworkTransmitInterrupt;
    return 0;
  }
  const uefi::EfiStatus status = filter->platform_status(self, interrupt_status, tx_buffer);
  if (status != 0 || tx_buffer == nullptr || *tx_buffer == nullptr) return status;
  for (WrapSlot& slot : filter->wraps) {
    if (slot.busy && *tx_buffer == slot.frame.data()) {
      *tx_buffer = slot.callers;
      slot.busy = false;
      slot.callers = nullptr;
      break;
    }
  }
  return status;
}

}  // namespace

base::Result<void> PppoeFilter::Install() {
  auto handles = TRY(uefi::LocateHandles(uefi::SimpleNetwork::kGuid));
  size_t installed = 0;
  for (uefi::Handle handle : handles.handles()) {
    if (installed == kMostControllers) break;
    auto network = uefi::HandleProtocol<uefi::SimpleNetwork>(handle);
    if (!network || FilterOf(*network) != nullptr) continue;
    Filter& filter = filters[installed++];
    filter.answer_count = 0;
    filter.done_count = 0;
    filter.wrapped = 0;
    filter.unwrapped = 0;
    filter.answered = 0;
    for (WrapSlot& slot : filter.wraps) slot.busy = false;
    filter.network = *network;
    filter.platform_transmit = (*network)->Transmit;
    filter.platform_receive = (*network)->Receive;
    filter.platform_status = (*network)->GetStatus;
    (*network)->Transmit = Transmit;
    (*network)->Receive = Receive;
    (*network)->GetStatus = GetStatus;
  }
  LogLine("board").Text("pppoe filter on ").Decimal(installed).Text(installed == 1 ? " controller" : " controllers");
  return {};
}

void PppoeFilter::LogCounts() {
  for (const Filter& filter : filters) {
    if (filter.network == nullptr) continue;
    LogLine("board")
        .Text("pppoe filter: ")
        .Decimal(filter.wrapped)
        .Text(" frames wrapped, ")
        .Decimal(filter.unwrapped)
        .Text(" unwrapped, ")
        .Decimal(filter.answered)
        .Text(" ARP requests answered");
  }
}

void PppoeFilter::Remove() {
  LogCounts();
  for (Filter& filter : filters) {
    if (filter.network == nullptr) continue;
    filter.network->Transmit = filter.platform_transmit;
    filter.network->Receive = filter.platform_receive;
    filter.network->GetStatus = filter.platform_status;
    filter.network = nullptr;
  }
}

}  // namespace board
