// How the canvas draws: colour, fill or stroke, anti-aliasing, blur, opacity and a colour matrix.
#pragma once

#include <array>
#include <cstdint>

#include "gui/graphics/color.h"

namespace gui {

// A 4 x 5 matrix over straight-alpha channels 0..255: each output row r', g', b', a' is
// m[0] r + m[1] g + m[2] b + m[3] a + m[4].
struct ColorMatrix {
  std::array<float, 20> m = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  Color Apply(Color c) const;
};

enum class PaintStyle : uint8_t { kFill, kStroke };

// kNormal blurs the shape; kOuter keeps only the blurred part outside the shape (a glow).
enum class BlurStyle : uint8_t { kNone, kNormal, kOuter };

struct Paint {
  Color color = 0xFF000000;
  uint8_t alpha = 255;  // extra opacity, multiplied with the colour's and a bitmap's own
  PaintStyle style = PaintStyle::kFill;
  float stroke_width = 1;
  bool anti_alias = true;
  bool filter_bitmap = true;  // bilinear sampling when a bitmap is scaled or rotated
  BlurStyle blur = BlurStyle::kNone;
  float blur_radius = 0;
  const ColorMatrix* color_matrix = nullptr;  // bitmaps only
};

}  // namespace gui
