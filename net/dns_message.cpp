#include "net/dns_message.h"

namespace net::dns {
namespace {

constexpr uint8_t kFlagResponse = 0x80;            // byte 2
constexpr uint8_t kOpcodeMask = 0x78;              // byte 2
constexpr uint8_t kFlagRecursionAvailable = 0x80;  // byte 3
constexpr uint8_t kResponseCodeMask = 0x0F;        // byte 3
constexpr uint8_t kPointerMask = 0xC0;
// A name is at most 127 labels; following more pointers than that can only be a loop.
constexpr int kMaxNameSteps = 128;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Moves the reader past a name in a message, following no pointer (a pointer ends the name in place).
base::Result<void> SkipName(base::ByteReader& in) {
  size_t encoded = 0;
  for (int step = 0; step < kMaxNameSteps; ++step) {
    const uint8_t length = TRY(in.Le8());
    if ((length & kPointerMask) == kPointerMask) {
      TRY(in.Skip(1));
      return {};
    }
    if ((length & kPointerMask) != 0) return base::kProtocolError;  // reserved label types
    if (length == 0) return {};
    encoded += length + 1u;
    if (encoded > kMaxName) return base::kProtocolError;
    TRY(in.Skip(length));
  }
  return base::kProtocolError;
}

// The question's name must spell host, label by label, in any case. The question follows the header directly and
// carries no pointer in any reply we accept.
base::Result<void> MatchQuestionName(base::ByteReader& in, std::string_view host) {
  size_t at = 0;
  while (true) {
    const uint8_t length = TRY(in.Le8());
    if (length == 0) break;
    if (length > kMaxLabel) return base::kProtocolError;
    base::Bytes label = TRY(in.Take(length));
    if (at != 0) {
      if (at >= host.size() || host[at] != '.') return base::kProtocolError;
      ++at;
    }
    if (host.size() - at < length) return base::kProtocolError;
    for (uint8_t i = 0; i < length; ++i) {
      if (Lower(static_cast<char>(label[i])) != Lower(host[at + i])) return base::kProtocolError;
    }
    at += length;
  }
  if (at != host.size()) return base::kProtocolError;
  return {};
}

}  // namespace

base::Result<size_t> BuildQuery(base::MutableBytes out, uint16_t id, std::string_view host) {
  if (host.empty()) return base::kInvalidParameter;
  base::ByteWriter w(out);
  TRY(w.Be16(id));
  TRY(w.Be16(0x0100));  // recursion desired
  TRY(w.Be16(1));       // one question
  TRY(w.Fill(0, 6));
  size_t encoded = 1;  // the root
  size_t start = 0;
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const size_t length = end - start;
    if (length == 0 || length > kMaxLabel) return base::kInvalidParameter;
    encoded += length + 1;
    if (encoded > kMaxName) return base::kInvalidParameter;
    TRY(w.Le8(static_cast<uint8_t>(length)));
    TRY(w.Put(base::AsBytes(host.data() + start, length)));
    start = end + 1;
  }
  TRY(w.Le8(0));
  TRY(w.Be16(kTypeA));
  TRY(w.Be16(kClassIn));
  return w.written();
}

base::Result<Ipv4> ParseResponse(base::Bytes reply, uint16_t id, std::string_view host) {
  base::ByteReader in(reply);
  if (TRY(in.Be16()) != id) return base::kProtocolError;
  const uint8_t flags = TRY(in.Le8());
  const uint8_t flags2 = TRY(in.Le8());
  if ((flags & kFlagResponse) == 0 || (flags & kOpcodeMask) != 0) return base::kProtocolError;
  if ((flags2 & kFlagRecursionAvailable) == 0) return base::kProtocolError;
  if ((flags2 & kResponseCodeMask) != 0) return base::kNotFound;  // the server answered: no such name, or failed
  if (TRY(in.Be16()) != 1) return base::kProtocolError;
  const uint16_t answers = TRY(in.Be16());
  TRY(in.Skip(4));  // authority and additional counts: their records are not read

  TRY(MatchQuestionName(in, host));
  if (TRY(in.Be16()) != kTypeA || TRY(in.Be16()) != kClassIn) return base::kProtocolError;

  for (uint16_t i = 0; i < answers; ++i) {
    TRY(SkipName(in));
    const uint16_t type = TRY(in.Be16());
    const uint16_t klass = TRY(in.Be16());
    TRY(in.Skip(4));  // time to live
    const uint16_t length = TRY(in.Be16());
    base::Bytes data = TRY(in.Take(length));
    if (type == kTypeA && klass == kClassIn) {
      if (length != 4) return base::kProtocolError;
      return Ipv4::Of(data[0], data[1], data[2], data[3]);
    }
  }
  return base::kNotFound;
}

}  // namespace net::dns
