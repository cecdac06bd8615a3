#include "net/ppp_layers.h"

#include <algorithm>

namespace net::ppp {
namespace {

// Room for every option a request can hold: a Configure packet's options never exceed the MRU.
constexpr size_t kMaxOptions = kMru;

// Collects answer options into a buffer of fixed size.
class OptionList {
 public:
  base::Result<void> Add(base::Bytes option) {
    if (option.size() > bytes_.size() - size_) return base::kBufferTooSmall;
    std::copy(option.begin(), option.end(), bytes_.begin() + static_cast<ptrdiff_t>(size_));
    size_ += option.size();
    return {};
  }
  base::Result<void> Add(uint8_t type, base::Bytes value) {
    const uint8_t header[2] = {type, static_cast<uint8_t>(2 + value.size())};
    TRY(Add(header));
    return Add(value);
  }
  base::Result<void> AddBe16(uint8_t type, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return Add(type, bytes);
  }
  base::Result<void> AddBe32(uint8_t type, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return Add(type, bytes);
  }
  bool empty() const { return size_ == 0; }
  base::Result<base::Buffer> Take() const { return base::Buffer::CopyOf(base::Bytes(bytes_.data(), size_)); }

 private:
  std::array<uint8_t, kMaxOptions> bytes_{};
  size_t size_ = 0;
};

uint16_t Be16(base::Bytes b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }
uint32_t Be32(base::Bytes b) { return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]; }
Ipv4 AddressOf(base::Bytes b) { return Ipv4::Of(b[0], b[1], b[2], b[3]); }

// The verdict of a check that collected Nak and Reject options; a Nak wins, as it always has, so that the peer's
// next request fixes those first.
base::Result<Verdict> Conclude(const OptionList& nak, const OptionList& reject, base::Buffer& answer) {
  if (!nak.empty()) {
    answer = TRY(nak.Take());
    return Verdict::kNak;
  }
  if (!reject.empty()) {
    answer = TRY(reject.Take());
    return Verdict::kReject;
  }
  return Verdict::kAck;
}

}  // namespace

Lcp::Lcp(PacketSink& sink, Identifiers& identifiers, RandomSource& random, LayerEvents& events, Timing timing)
    : Negotiation(protocol::kLcp, sink, identifiers, timing), random_(random), events_(events) {
  magic_ = FreshMagic();
}

uint32_t Lcp::FreshMagic() {
  uint32_t magic = 0;
  for (int i = 0; i < 8 && magic == 0; ++i) magic = random_.Next32();
  return magic == 0 ? 1 : magic;
}

base::Result<base::Buffer> Lcp::RequestOptions() {
  OptionList options;
  if (send_mru_) TRY(options.AddBe16(lcp_option::kMru, mru_));
  if (magic_ != 0) TRY(options.AddBe32(lcp_option::kMagicNumber, magic_));
  return options.Take();
}

base::Result<Verdict> Lcp::CheckRequest(base::Bytes bytes, base::Buffer& answer) {
  OptionList nak;
  OptionList reject;
  AuthChoice auth = AuthChoice::kNone;
  uint16_t peer_mru = 1500;
  OptionReader options(bytes);
  while (!options.done()) {
    const Option option = TRY(options.Next());
    switch (option.type) {
      case lcp_option::kMru:
        if (option.value.size() != 2) return base::kProtocolError;
        peer_mru = Be16(option.value);
        break;
      case lcp_option::kAccm:
      case lcp_option::kPfc:
      case lcp_option::kAcfc:
      case lcp_option::kFcsAlternatives:
        break;
      case lcp_option::kAuthProtocol: {
        const uint16_t asked = option.value.size() >= 2 ? Be16(option.value) : 0;
        if (asked == protocol::kPap && option.value.size() == 2) {
          auth = AuthChoice::kPap;
        } else if (asked == protocol::kChap && option.value.size() == 3 && option.value[2] == kChapMd5) {
          auth = AuthChoice::kChap;
        } else if (asked == protocol::kChap) {
          // Only MD5 is spoken: ask for CHAP with it.
          const uint8_t md5[3] = {static_cast<uint8_t>(protocol::kChap >> 8), static_cast<uint8_t>(protocol::kChap),
                                  kChapMd5};
          TRY(nak.Add(lcp_option::kAuthProtocol, md5));
        } else {
          TRY(nak.AddBe16(lcp_option::kAuthProtocol, protocol::kPap));
        }
        break;
      }
      case lcp_option::kMagicNumber:
        if (option.value.size() != 4) return base::kProtocolError;
        // The same number as ours suggests a looped-back line: suggest another one to the peer.
        if (Be32(option.value) == magic_) TRY(nak.AddBe32(lcp_option::kMagicNumber, FreshMagic()));
        break;
      default:
        TRY(reject.Add(option.whole));
        break;
    }
  }
  const Verdict verdict = TRY(Conclude(nak, reject, answer));
  if (verdict == Verdict::kAck) {
    auth_ = auth;
    peer_mru_ = peer_mru;
  }
  return verdict;
}

