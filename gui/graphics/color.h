// Colours. The API speaks 0xAARRGGBB with straight alpha; bitmaps hold premultiplied pixels in memory order blue,
// green, red, alpha, which is the Graphics Output blt pixel, so screen rows go to the frame buffer unchanged.
#pragma once

#include <cstdint>

namespace gui {

using Color = uint32_t;  // 0xAARRGGBB, straight alpha
using Pixel = uint32_t;  // 0xAARRGGBB, premultiplied

constexpr uint8_t AlphaOf(uint32_t c) { return static_cast<uint8_t>(c >> 24); }
constexpr uint8_t RedOf(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t GreenOf(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(uint32_t c) { return static_cast<uint8_t>(c); }
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// (a * b) / 255, rounded, for bytes.
constexpr uint32_t MulDiv255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

constexpr Pixel Premultiply(Color c) {
  const uint32_t a = AlphaOf(c);
  if (a == 255) return c;
  return Argb(a, MulDiv255(RedOf(c), a), MulDiv255(GreenOf(c), a), MulDiv255(BlueOf(c), a));
}

constexpr Color Unpremultiply(Pixel p) {
  const uint32_t a = AlphaOf(p);
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto un = [a](uint32_t v) { return v >= a ? 255u : (v * 255 + a / 2) / a; };
  return Argb(a, un(RedOf(p)), un(GreenOf(p)), un(BlueOf(p)));
}

// All four channels of a premultiplied pixel scaled by about s / 255: exact at 0 and 255, within one elsewhere, and
// never above the input, so that blends cannot overflow a channel.
constexpr Pixel ScalePixel(Pixel p, uint32_t s) {
  if (s == 255) return p;
  const uint32_t f = s + 1;
  return (((p & 0x00FF00FF) * f >> 8) & 0x00FF00FF) | (((p >> 8) & 0x00FF00FF) * f & 0xFF00FF00);
}

// Source over destination, both premultiplied.
constexpr Pixel BlendOver(Pixel dst, Pixel src) {
  const uint32_t a = AlphaOf(src);
  if (a == 255) return src;
  if (a == 0) return dst;
  return src + ScalePixel(dst, 255 - a);
}

}  // namespace gui
