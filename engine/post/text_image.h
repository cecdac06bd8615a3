// Text drawn as a picture on the logo screen, in the HII font: the setup hint under the logo.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "base/ucs2.h"

namespace engine {

class Engine;

// Colours are 0x00RRGGBB. kNotReady without a console output; kUnsupported without HII, a screen or the logo on
// it. An empty text succeeds at once. The rendered line is placed by its placement code, 19 pixels high.
base::Status DrawTextImage(Engine& engine, base::Ucs2View text, int64_t x, int64_t y, uint32_t placement,
                           uint32_t foreground, uint32_t background);

}  // namespace engine
