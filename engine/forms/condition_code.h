// What a control's enclosing conditions make of it, from evaluating them against the current values.
#pragma once

#include <cstdint>

namespace engine {

enum class ConditionCode : uint8_t {
  kNone = 0,          // shown and editable
  kSuppressed = 1,    // SUPPRESS_IF or DISABLE_IF holds
  kHidden = 2,        // never produced; read like kSuppressed
  kGreyedOut = 3,     // GRAY_OUT_IF holds: shown, not editable
  kInconsistent = 4,  // INCONSISTENT_IF holds
  kNoSubmit = 5,      // NO_SUBMIT_IF holds
};

}  // namespace engine
