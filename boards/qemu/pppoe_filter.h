// IP over a PPPoE session: a filter on each controller's Simple Network protocol. While the session record that
// the update client publishes (QuorPppoeData) says the link is up, the platform's IPv4 stack talks through the
// session: its IPv4 frames go out wrapped for the session, session frames carrying IPv4 come back as plain
// IPv4 frames, and its ARP requests are answered by the filter with the concentrator's address. Everything
// else passes untouched, so the client's own PPPoE frames reach the wire as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "protocols/quor_pppoe_data.h"

namespace board {

// An IPv4 packet in a session frame may not exceed this: the session's frames are Ethernet frames.
inline constexpr size_t kPppoeMaxIp = 1492;
// TCP segments are kept to what fits in such a packet.
inline constexpr uint16_t kPppoeMaxSegment = kPppoeMaxIp - 40;

// The pure frame work, kept apart from the firmware so that it can be tested alone. Frames are whole Ethernet
// frames; each returns the length written to out, or 0 when the frame is not one it handles.
namespace pppoe_frames {
// An IPv4 frame to a session frame.
size_t Wrap(const protocols::QuorPppoeData& session, base::Bytes frame, base::MutableBytes out);
// A session frame of the record's session carrying IPv4 to an IPv4 frame.
size_t Unwrap(const protocols::QuorPppoeData& session, base::Bytes frame, base::MutableBytes out);
// The answer to an ARP request: the concentrator's address for whatever was asked.
size_t AnswerArp(const protocols::QuorPppoeData& session, base::Bytes frame, base::MutableBytes out);
// Lowers the maximum-segment-size option of a TCP SYN inside an IPv4 packet to kPppoeMaxSegment, with the
// checksum mended; other packets stay as they are.
void ClampSegmentSize(base::MutableBytes ip_packet);
}  // namespace pppoe_frames

class PppoeFilter {
 public:
  // Filters every Simple Network protocol present; the log says how many.
  static base::Result<void> Install();
  // The frames that it wrapped, unwrapped and answered, in the log.
  static void LogCounts();
  static void Remove();
};

}  // namespace board
