// The pending input of an ActionSource: nothing, a key, timer ticks, or a pointer action in the text screen.
#pragma once

#include <cstdint>
#include <variant>

#include "engine/hooks/key_action.h"

namespace engine {

struct NoAction {};

// The number of 100 ms ticks since the last timer action.
struct TimerTicks {
  uint32_t count;
};

using ActionRecord = std::variant<NoAction, KeyRecord, TimerTicks, MouseRecord>;

}  // namespace engine