base::Result<void> Lcp::ApplyNak(base::Bytes bytes) {
  OptionReader options(bytes);
  while (!options.done()) {
    const Option option = TRY(options.Next());
    if (option.type == lcp_option::kMru && option.value.size() == 2) {
      const uint16_t suggested = Be16(option.value);
      // Larger units than a PPPoE session carries can't be received; then the peer's default is taken.
      if (suggested <= kMru && suggested >= 64) {
        mru_ = suggested;
      } else {
        send_mru_ = false;
      }
    } else if (option.type == lcp_option::kMagicNumber && option.value.size() == 4) {
      magic_ = FreshMagic();
    }
  }
  return {};
}

base::Result<void> Lcp::ApplyReject(base::Bytes bytes) {
  OptionReader options(bytes);
  while (!options.done()) {
    const Option option = TRY(options.Next());
    if (option.type == lcp_option::kMru) send_mru_ = false;
    if (option.type == lcp_option::kMagicNumber) magic_ = 0;
  }
  return {};
}

bool Lcp::ReceiveMore(const Packet& packet, Millis now) {
  switch (static_cast<Code>(packet.code)) {
    case Code::kProtocolReject:
      if (state() == State::kOpened && packet.data.size() >= 2) {
        const uint16_t rejected = Be16(packet.data);
        if (rejected == protocol::kLcp) {
          ProtocolRejected(now);
        } else {
          events_.ProtocolRejected(rejected);
        }
      }
      return true;
    case Code::kEchoRequest: {
      if (state() != State::kOpened) return true;
      if (packet.data.size() < 4) return true;
      // The reply carries the request's data with our own magic number in front.
      base::Result<base::Buffer> data = base::Buffer::CopyOf(packet.data);
      if (!data) return true;
      for (int i = 0; i < 4; ++i) (*data)[static_cast<size_t>(i)] = static_cast<uint8_t>(magic_ >> (24 - 8 * i));
      (void)Send(Code::kEchoReply, packet.identifier, *data);
      return true;
    }
    case Code::kEchoReply:
      if (state() == State::kOpened) ++echo_replies_;
      return true;
    case Code::kDiscardRequest:
      return true;
    default:
      return false;
  }
}

void Lcp::SendProtocolReject(uint16_t rejected, base::Bytes packet) {
  if (state() != State::kOpened) return;
  constexpr size_t kMaxRejected = kMru - 2 - kPacketHeaderSize - 2;
  const size_t kept = std::min(packet.size(), kMaxRejected);
  std::array<uint8_t, 2 + kMaxRejected> data{};
  data[0] = static_cast<uint8_t>(rejected >> 8);
  data[1] = static_cast<uint8_t>(rejected);
  std::copy(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(kept), data.begin() + 2);
  (void)Send(Code::kProtocolReject, NextIdentifier(), base::Bytes(data.data(), 2 + kept));
}

Ipcp::Ipcp(PacketSink& sink, Identifiers& identifiers, LayerEvents& events, Timing timing)
    : Negotiation(protocol::kIpcp, sink, identifiers, timing), events_(events) {}

base::Result<base::Buffer> Ipcp::RequestOptions() {
  OptionList options;
  TRY(options.Add(ipcp_option::kIpAddress, own_.bytes));
  if (ask_primary_dns_) TRY(options.Add(ipcp_option::kPrimaryDns, primary_dns_.bytes));
  if (ask_secondary_dns_) TRY(options.Add(ipcp_option::kSecondaryDns, secondary_dns_.bytes));
  return options.Take();
}

base::Result<Verdict> Ipcp::CheckRequest(base::Bytes bytes, base::Buffer& answer) {
  OptionList nak;
  OptionList reject;
  Ipv4 peer = peer_;
  OptionReader options(bytes);
  while (!options.done()) {
    const Option option = TRY(options.Next());
    const bool address_sized = option.value.size() == 4;
    switch (option.type) {
      case ipcp_option::kIpAddress:
        if (!address_sized) {
          TRY(reject.Add(option.whole));
        } else {
          peer = AddressOf(option.value);
        }
        break;
      case ipcp_option::kPrimaryDns:
      case ipcp_option::kSecondaryDns:
        // A client has no name server to offer.
        if (!address_sized || AddressOf(option.value).IsZero()) TRY(reject.Add(option.whole));
        break;
      default:
        TRY(reject.Add(option.whole));
        break;
    }
  }
  const Verdict verdict = TRY(Conclude(nak, reject, answer));
  if (verdict == Verdict::kAck) peer_ = peer;
  return verdict;
}

base::Result<void> Ipcp::ApplyNak(base::Bytes bytes) {
  OptionReader options(bytes);
  while (!options.done()) {
    const Option option = TRY(options.Next());
    if (option.value.size() != 4) continue;
    const Ipv4 address = AddressOf(option.value);
    if (option.type == ipcp_option::kIpAddress) own_ = address;
    if (option.type == ipcp_option::kPrimaryDns) primary_dns_ = address;
    if (option.type == ipcp_option::kSecondaryDns) secondary_dns_ = address;
  }
  return {};
}

base::Result<void> Ipcp::ApplyReject(base::Bytes bytes) {
  OptionReader options(bytes);
  while (!options.done()) {
    const Option option = TRY(options.Next());
    // Without an address from the peer the link is of no use.
    if (option.type == ipcp_option::kIpAddress) return base::kUnsupported;
    if (option.type == ipcp_option::kPrimaryDns) ask_primary_dns_ = false;
    if (option.type == ipcp_option::kSecondaryDns) ask_secondary_dns_ = false;
  }
  return {};
}

}  // namespace net::ppp
