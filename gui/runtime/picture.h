// A decoded picture shared by the image cache and the views that show it: a picture replaced in the cache stays
// alive for as long as a view still holds it.
#pragma once

#include "gui/graphics/bitmap.h"
#include "gui/runtime/ref.h"

namespace gui {

class Picture : public RefCounted {
 public:
  explicit Picture(Bitmap bitmap) : bitmap_(std::move(bitmap)) {}
  const Bitmap& bitmap() const { return bitmap_; }
  int32_t width() const { return bitmap_.width(); }
  int32_t height() const { return bitmap_.height(); }

 private:
  Bitmap bitmap_;
};

}  // namespace gui
