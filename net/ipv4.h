// IPv4 addresses as the network carries them (four bytes, most significant first), and the dotted-quad text form
// that the update screens hand over.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace net {

struct Ipv4 {
  std::array<uint8_t, 4> bytes{};

  static constexpr Ipv4 Of(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return Ipv4{{a, b, c, d}}; }
  constexpr bool IsZero() const { return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0; }
  friend constexpr bool operator==(const Ipv4&, const Ipv4&) = default;
};
static_assert(sizeof(Ipv4) == 4);

inline constexpr Ipv4 kAllOnes = Ipv4::Of(255, 255, 255, 255);

// "10.0.0.1": four decimal parts of at most 255, each '.' followed by a digit; leading blanks (space, tab, CR,
// LF) are skipped and the text may end in one. Anything else is kInvalidParameter.
base::Result<Ipv4> ParseIpv4(std::u16string_view text);

}  // namespace net
