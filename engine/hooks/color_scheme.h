// The text-mode colour scheme: fifteen text attributes that board code may set through hook 0xFFFF0015.
#pragma once

#include <cstdint>

#include "engine/hooks/hook_table.h"

namespace engine {

// Handed to the handlers as optional pointers in a fixed order; a handler skips a null one.
struct ColorSchemeTargets {
  static constexpr int kCount = 15;
  uint8_t* attributes[kCount] = {};
};

// Runs hook 0xFFFF0015 with the targets' address, or default_scheme when the hook is absent; the result is the last
// handler's status.
uint64_t GetColorScheme(Engine& engine, ColorSchemeTargets& targets, HookHandler default_scheme);

}  // namespace engine
