/*
 * Makes bitmaps that own their pixels or point at a caller's, and copies, fills and compares them
 * row by row. Each operation touches just width pixels of a row, so bitmaps with different strides
 * work together. Create sets the stride to the width, so a Copy of a padded bitmap comes out
 * packed.
 */
#include "gui/graphics/bitmap.h"

#include <cstring>
#include <new>

namespace gui {

base::Result<Bitmap> Bitmap::Create(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return base::kInvalidParameter;
  Bitmap bitmap;
  bitmap.owned_.reset(new (std::nothrow) Pixel[static_cast<size_t>(width) * static_cast<size_t>(height)]());
  if (!bitmap.owned_) return base::kOutOfResources;
  bitmap.pixels_ = bitmap.owned_.get();
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.stride_ = width;
  return bitmap;
}

Bitmap Bitmap::Wrap(Pixel* pixels, int32_t width, int32_t height, int32_t stride) {
  // owned_ stays null here, so destroying the result frees nothing and the caller must keep the
  // pixels alive while it is in use.
  Bitmap bitmap;
  bitmap.pixels_ = pixels;
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.stride_ = stride;
  return bitmap;
}

base::Result<Bitmap> Bitmap::Copy() const {
  if (empty()) return Bitmap();
  Bitmap copy = TRY(Create(width_, height_));
  for (int32_t y = 0; y < height_; ++y) std::memcpy(copy.row(y), row(y), static_cast<size_t>(width_) * 4);
  copy.opaque_ = opaque_;
  return copy;
}

void Bitmap::Fill(Pixel value) { FillRect(bounds(), value); }

void Bitmap::FillRect(const IRect& rect, Pixel value) {
  const IRect r = rect.Intersect(bounds());
  for (int32_t y = r.top; y < r.bottom; ++y) {
    Pixel* p = row(y) + r.left;
    if (value == 0) {
      std::memset(p, 0, static_cast<size_t>(r.width()) * 4);
    } else {
      for (int32_t x = 0; x < r.width(); ++x) p[x] = value;
    }
  }
}

bool Bitmap::SamePixels(const Bitmap& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  for (int32_t y = 0; y < height_; ++y) {
    if (std::memcmp(row(y), other.row(y), static_cast<size_t>(width_) * 4) != 0) return false;
  }
  return true;
}

}  // namespace gui
