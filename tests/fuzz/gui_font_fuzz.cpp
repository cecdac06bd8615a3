// Font files come from firmware volumes and USB sticks: a face made of any bytes draws text or is refused.
#include <cstddef>
#include <cstdint>

#include "gui/graphics/canvas.h"
#include "gui/graphics/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gui::FontHost host;
  auto face = host.AddFallbackFace(base::Bytes(data, size));
  if (!face) return 0;
  auto bitmap = gui::Bitmap::Create(64, 32);
  if (!bitmap) return 0;
  gui::Canvas canvas(bitmap.value());
  canvas.DrawText(u"Ag\u4E2D", 2, 24, {&host, face.value(), 16}, gui::Paint());
  return 0;
}
