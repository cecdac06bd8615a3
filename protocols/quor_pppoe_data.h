// The record that describes an open PPPoE session to a network driver outside the firmware's setup: with it, the
// board's filter on the controller wraps IPv4 frames for the session and unwraps the ones that arrive. It is
// installed as a protocol interface on the driver's image handle once and stays; its first byte says whether the
// link is up. Every field is bytes in wire order, so the record reads the same on any machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"

namespace protocols {

struct QuorPppoeData {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("A9ED37BF-4A20-469B-86C2-B90FB6F3F7F4");

  uint8_t active;  // 1 while the PPP link is up
  uint8_t client_mac[6];
  uint8_t server_mac[6];  // the access concentrator
  uint8_t reserved;
  uint8_t ether_type[2];    // 0x64 0x88: the session EtherType 0x8864 as a little-endian number
  uint8_t version_type;     // 0x11
  uint8_t code;             // 0: session data
  uint8_t session_id[2];    // as on the wire, most significant byte first
  uint8_t ppp_protocol[2];  // 0x21 0x00: IPv4 (0x0021) as a little-endian number

  static QuorPppoeData For(bool active, const std::array<uint8_t, 6>& client, const std::array<uint8_t, 6>& server,
                           uint16_t session_id) {
    QuorPppoeData record{};
    record.active = active ? 1 : 0;
    for (int i = 0; i < 6; ++i) {
      record.client_mac[i] = client[i];
      record.server_mac[i] = server[i];
    }
    record.ether_type[0] = 0x64;
    record.ether_type[1] = 0x88;
    record.version_type = 0x11;
    record.code = 0;
    record.session_id[0] = static_cast<uint8_t>(session_id >> 8);
    record.session_id[1] = static_cast<uint8_t>(session_id);
    record.ppp_protocol[0] = 0x21;
    record.ppp_protocol[1] = 0x00;
    return record;
  }
};
static_assert(sizeof(QuorPppoeData) == 22);
static_assert(offsetof(QuorPppoeData, client_mac) == 1);
static_assert(offsetof(QuorPppoeData, server_mac) == 7);
static_assert(offsetof(QuorPppoeData, ether_type) == 14);
static_assert(offsetof(QuorPppoeData, session_id) == 18);
static_assert(offsetof(QuorPppoeData, ppp_protocol) == 20);

}  // namespace protocols
