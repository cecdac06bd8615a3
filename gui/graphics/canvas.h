// The canvas: everything the toolkit draws goes through it, into a premultiplied Bitmap. Shapes are rasterised
// with anti-aliasing; a bitmap drawn without scaling or rotation is copied span by span (opaque runs copied, clear
// runs skipped), since that is the common case and a generic blend costs a whole frame on the emulated machine.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/buffer.h"
#include "gui/graphics/bitmap.h"
#include "gui/graphics/geometry.h"
#include "gui/graphics/paint.h"
#include "gui/graphics/path.h"

namespace gui {

class FontHost;
class Typeface;

// What text is drawn with: the face (null: the host's default), the size in pixels and the paint.
struct TextStyle {
  FontHost* host = nullptr;
  Typeface* face = nullptr;
  float size = 12;
};

class Canvas {
 public:
  explicit Canvas(Bitmap& target);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Bitmap& target() { return target_; }

  // State: transform and clip. Restore without a matching Save does nothing.
  void Save();
  void Restore();
  int save_count() const { return static_cast<int>(stack_.size()); }

  void Translate(float dx, float dy);
  void Scale(float sx, float sy);
  void Rotate(float degrees, float px, float py);
  void Concat(const Matrix& m);
  const Matrix& matrix() const { return state_.matrix; }

  // A rectangle under a transform without rotation clips to whole pixels; anything else clips through a mask.
  void ClipRect(const Rect& rect);
  void ClipPath(const Path& path);
  // The device pixels that drawing may still touch.
  IRect clip_bounds() const { return state_.clip; }

  // Every pixel inside the clip becomes this colour, without blending.
  void Clear(Color color);

  void DrawRect(const Rect& rect, const Paint& paint);
  void DrawRoundRect(const Rect& rect, float rx, float ry, const Paint& paint);
  void DrawOval(const Rect& rect, const Paint& paint);
  void DrawLine(float x0, float y0, float x1, float y1, const Paint& paint);
  void DrawPolyline(const Point* points, size_t count, const Paint& paint);
  void DrawPath(const Path& path, const Paint& paint);

  // The bitmap's part src (whole bitmap when null) into dst; paint may be null.
  void DrawBitmap(const Bitmap& bitmap, float x, float y, const Paint* paint = nullptr);
  void DrawBitmapRect(const Bitmap& bitmap, const IRect* src, const Rect& dst, const Paint* paint = nullptr);

  // Text on a baseline; returns the advance in pixels. Characters missing from the face come from the host's
  // fallback faces.
  float DrawText(std::u16string_view text, float x, float baseline, const TextStyle& style, const Paint& paint);

  // Characters placed by the caller (x of each pen position, colour of each), one baseline; no kerning is added.
  struct PlacedChar {
    char32_t code;
    float x;
    Color color;
  };
  void DrawCharRun(const PlacedChar* chars, size_t count, float baseline, const TextStyle& style, const Paint& paint);

  // The device pixels that drawing has changed since the canvas was made (a bound, not an exact set).
  IRect touched() const { return touched_; }

  // Blurs the target's pixels inside rect (and the clip) in place.
  void BlurPixels(const IRect& rect, int radius);

 private:
  struct State {
    Matrix matrix;
    IRect clip;
    int mask = -1;  // index into masks_, or -1
  };
  struct Mask {
    IRect bounds;
    base::Buffer coverage;  // bounds.width() x bounds.height()
  };
  // An 8-bit coverage image in device space, for blurred shapes and text.
  struct Coverage {
    IRect bounds;
    base::Buffer data;
    uint8_t* row(int32_t y) {
      return data.data() + static_cast<size_t>(y - bounds.top) * static_cast<size_t>(bounds.width());
    }
  };

  void FillDevicePath(const Path& device_path, const Paint& paint, Pixel color);
  bool RasterizeInto(const Path& device_path, bool anti_alias, Coverage& out);
  void BlendCoverage(Coverage& coverage, Pixel color);
  void BlendSpan(int32_t y, int32_t x, int32_t length, const uint8_t* covers, Pixel color);
  const uint8_t* MaskRow(int32_t y, int32_t x) const;
  void ApplyBlur(Coverage& coverage, const Paint& paint);
  Path ToDevice(const Path& path) const;
  float MaxScale() const;
  void BlitTranslated(const Bitmap& bitmap, const IRect& src, int32_t dx, int32_t dy, const Paint* paint);
  void BlitTransformed(const Bitmap& bitmap, const IRect& src, const Rect& dst, const Paint* paint);

  void Touch(const IRect& r) { touched_ = touched_.Union(r); }

  Bitmap& target_;
  IRect touched_;
  State state_;
  std::vector<State> stack_;
  std::vector<Mask> masks_;
};

}  // namespace gui
