// A 32-bit premultiplied bitmap. Its size is checked once, here, where it is made; everything that draws into it
// may then trust width, height and stride.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/result.h"
#include "gui/graphics/color.h"
#include "gui/graphics/geometry.h"

namespace gui {

class Bitmap {
 public:
  // Larger than any screen or picture that the setup shows; keeps width x height x 4 far inside 32 bits.
  static constexpr int32_t kMaxDimension = 8192;

  Bitmap() = default;
  // Cleared to transparent.
  static base::Result<Bitmap> Create(int32_t width, int32_t height);
  // Pixels that someone else owns, stride in pixels.
  static Bitmap Wrap(Pixel* pixels, int32_t width, int32_t height, int32_t stride);

  Bitmap(Bitmap&&) noexcept = default;
  Bitmap& operator=(Bitmap&&) noexcept = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  base::Result<Bitmap> Copy() const;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t stride() const { return stride_; }
  bool empty() const { return pixels_ == nullptr; }
  IRect bounds() const { return {0, 0, width_, height_}; }
  size_t byte_size() const { return static_cast<size_t>(height_) * static_cast<size_t>(stride_) * 4; }

  Pixel* row(int32_t y) { return pixels_ + static_cast<ptrdiff_t>(y) * stride_; }
  const Pixel* row(int32_t y) const { return pixels_ + static_cast<ptrdiff_t>(y) * stride_; }
  Pixel& at(int32_t x, int32_t y) { return row(y)[x]; }
  Pixel at(int32_t x, int32_t y) const { return row(y)[x]; }
  Pixel* pixels() { return pixels_; }
  const Pixel* pixels() const { return pixels_; }

  // A hint that every pixel has alpha 255, so that drawing it copies instead of blending.
  bool opaque() const { return opaque_; }
  void set_opaque(bool opaque) { opaque_ = opaque; }

  void Fill(Pixel value);
  void FillRect(const IRect& rect, Pixel value);
  bool SamePixels(const Bitmap& other) const;

 private:
  std::unique_ptr<Pixel[]> owned_;
  Pixel* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  bool opaque_ = false;
};

}  // namespace gui
