// Any bytes as the PPP packets of a session, each after a protocol field and a length, with time passing between
// them: the link's automata end in a state of their own, and no answer outgrows the session's 1492 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/ppp_link.h"

namespace {

struct Sink final : net::ppp::PacketSink {
  base::Result<void> SendPacket(uint16_t protocol, base::Buffer packet) override {
    if (packet.size() + 2 > 1492) std::abort();
    return {};
  }
};

struct Random final : net::RandomSource {
  uint32_t Next32() override { return state = state * 1103515245u + 12345u; }
  uint32_t state = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  Random random;
  net::ppp::Link link(sink, random, net::Credentials::Create("user", "secret").ReleaseValue());
  link.Start(0);
  size_t at = 0;
  net::Millis now = 0;
  while (at + 4 <= size) {
    const uint16_t protocol = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
    const size_t length = data[at + 2];
    now += data[at + 3] * 100u;
    at += 4;
    const size_t taken = length < size - at ? length : size - at;
    link.Receive(protocol, base::Bytes(data + at, taken), now);
    link.Advance(now);
    at += taken;
  }
  if (link.up() && link.own().IsZero()) std::abort();
  link.Stop(now);
  if (link.holds_credentials()) std::abort();
  return 0;
}
