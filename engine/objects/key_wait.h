// A bounded wait for one key on the console input, for the pop-ups' loops.
#pragma once

#include "base/result.h"
#include "engine/hooks/key_action.h"

namespace engine {

inline constexpr uint64_t kKeyWaitLimit100ns = 500'000;  // 50 ms

// Waits up to 50 ms for a key through the key-code protocol on the console-input handle (Simple Text Input Ex
// where it is absent). Only the first key
// counts: the records queued behind it are read and dropped, so a held key gives one key per wait.
// kNotReady when no key came in time or the record carries only a key state; the protocol's lookup failure when the
// console input has none. At TPL_APPLICATION it sleeps in WaitForEvent; above it, where waiting is not allowed, it
// polls the key and the timer.
base::Result<KeyRecord> WaitKeyTimed();

}  // namespace engine
