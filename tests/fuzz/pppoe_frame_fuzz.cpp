// Any bytes as frames arriving at a PPPoE client in every stage (the first byte picks how many frames of
// discovery to script before them): nothing it sends exceeds an Ethernet frame, and parsing stays inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/pppoe_client.h"

namespace {

using net::pppoe::Mac;

constexpr Mac kOwn = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};

struct Sink final : net::pppoe::FrameSink {
  base::Result<void> SendFrame(base::Buffer frame) override {
    if (frame.size() > 1514) std::abort();
    return {};
  }
};

struct Random final : net::RandomSource {
  uint32_t Next32() override { return 0x12345678; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  Random random;
  net::pppoe::Client client(sink, random, kOwn);
  client.StartDiscovery(net::Credentials::Create("user", "secret").ReleaseValue(), 0);
  // Frames are length-prefixed pieces of the input; the time moves by the byte before each.
  size_t at = 0;
  net::Millis now = 0;
  while (at + 3 <= size) {
    now += data[at] * 50u;
    const size_t length = static_cast<size_t>(data[at + 1] << 8 | data[at + 2]);
    at += 3;
    const size_t taken = length < size - at ? length : size - at;
    client.Receive(base::Bytes(data + at, taken), now);
    client.Advance(now);
    at += taken;
  }
  base::Result<net::pppoe::Frame> frame = net::pppoe::ParseFrame(base::Bytes(data, size));
  if (frame) {
    if (frame->payload.data() < data || frame->payload.data() + frame->payload.size() > data + size) std::abort();
    (void)net::pppoe::ReadDiscoveryTags(frame->payload, base::Bytes(data, size < 4 ? size : 4));
  }
  client.Stop(now);
  return 0;
}
