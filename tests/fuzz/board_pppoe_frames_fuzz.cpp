// Any bytes as a frame through the board's PPPoE filter: unwrapped in place, wrapped, answered as ARP and with its
// TCP segment size lowered. Nothing is read or written outside the frame and its room, and a packet that goes in
// comes out whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boards/qemu/pppoe_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::array<uint8_t, 6> client = {0x52, 0x54, 0x00, 0x51, 0x0A, 0x01};
  const std::array<uint8_t, 6> server = {0x82, 0x4D, 0x64, 0x9C, 0x9B, 0xE9};
  const protocols::QuorPppoeData session = protocols::QuorPppoeData::For(true, client, server, 1);
  const base::Bytes frame(data, size);
  std::array<uint8_t, 1536> out{};

  std::vector<uint8_t> in_place(data, data + size);
  const size_t unwrapped = board::pppoe_frames::Unwrap(session, in_place, in_place);
  if (unwrapped > size) std::abort();

  const size_t wrapped = board::pppoe_frames::Wrap(session, frame, out);
  if (wrapped != 0 && (wrapped != size + 8 || wrapped > out.size())) std::abort();
  if (wrapped != 0) {
    // Coming back from the concentrator, the packet is the one that went in (its segment size lowered alike).
    std::vector<uint8_t> back(out.begin(), out.begin() + static_cast<ptrdiff_t>(wrapped));
    std::memcpy(back.data() + 6, server.data(), 6);
    const size_t returned = board::pppoe_frames::Unwrap(session, back, back);
    if (returned != size || std::memcmp(back.data() + 14, out.data() + 22, size - 14) != 0) std::abort();
  }

  if (board::pppoe_frames::AnswerArp(session, frame, out) > out.size()) std::abort();

  std::vector<uint8_t> packet(data, data + size);
  board::pppoe_frames::ClampSegmentSize(packet);
  if (packet.size() != size) std::abort();
  return 0;
}
