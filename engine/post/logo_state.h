// What the logo code keeps between its calls: the scaling mode, the rectangle that the logo's images cover and the
// screen they were drawn on. The boot-logo table itself lives in the shared POST data, whose address an outside
// override is handed.
#pragma once

#include <cstdint>

#include "engine/post/logo_geometry.h"

namespace engine {

struct LogoBounds {
  uint64_t left = 0, top = 0, right = 0, bottom = 0;
};

struct LogoState {
  // The panel's native mode is in use: DrawLogoImage switches no mode and scales logos while tracking.
  uint8_t native_mode = 1;
  // 0 no tracking; 1 the next image sets the bounds; above 1 each image widens them.
  uint8_t bounds_state = 0;
  LogoBounds bounds;
  Extent screen_mode;           // the resolution of the last DrawLogoImage
  Extent logo_screen;           // the resolution when the logo was complete
  Point last_offset;            // where the last logo image went
  uint8_t keep_images = 0;      // decoded logo images stay and the table is marked displayed; 0 in this system
  void* table_image = nullptr;  // the 24-bit picture that the boot-logo table points at
  void* legacy_bios = nullptr;  // kept once found; this platform has none
};

}  // namespace engine
