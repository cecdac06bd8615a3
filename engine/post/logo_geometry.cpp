#include "engine/post/logo_geometry.h"

namespace engine {

namespace {

int64_t Signed(uint64_t value) { return static_cast<int64_t>(value); }

// The golden-section height applies only while the image is within 40% of the screen both ways.
bool SmallOnScreen(Extent screen, Extent image) {
  return image.width <= screen.width * 40 / 100 && image.height <= screen.height * 40 / 100;
}

}  // namespace

int64_t GoldenSectionTop(uint64_t screen_height, uint64_t image_height) {
  return Signed(screen_height * 382 / 1000) - Signed(image_height) / 2;
}

Point PlaceImage(uint32_t placement, Extent screen, Extent image, int64_t x, int64_t y) {
  const int64_t across = Signed(screen.width) - Signed(image.width);
  const int64_t down = Signed(screen.height) - Signed(image.height);
  switch (static_cast<Placement>(placement)) {
    case Placement::kTopLeft:
      return {x, y};
    case Placement::kTopCentre:
      return {across / 2, y};
    case Placement::kTopRight:
      return {across - x, y};
    case Placement::kRightCentre:
      return {across - x, down / 2};
    case Placement::kBottomRight:
      return {across - x, down - y};
    case Placement::kBottomCentre:
      return {across / 2, down - y};
    case Placement::kBottomLeft:
      return {x, down - y};
    case Placement::kLeftCentre:
      return {x, down / 2};
    case Placement::kCentre:
      return {across / 2, SmallOnScreen(screen, image) ? GoldenSectionTop(screen.height, image.height) : down / 2};
  }
  return {x, y};
}

Extent ScaledLogoBox(Extent screen, Extent image) {
  if (image.width == 0 || image.height == 0) return {};
  Extent box{screen.width * 4 / 10, screen.height * 4 / 10};
  if (box.height * image.width < box.width * image.height) {
    box.width = image.width * screen.height * 4 / 10 / image.height;
  } else {
    box.height = image.height * screen.width * 4 / 10 / image.width;
  }
  return box;
}

Blit ClipToScreen(Point at, Extent image, Extent screen) {
  Blit blit;
  if (at.x < 0) {
    blit.source_x = static_cast<uint64_t>(-at.x);
  } else {
    blit.destination_x = static_cast<uint64_t>(at.x);
  }
  if (at.y < 0) {
    blit.source_y = static_cast<uint64_t>(-at.y);
  } else {
    blit.destination_y = static_cast<uint64_t>(at.y);
  }
  if (blit.source_x >= image.width || blit.destination_x >= screen.width) return {};
  if (blit.source_y >= image.height || blit.destination_y >= screen.height) return {};
  const uint64_t width = image.width - blit.source_x;
  const uint64_t height = image.height - blit.source_y;
  const uint64_t room_x = screen.width - blit.destination_x;
  const uint64_t room_y = screen.height - blit.destination_y;
  blit.width = width < room_x ? width : room_x;
  blit.height = height < room_y ? height : room_y;
  return blit;
}

}  // namespace engine
