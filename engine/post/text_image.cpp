#include "engine/post/text_image.h"

#include "engine/core/engine.h"
#include "engine/post/logo_drawing.h"
#include "uefi/firmware.h"
#include "uefi/hii.h"

namespace engine {

namespace {

constexpr uint64_t kLineHeight = 19;

uefi::BltPixel PixelOf(uint32_t colour) {
  return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16), 0};
}

}  // namespace

base::Status DrawTextImage(Engine& engine, base::Ucs2View text, int64_t x, int64_t y, uint32_t placement,
                           uint32_t foreground, uint32_t background) {
  if (uefi::Fw().system->ConOut == nullptr) return base::kNotReady;
  uefi::HiiFont* font = engine.strings().font();
  if (font == nullptr || engine.post().logo_active == 0) return base::kUnsupported;
  if (GetGopResolution(engine).width == 0) return base::kUnsupported;
  if (text.empty()) return base::kSuccess;
  base::Result<base::Text> line = base::Text::Copy(text);  // the font wants a terminated string
  if (!line.ok()) return line.status();

  uefi::FontDisplayInfo colours{};
  colours.ForegroundColor = PixelOf(foreground);
  colours.BackgroundColor = PixelOf(background);
  uefi::ImageOutput* image = nullptr;
  uefi::HiiRowInfo* rows = nullptr;
  uint64_t row_count = 0;
  const base::Status rendered = uefi::ToStatus(font->StringToImage(font, uefi::hii_out::kIgnoreLineBreak, line->c_str(),
                                                                   &colours, &image, 0, 0, &rows, &row_count, nullptr));
  if (rendered.IsError() || image == nullptr || image->Image.Bitmap == nullptr) {
    if (image != nullptr) uefi::PoolFree(image->Image.Bitmap);
    uefi::PoolFree(image);
    uefi::PoolFree(rows);
    return rendered.IsError() ? rendered : base::kDeviceError;
  }
  // The font may hand back a larger picture than the line (a whole page of it); the row says what the line took.
  uint64_t width = image->Width;
  uint64_t height = image->Height;
  if (rows != nullptr && row_count != 0) {
    if (rows[0].LineWidth < width) width = rows[0].LineWidth;
    if (rows[0].LineHeight < height) height = rows[0].LineHeight;
  }
  if (height > kLineHeight) height = kLineHeight;
  const std::span<const uint32_t> pixels(reinterpret_cast<const uint32_t*>(image->Image.Bitmap),
                                         size_t{image->Width} * image->Height);
  const base::Status drawn = BltImageAligned(engine, pixels, placement, {width, height}, x, y, image->Width);
  uefi::PoolFree(image->Image.Bitmap);
  uefi::PoolFree(image);
  uefi::PoolFree(rows);
  return drawn.IsError() ? drawn : rendered;
}

}  // namespace engine
