// The colour scheme that the engine draws with when the build has no handler of its own for hook 0xFFFF0015.
#pragma once

#include <cstdint>

#include "engine/hooks/color_scheme.h"

namespace engine {

// The fifteen attributes, in the targets' order. The pop-ups draw in positions 14 and 15 (white on blue).
inline constexpr uint8_t kDefaultColorScheme[ColorSchemeTargets::kCount] = {
    0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F, 0x10};

// Hook handler: fills every target that is not null from kDefaultColorScheme; returns success.
uint64_t DefaultColorScheme(Engine& engine, uint64_t targets, uint64_t unused);

// The attribute at a 1-based position of the scheme that the hook gives.
uint8_t SchemeAttribute(Engine& engine, int position);

}  // namespace engine
