#include "net/pppoe_discovery.h"

#include <algorithm>

namespace net::pppoe {
namespace {

bool SameBytes(base::Bytes a, base::Bytes b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

Discovery::Discovery(FrameSink& sink, const Mac& own, base::Bytes service_name)
    : sink_(sink), service_name_(service_name) {
  address_.own = own;
}

void Discovery::Start(Millis now) {
  address_.concentrator = {};
  address_.session_id = 0;
  cookie_ = {};
  have_cookie_ = false;
  failure_ = Failure::kNone;
  retries_ = 0;
  state_ = DiscoveryState::kPadiSent;
  Send(Code::kPadi);
  retry_.Arm(now, kDiscoveryRetry);
}

void Discovery::Send(Code code) {
  uint8_t uniq[4];
  if (code == Code::kPadi || code == Code::kPadr) {
    ++host_uniq_;
    for (int i = 0; i < 4; ++i) uniq[i] = static_cast<uint8_t>(host_uniq_ >> (8 * i));
  }
  Tag tags[3];
  size_t count = 0;
  Mac destination = address_.concentrator;
  uint16_t session = 0;
  switch (code) {
    case Code::kPadi:
      destination = kBroadcast;
      tags[count++] = {tag::kServiceName, service_name_};
      tags[count++] = {tag::kHostUniq, base::Bytes(uniq, 4)};
      break;
    case Code::kPadr:
      if (!service_name_.empty()) tags[count++] = {tag::kServiceName, service_name_};
      tags[count++] = {tag::kHostUniq, base::Bytes(uniq, 4)};
      if (have_cookie_) tags[count++] = {tag::kAcCookie, cookie_.span()};
      break;
    case Code::kPadt:
      session = address_.session_id;
      break;
    default:
      return;
  }
  base::Result<base::Buffer> frame =
      BuildDiscoveryFrame(code, destination, address_.own, session, std::span<const Tag>(tags, count));
  // A frame that cannot be built or sent is lost like one on the wire; the retry timer covers it.
  if (frame) (void)sink_.SendFrame(std::move(*frame));
}

void Discovery::Fail() {
  failure_ = Failure::kDiscovery;
  retry_.Stop();
  if (state_ != DiscoveryState::kPadtReceived) state_ = DiscoveryState::kIdle;
}

void Discovery::Advance(Millis now) {
  if (!retry_.Expired(now)) return;
  if (state_ != DiscoveryState::kPadiSent && state_ != DiscoveryState::kPadrSent) {
    retry_.Stop();
    return;
  }
  if (retries_ >= kDiscoveryRetries) {
    Fail();
    return;
  }
  ++retries_;
  Send(state_ == DiscoveryState::kPadiSent ? Code::kPadi : Code::kPadr);
  retry_.Arm(now, kDiscoveryRetry);
}

void Discovery::Receive(const Frame& frame, Millis now) {
  if (frame.ether_type != kEtherDiscovery) return;
  base::Result<DiscoveryTags> tags = ReadDiscoveryTags(frame.payload, service_name_);
  if (!tags) return;
  switch (frame.code) {
    case Code::kPado:
      if (frame.session_id != 0 || frame.destination != address_.own || state_ != DiscoveryState::kPadiSent) return;
      AcceptPado(frame, *tags);
      if (state_ == DiscoveryState::kPadrSent) retry_.Arm(now, kDiscoveryRetry);
      return;
    case Code::kPads:
      if (frame.destination != address_.own || frame.source != address_.concentrator ||
          state_ != DiscoveryState::kPadrSent) {
        return;
      }
      AcceptPads(frame, *tags);
      return;
    case Code::kPadt:
      if (frame.destination != address_.own || frame.source != address_.concentrator || frame.session_id == 0 ||
          frame.session_id != address_.session_id || state_ != DiscoveryState::kSession) {
        return;
      }
      state_ = DiscoveryState::kPadtReceived;
      Fail();
      return;
    default:
      return;
  }
}

void Discovery::AcceptPado(const Frame& frame, const DiscoveryTags& tags) {
  if (!tags.host_uniq || *tags.host_uniq != host_uniq_) return;
  if (!tags.ac_name || tags.error || !tags.service_name_matches) return;
  if (tags.ac_cookie) {
    // A cookie that can't be kept leaves nothing to answer with: the PADO is dropped, like one lost on the wire.
    base::Result<base::Buffer> cookie = base::Buffer::CopyOf(*tags.ac_cookie);
    if (!cookie) return;
    cookie_ = std::move(*cookie);
    have_cookie_ = true;
  }
  address_.concentrator = frame.source;
  state_ = DiscoveryState::kPadrSent;
  retries_ = 0;
  Send(Code::kPadr);
}

void Discovery::AcceptPads(const Frame& frame, const DiscoveryTags& tags) {
  if (!tags.host_uniq || !tags.service_name || tags.error || frame.session_id == 0) return;
  if (*tags.host_uniq != host_uniq_) return;
  if (!SameBytes(*tags.service_name, service_name_)) {
    // The concentrator opened a session for another service than the one asked for: close it at once.
    address_.session_id = frame.session_id;
    Send(Code::kPadt);
    address_.session_id = 0;
    Fail();
    return;
  }
  address_.session_id = frame.session_id;
  retry_.Stop();
  state_ = DiscoveryState::kSession;
}

void Discovery::Terminate() {
  if (state_ == DiscoveryState::kSession) Send(Code::kPadt);
  retry_.Stop();
  if (state_ != DiscoveryState::kPadtReceived) state_ = DiscoveryState::kIdle;
}

bool Discovery::IsOurSessionFrame(const Frame& frame) const {
  return state_ == DiscoveryState::kSession && frame.ether_type == kEtherSession && frame.code == Code::kSessionData &&
         frame.session_id == address_.session_id && frame.source == address_.concentrator &&
         frame.destination == address_.own;
}

}  // namespace net::pppoe
