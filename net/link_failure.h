// Why a PPPoE link ended, in the numbering that the link's users have always known.
#pragma once

#include <cstdint>

namespace net {

enum class LinkFailure : uint16_t {
  kNone = 0,
  kDiscovery = 1,  // no concentrator answered, it refused the service, or it ended the session
  kLcp = 2,
  kPap = 3,
  kChap = 4,
  kIpcp = 5,
};

}  // namespace net
