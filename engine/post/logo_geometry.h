// Where a logo image lands on the screen: the placement codes of the logo and badging images, the box that a
// scaled logo fills, and the clipping of an image rectangle against the screen. Plain arithmetic, no firmware.
#pragma once

#include <cstdint>

namespace engine {

// The placement codes, as the badging protocol's display attributes number them. The offsets given with an image
// count from the edges named.
enum class Placement : uint32_t {
  kTopLeft = 0,
  kTopCentre = 1,
  kTopRight = 2,
  kRightCentre = 3,
  kBottomRight = 4,
  kBottomCentre = 5,
  kBottomLeft = 6,
  kLeftCentre = 7,
  kCentre = 8,  // at the golden-section height when the image is small, else centred
};

struct Extent {
  uint64_t width = 0;
  uint64_t height = 0;
};

struct Point {
  int64_t x = 0;
  int64_t y = 0;
};

// The top-left corner of a w x h image placed by `placement` with offsets (x, y) on a screen of `screen` size.
// Divisions are signed and truncate towards 0, so an image larger than the screen may start at a negative
// position. Codes past kCentre place at (x, y).
Point PlaceImage(uint32_t placement, Extent screen, Extent image, int64_t x, int64_t y);

// The scaled logo's size: 40% of the screen in each direction, narrowed in one of them to keep the image's
// aspect. An image of zero width or height gives 0 x 0.
Extent ScaledLogoBox(Extent screen, Extent image);

// The top of a scaled logo under kTopCentre: its middle at 38.2% of the screen height.
int64_t GoldenSectionTop(uint64_t screen_height, uint64_t image_height);

// The part of an image at `at` that falls on the screen: where to read from in the image and what to copy.
struct Blit {
  uint64_t source_x = 0, source_y = 0;
  uint64_t destination_x = 0, destination_y = 0;
  uint64_t width = 0, height = 0;  // 0 in either: nothing to copy
};
Blit ClipToScreen(Point at, Extent image, Extent screen);

}  // namespace engine
