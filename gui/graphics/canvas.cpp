/*
 * Draws shapes, bitmaps and text into a premultiplied Bitmap. A path is flattened, stroked if
 * asked, mapped to device space and rasterised by AGG; its coverage reaches the target through
 * BlendSpan, which glyphs share, while bitmaps go through a row copy or a resampling route. These
 * routes share one State: the matrix, a clip rectangle and the index of an optional mask. The clip
 * starts as the target's bounds and can only shrink until a Restore, which is what lets the pixel
 * loops index rows directly. Save and Restore handle the state as a whole, so clip and mask stay
 * in step.
 */
#include "gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// agg_blur.h uses renderer_base without including it.
// clang-format off
#include "agg_basics.h"
#include "agg_renderer_base.h"
#include "agg_blur.h"
// clang-format on
#include "agg_gamma_functions.h"
#include "agg_image_accessors.h"
#include "agg_pixfmt_gray.h"
#include "agg_pixfmt_rgba.h"
#include "agg_rasterizer_scanline_aa.h"
#include "agg_rendering_buffer.h"
#include "agg_scanline_u.h"
#include "agg_span_image_filter_rgba.h"
#include "agg_span_interpolator_linear.h"
#include "agg_trans_affine.h"
#include "gui/graphics/font.h"

namespace gui {
namespace {

using Rasterizer = agg::rasterizer_scanline_aa<>;
using PixelFormat = agg::pixfmt_bgra32_pre;

Color ClampChannel(float v) {
  return static_cast<Color>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint32_t>(std::lround(v)));
}

// Closes each contour, since filling needs closed outlines; a contour with fewer than two points
// encloses nothing and is skipped.
void AddPath(Rasterizer& ras, const Path& path) {
  for (const Path::Contour& c : path.contours()) {
    if (c.points.size() < 2) continue;
    ras.move_to_d(c.points[0].x, c.points[0].y);
    for (size_t i = 1; i < c.points.size(); ++i) ras.line_to_d(c.points[i].x, c.points[i].y);
    ras.close_polygon();
  }
}

Pixel ToPixel(const agg::rgba8& c) { return Argb(c.a, c.r, c.g, c.b); }

// Copies a row of premultiplied pixels over another: opaque runs are copied whole, clear ones skipped.
void BlendRow(Pixel* dst, const Pixel* src, int32_t n, uint32_t alpha, const uint8_t* mask, bool opaque_source) {
  // With no mask and full alpha no source pixel needs scaling, which leaves a whole-row copy for
  // opaque sources or a choice by each pixel's own alpha.
  if (mask == nullptr && alpha == 255) {
    if (opaque_source) {
      std::memcpy(dst, src, static_cast<size_t>(n) * 4);
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      const Pixel s = src[i];
      const uint32_t a = s >> 24;
      if (a == 255) {
        dst[i] = s;
      } else if (a != 0) {
        // Premultiplied source-over: the source is added as it is, and for a = 64 the destination
        // keeps 191/255 of its value.
        dst[i] = s + ScalePixel(dst[i], 255 - a);
      }
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Alpha and mask fold into one factor: 128 under a mask value of 128 gives 64, which scales
    // the whole pixel, its alpha included.
    const uint32_t s = mask ? MulDiv255(alpha, mask[i]) : alpha;
    if (s == 0 || src[i] == 0) continue;
    dst[i] = BlendOver(dst[i], ScalePixel(src[i], s));
  }
}

}  // namespace

// Treats m as four rows of five for red, green, blue and alpha, starting at 0, 5, 10 and 15. The
// fifth value of a row is an offset in 0 to 255 units. The input is plain colour, so callers
// unpremultiply before this and premultiply after it.
Color ColorMatrix::Apply(Color c) const {
  const float r = RedOf(c), g = GreenOf(c), b = BlueOf(c), a = AlphaOf(c);
  auto row = [&](int i) { return m[i] * r + m[i + 1] * g + m[i + 2] * b + m[i + 3] * a + m[i + 4]; };
  return Argb(ClampChannel(row(15)), ClampChannel(row(0)), ClampChannel(row(5)), ClampChannel(row(10)));
}

// Keeps a reference, so the bitmap must outlive the canvas.
Canvas::Canvas(Bitmap& target) : target_(target) { state_.clip = target.bounds(); }

// Copies the mask's index, not its pixels.
void Canvas::Save() { stack_.push_back(state_); }

void Canvas::Restore() {
  if (stack_.empty()) return;
  state_ = stack_.back();
  stack_.pop_back();
  // Masks made after the restored state are no longer reachable.
  while (static_cast<int>(masks_.size()) > state_.mask + 1) masks_.pop_back();
}

void Canvas::Translate(float dx, float dy) { Concat(Matrix::Translation(dx, dy)); }
void Canvas::Scale(float sx, float sy) { Concat(Matrix::Scaling(sx, sy)); }
void Canvas::Rotate(float degrees, float px, float py) { Concat(Matrix::Rotation(degrees, px, py)); }
// The clip is held in device pixels, so a new matrix affects later calls and leaves the present
// clip alone.
void Canvas::Concat(const Matrix& m) { state_.matrix = state_.matrix.PreConcat(m); }

// Returns the longer of the mapped unit steps along x and y: scaling by 2 and 3 gives 3, and
// rotation doesn't change it. Callers pass it to set_curve_scale before mapping, so that curves
// suit their size on the device.
float Canvas::MaxScale() const {
  const Matrix& m = state_.matrix;
  return static_cast<float>(std::max(std::hypot(m.sx, m.shy), std::hypot(m.shx, m.sy)));
}

// Marks each contour closed, which suits filling. An open line must go through StrokeOutline
// first, as in DrawPath, or it would gain a closing edge.
Path Canvas::ToDevice(const Path& path) const {
  Path out;
  for (const Path::Contour& c : path.contours()) {
    std::vector<Point> points;
    points.reserve(c.points.size());
    for (const Point& p : c.points) points.push_back(state_.matrix.Map(p.x, p.y));
    out.AddPolyline(points, true);
  }
  return out;
}

void Canvas::ClipRect(const Rect& rect) {
  if (!state_.matrix.IsAxisAligned()) {
    Path path;
    path.AddRect(rect);
    ClipPath(path);
    return;
  }
  const Rect r = state_.matrix.MapRect(rect);
  // Rounding to the nearest pixel lets rectangles that share an edge meet without gap or overlap:
  // 10.4 to 20.6 becomes 10 to 21, the right edge being exclusive.
  const IRect device{static_cast<int32_t>(std::lround(r.left)), static_cast<int32_t>(std::lround(r.top)),
                     static_cast<int32_t>(std::lround(r.right)), static_cast<int32_t>(std::lround(r.bottom))};
  state_.clip = state_.clip.Intersect(device);
}

// Rasterises the path over the current clip, multiplies in the mask in force and appends the
// result as a new mask. Older masks stay in masks_, because saved states may refer to them by
// index.
void Canvas::ClipPath(const Path& path) {
  Path scaled = path;
  scaled.set_curve_scale(MaxScale());
  Coverage coverage;
  // The mask spans the clip as it is before this call narrows it. Later clips under this mask are
  // no larger, so each pixel inside them has an entry, which MaskRow relies on.
  coverage.bounds = state_.clip;
  if (coverage.bounds.empty()) return;
  const Path device = ToDevice(scaled);
  if (!RasterizeInto(device, true, coverage)) {
    state_.clip = {};  // no memory for the mask: draw nothing rather than outside the clip
    return;
  }
  // Combine with the mask in force.
  for (int32_t y = coverage.bounds.top; y < coverage.bounds.bottom; ++y) {
    const uint8_t* old = MaskRow(y, coverage.bounds.left);
    if (old == nullptr) continue;
    uint8_t* row = coverage.row(y);
    // Coverages multiply, so a pixel at 128 in both paths ends up at 64.
    for (int32_t x = 0; x < coverage.bounds.width(); ++x) row[x] = static_cast<uint8_t>(MulDiv255(row[x], old[x]));
  }
  masks_.push_back(Mask{coverage.bounds, std::move(coverage.data)});
  state_.mask = static_cast<int>(masks_.size()) - 1;
  const Rect b = device.Bounds();
  state_.clip = state_.clip.Intersect(b.RoundOut());
}

// Returns the mask bytes from pixel x of row y onwards, or null for no mask, which callers take as
// full coverage. Nothing is checked here: the point must lie within the mask's bounds. With bounds
// 50 wide starting at (10, 20), pixel (15, 22) is at 2 * 50 + 5 = 105.
const uint8_t* Canvas::MaskRow(int32_t y, int32_t x) const {
  if (state_.mask < 0) return nullptr;
  const Mask& m = masks_[static_cast<size_t>(state_.mask)];
  return m.coverage.data() + static_cast<size_t>(y - m.bounds.top) * static_cast<size_t>(m.bounds.width()) +
         static_cast<size_t>(x - m.bounds.left);
}

void Canvas::Clear(Color color) {
  const Pixel p = Premultiply(color);
  Touch(state_.clip);
  if (state_.mask < 0) {
    target_.FillRect(state_.clip, p);
    return;
  }
  for (int32_t y = state_.clip.top; y < state_.clip.bottom; ++y) {
    const uint8_t* m = MaskRow(y, state_.clip.left);
    Pixel* row = target_.row(y) + state_.clip.left;
    for (int32_t x = 0; x < state_.clip.width(); ++x) {
      if (m[x] != 0) row[x] = m[x] == 255 ? p : BlendOver(ScalePixel(row[x], 255 - m[x]), ScalePixel(p, m[x]));
    }
  }
}

// The caller sets out.bounds; this allocates one coverage byte for each of its pixels. False means
// empty bounds or no memory, while a path that misses the bounds still returns true.
bool Canvas::RasterizeInto(const Path& device_path, bool anti_alias, Coverage& out) {
  if (out.bounds.empty()) return false;
  auto data =
      base::Buffer::Allocate(static_cast<size_t>(out.bounds.width()) * static_cast<size_t>(out.bounds.height()));
  if (!data) return false;
  out.data = std::move(data.value());
  Rasterizer ras;
  if (!anti_alias) ras.gamma(agg::gamma_threshold(0.5));
  ras.clip_box(out.bounds.left, out.bounds.top, out.bounds.right, out.bounds.bottom);
  AddPath(ras, device_path);
  if (!ras.rewind_scanlines()) return true;
  agg::scanline_u8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    const int y = sl.y();
    if (y < out.bounds.top || y >= out.bounds.bottom) continue;
    uint8_t* row = out.row(y);
    unsigned spans = sl.num_spans();
    for (auto span = sl.begin(); spans-- > 0; ++span) {
      int32_t x = span->x, n = span->len;
      const uint8_t* covers = span->covers;
      if (x < out.bounds.left) {
        covers += out.bounds.left - x;
        n -= out.bounds.left - x;
        x = out.bounds.left;
      }
      n = std::min(n, out.bounds.right - x);
      // Copying is enough, since the rasteriser has already merged overlapping contours and yields
      // each row once.
      if (n > 0) std::memcpy(row + (x - out.bounds.left), covers, static_cast<size_t>(n));
    }
  }
  return true;
}

// The last step for shapes, blurred coverage and glyphs. It clips the span itself, so callers may
// pass one that sticks out: x = 5 and length 10 against a clip starting at 8 become covers + 3,
// length 7 and x = 8. x must change last, because the other two use its old value.
void Canvas::BlendSpan(int32_t y, int32_t x, int32_t length, const uint8_t* covers, Pixel color) {
  const IRect& clip = state_.clip;
  if (y < clip.top || y >= clip.bottom) return;
  if (x < clip.left) {
    covers += clip.left - x;
    length -= clip.left - x;
    x = clip.left;
  }
  length = std::min(length, clip.right - x);
  if (length <= 0) return;
  Touch({x, y, x + length, y + 1});
  Pixel* dst = target_.row(y) + x;
  const uint8_t* mask = MaskRow(y, x);
  const bool opaque = AlphaOf(color) == 255;
  for (int32_t i = 0; i < length; ++i) {
    uint32_t c = covers[i];
    if (mask) c = MulDiv255(c, mask[i]);
    if (c == 0) continue;
    dst[i] = (c == 255 && opaque) ? color : BlendOver(dst[i], ScalePixel(color, c));
  }
}

// Blurred coverage can reach past the clip by its margin, so it is cut here and the row pointer
// moves along by the same distance.
void Canvas::BlendCoverage(Coverage& coverage, Pixel color) {
  const IRect area = coverage.bounds.Intersect(state_.clip);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    BlendSpan(y, area.left, area.width(), coverage.row(y) + (area.left - coverage.bounds.left), color);
  }
}

void Canvas::ApplyBlur(Coverage& coverage, const Paint& paint) {
  // AGG's stack blur handles radii up to 254, hence the clamp. A radius below 0.5 rounds to 0 and
  // leaves the coverage unchanged.
  const unsigned radius = static_cast<unsigned>(std::lround(std::clamp(paint.blur_radius, 0.0f, 254.0f)));
  if (radius == 0) return;
  base::Buffer original;
  if (paint.blur == BlurStyle::kOuter) {
    auto copy = base::Buffer::CopyOf(coverage.data);
    if (!copy) return;
    original = std::move(copy.value());
  }
  agg::rendering_buffer buffer(coverage.data.data(), static_cast<unsigned>(coverage.bounds.width()),
                               static_cast<unsigned>(coverage.bounds.height()), coverage.bounds.width());
  agg::pixfmt_gray8 image(buffer);
  agg::stack_blur_gray8(image, radius, radius);
  if (paint.blur == BlurStyle::kOuter) {
    for (size_t i = 0; i < coverage.data.size(); ++i) {
      // Takes the sharp shape out of its own blur: where the original was 255 nothing remains, and
      // where it was 0 the blur stays whole. The copy was needed because the blur overwrites its
      // input.
      coverage.data[i] = static_cast<uint8_t>(MulDiv255(coverage.data[i], 255 - original[i]));
    }
  }
}

// Expects a path in device space and a colour already premultiplied and scaled by the paint's
// alpha. Without blur, spans stream straight to BlendSpan; a blur needs the whole coverage image
// first, because each result depends on neighbouring pixels.
void Canvas::FillDevicePath(const Path& device_path, const Paint& paint, Pixel color) {
  if (state_.clip.empty() || AlphaOf(color) == 0) return;
  if (paint.blur != BlurStyle::kNone && paint.blur_radius > 0) {
    const int32_t margin = static_cast<int32_t>(paint.blur_radius) + 2;
    Coverage coverage;
    // Both rectangles grow by the margin, since a shape just outside the clip can still blur into
    // it. A radius of 4.6 gives 4 + 2 = 6 pixels, enough for the 5 that ApplyBlur rounds it to.
    coverage.bounds = device_path.Bounds().RoundOut().Outset(margin).Intersect(state_.clip.Outset(margin));
    if (!RasterizeInto(device_path, paint.anti_alias, coverage)) return;
    ApplyBlur(coverage, paint);
    BlendCoverage(coverage, color);
    return;
  }
  Rasterizer ras;
  if (!paint.anti_alias) ras.gamma(agg::gamma_threshold(0.5));
  ras.clip_box(state_.clip.left, state_.clip.top, state_.clip.right, state_.clip.bottom);
  AddPath(ras, device_path);
  if (!ras.rewind_scanlines()) return;
  agg::scanline_u8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    unsigned spans = sl.num_spans();
    for (auto span = sl.begin(); spans-- > 0; ++span) BlendSpan(sl.y(), span->x, span->len, span->covers, color);
  }
}

void Canvas::DrawPath(const Path& path, const Paint& paint) {
  const Pixel color = ScalePixel(Premultiply(paint.color), paint.alpha);
  Path source = path;
  source.set_curve_scale(MaxScale());
  // The outline is built before mapping, so the stroke scales with the transform: width 2 under a
  // scale of 3 covers 6 pixels.
  if (paint.style == PaintStyle::kStroke) source = source.StrokeOutline(paint.stroke_width);
  FillDevicePath(ToDevice(source), paint, color);
}

void Canvas::DrawRect(const Rect& rect, const Paint& paint) {
  Path path;
  if (paint.style == PaintStyle::kStroke) {
    // A ring, so that corners stay square.
    const float h = paint.stroke_width / 2;
    // A 10 x 10 rectangle with a stroke of 2 gets an outer edge of 12 x 12 and an inner one of 8 x
    // 8. The inner edge runs counter-clockwise to cancel the outer winding under AGG's default
    // non-zero rule, which leaves the hole. A rectangle no larger than its stroke has no inner
    // edge and comes out solid.
    path.AddRect({rect.left - h, rect.top - h, rect.right + h, rect.bottom + h});
    if (rect.width() > paint.stroke_width && rect.height() > paint.stroke_width) {
      path.AddRect(rect.Inset(h), Path::Direction::kCounterClockwise);
    }
    Paint fill = paint;
    fill.style = PaintStyle::kFill;
    return DrawPath(path, fill);
  }
  // The common case: a solid, unrotated rectangle on whole pixels.
  if (state_.matrix.IsAxisAligned() && paint.blur == BlurStyle::kNone && state_.mask < 0) {
    const Rect d = state_.matrix.MapRect(rect);
    // Whole-pixel edges have no partial coverage, so the rasteriser can be skipped; an edge at
    // 10.5 falls through to DrawPath.
    if (d.left == std::floor(d.left) && d.top == std::floor(d.top) && d.right == std::floor(d.right) &&
        d.bottom == std::floor(d.bottom)) {
      const Pixel color = ScalePixel(Premultiply(paint.color), paint.alpha);
      const IRect area = d.RoundOut().Intersect(state_.clip);
      if (color != 0) Touch(area);
      if (AlphaOf(color) == 255) {
        target_.FillRect(area, color);
      } else if (color != 0) {
        for (int32_t y = area.top; y < area.bottom; ++y) {
          Pixel* row = target_.row(y);
          for (int32_t x = area.left; x < area.right; ++x) row[x] = BlendOver(row[x], color);
        }
      }
      return;
    }
  }
  path.AddRect(rect);
  DrawPath(path, paint);
}

void Canvas::DrawRoundRect(const Rect& rect, float rx, float ry, const Paint& paint) {
  if (rx <= 0 || ry <= 0) return DrawRect(rect, paint);
  Path path;
  if (paint.style == PaintStyle::kStroke) {
    const float h = paint.stroke_width / 2;
    // The radii move with the edges, which keeps the ring equally thick round the corners: radius
    // 10 with a stroke of 4 gives 12 outside and 8 inside.
    path.AddRoundRect({rect.left - h, rect.top - h, rect.right + h, rect.bottom + h}, rx + h, ry + h);
    if (rect.width() > paint.stroke_width && rect.height() > paint.stroke_width) {
      path.AddRoundRect(rect.Inset(h), std::max(0.0f, rx - h), std::max(0.0f, ry - h),
                        Path::Direction::kCounterClockwise);
    }
    Paint fill = paint;
    fill.style = PaintStyle::kFill;
    return DrawPath(path, fill);
  }
  path.AddRoundRect(rect, rx, ry);
  DrawPath(path, paint);
}

void Canvas::DrawOval(const Rect& rect, const Paint& paint) {
  Path path;
  path.AddOval(rect);
  DrawPath(path, paint);
}

void Canvas::DrawLine(float x0, float y0, float x1, float y1, const Paint& paint) {
  const Point points[2] = {{x0, y0}, {x1, y1}};
  DrawPolyline(points, 2, paint);
}

void Canvas::DrawPolyline(const Point* points, size_t count, const Paint& paint) {
  if (count == 0) return;
  Path path;
  path.AddPolyline({points, count}, false);
  // An open line has no inside to fill, so the paint's own style is overridden.
  Paint stroke = paint;
  stroke.style = PaintStyle::kStroke;
  DrawPath(path, stroke);
}

void Canvas::DrawBitmap(const Bitmap& bitmap, float x, float y, const Paint* paint) {
  DrawBitmapRect(bitmap, nullptr,
                 Rect::FromSize(x, y, static_cast<float>(bitmap.width()), static_cast<float>(bitmap.height())), paint);
}

void Canvas::DrawBitmapRect(const Bitmap& bitmap, const IRect* src_part, const Rect& dst, const Paint* paint) {
  if (bitmap.empty() || dst.empty() || state_.clip.empty()) return;
  const IRect src = src_part ? src_part->Intersect(bitmap.bounds()) : bitmap.bounds();
  if (src.empty()) return;
  const Matrix& m = state_.matrix;
  const bool plain_paint = paint == nullptr || (paint->blur == BlurStyle::kNone);
  // Pixels map one to one only without scaling and with the corner on a whole pixel. The sum
  // decides: dst.left = 10.5 with tx = 0.5 lands on 11 and qualifies.
  if (m.IsTranslate() && plain_paint && dst.width() == static_cast<float>(src.width()) &&
      dst.height() == static_cast<float>(src.height())) {
    const double x = dst.left + m.tx, y = dst.top + m.ty;
    if (x == std::floor(x) && y == std::floor(y)) {
      BlitTranslated(bitmap, src, static_cast<int32_t>(x), static_cast<int32_t>(y), paint);
      return;
    }
  }
  BlitTransformed(bitmap, src, dst, paint);
}

// dx and dy are where src's top left corner lands on the device. If the clip cuts off the two
// leftmost columns, reading starts at src.left + 2.
void Canvas::BlitTranslated(const Bitmap& bitmap, const IRect& src, int32_t dx, int32_t dy, const Paint* paint) {
  const IRect placed = IRect::FromSize(dx, dy, src.width(), src.height());
  const IRect area = placed.Intersect(state_.clip);
  if (area.empty()) return;
  const uint32_t alpha = paint ? paint->alpha : 255;
  if (alpha == 0) return;
  Touch(area);
  const ColorMatrix* matrix = paint ? paint->color_matrix : nullptr;
  std::vector<Pixel> filtered;
  if (matrix) filtered.resize(static_cast<size_t>(area.width()));
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const Pixel* s = bitmap.row(src.top + (y - dy)) + src.left + (area.left - dx);
    if (matrix) {
      for (int32_t i = 0; i < area.width(); ++i)
        filtered[static_cast<size_t>(i)] = Premultiply(matrix->Apply(Unpremultiply(s[i])));
      s = filtered.data();
    }
    // A colour matrix may lower the alpha, so the bitmap's opaque hint counts only without one.
    BlendRow(target_.row(y) + area.left, s, area.width(), alpha, MaskRow(y, area.left),
             bitmap.opaque() && matrix == nullptr);
  }
}

// Rasterises the destination rectangle as a shape and colours its spans from the bitmap, so
// rotated or fractional edges are anti-aliased. Sampling runs backwards, from each device pixel
// through an inverse matrix to the source.
void Canvas::BlitTransformed(const Bitmap& bitmap, const IRect& src, const Rect& dst, const Paint* paint) {
  // Source pixel space to device space: src -> dst rectangle -> canvas transform.
  const Matrix to_dst = Matrix::Translation(-src.left, -src.top)
                            .Then(Matrix::Scaling(static_cast<double>(dst.width()) / src.width(),
                                                  static_cast<double>(dst.height()) / src.height()))
                            .Then(Matrix::Translation(dst.left, dst.top));
  const Matrix to_device = to_dst.Then(state_.matrix);
  Matrix inverse;
  // A transform that squashes the picture to a line or point has no inverse and covers no area, so
  // nothing is drawn.
  if (!to_device.Invert(inverse)) return;

  Path quad;
  quad.AddRect(dst);
  const Path device = ToDevice(quad);

  // The view covers src alone, so filtering at its edge can't pick up neighbours from the rest of
  // the bitmap; the clone accessor repeats border pixels instead. AGG takes a mutable pointer,
  // though the pixels are just read here, and a stride in bytes, hence the factor 4.
  agg::rendering_buffer source_buffer(reinterpret_cast<agg::int8u*>(const_cast<Pixel*>(bitmap.row(src.top)) + src.left),
                                      static_cast<unsigned>(src.width()), static_cast<unsigned>(src.height()),
                                      bitmap.stride() * 4);
  PixelFormat source(source_buffer);
  agg::image_accessor_clone<PixelFormat> accessor(source);
  // The source buffer starts at src's corner.
  const Matrix from_part = Matrix::Translation(src.left, src.top).Then(to_device);
  Matrix part_inverse;
  if (!from_part.Invert(part_inverse)) return;
  agg::trans_affine affine(part_inverse.sx, part_inverse.shy, part_inverse.shx, part_inverse.sy, part_inverse.tx,
                           part_inverse.ty);
  agg::span_interpolator_linear<> interpolator(affine);
  agg::span_image_filter_rgba_bilinear<agg::image_accessor_clone<PixelFormat>, agg::span_interpolator_linear<>>
      bilinear(accessor, interpolator);
  agg::span_image_filter_rgba_nn<agg::image_accessor_clone<PixelFormat>, agg::span_interpolator_linear<>> nearest(
      accessor, interpolator);
  const bool filter = paint == nullptr || paint->filter_bitmap;
  const uint32_t alpha = paint ? paint->alpha : 255;
  const ColorMatrix* matrix = paint ? paint->color_matrix : nullptr;

  Rasterizer ras;
  ras.clip_box(state_.clip.left, state_.clip.top, state_.clip.right, state_.clip.bottom);
  AddPath(ras, device);
  if (!ras.rewind_scanlines()) return;
  agg::scanline_u8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  std::vector<agg::rgba8> colors;
  while (ras.sweep_scanline(sl)) {
    const int y = sl.y();
    unsigned spans = sl.num_spans();
    for (auto span = sl.begin(); spans-- > 0; ++span) {
      int32_t x = span->x, n = span->len;
      const uint8_t* covers = span->covers;
      if (x < state_.clip.left) {
        covers += state_.clip.left - x;
        n -= state_.clip.left - x;
        x = state_.clip.left;
      }
      n = std::min(n, state_.clip.right - x);
      if (n <= 0 || y < state_.clip.top || y >= state_.clip.bottom) continue;
      colors.resize(static_cast<size_t>(n));
      Touch({x, y, x + n, y + 1});
      if (filter) {
        bilinear.generate(colors.data(), x, y, static_cast<unsigned>(n));
      } else {
        nearest.generate(colors.data(), x, y, static_cast<unsigned>(n));
      }
      Pixel* out = target_.row(y) + x;
      const uint8_t* mask = MaskRow(y, x);
      for (int32_t i = 0; i < n; ++i) {
        Pixel p = ToPixel(colors[static_cast<size_t>(i)]);
        if (matrix) p = Premultiply(matrix->Apply(Unpremultiply(p)));
        // Edge coverage, alpha and mask multiply: 128 at alpha 128 counts as 64 before the mask.
        uint32_t c = MulDiv255(covers[i], alpha);
        if (mask) c = MulDiv255(c, mask[i]);
        if (c == 0 || p == 0) continue;
        out[i] = BlendOver(out[i], ScalePixel(p, c));
      }
    }
  }
}

// Moves a pen along the text and hands the placed characters to DrawCharRun. A character without a
// glyph is left out and adds no advance.
float Canvas::DrawText(std::u16string_view text, float x, float baseline, const TextStyle& style, const Paint& paint) {
  if (style.host == nullptr || style.size <= 0) return 0;
  const uint32_t size = static_cast<uint32_t>(std::lround(style.size));
  std::vector<PlacedChar> chars;
  int64_t pen = 0;  // 16.16
  int32_t previous_rsb = 0;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    Typeface* face = style.host->FaceFor(c, style.face);
    const Glyph* glyph = face ? style.host->GetGlyph(face, size, c) : nullptr;
    if (glyph == nullptr) continue;
    // The deltas are in 1/64 pixel and record how hinting shifted the glyphs' sides; their
    // difference is rounded to whole pixels. An lsb_delta of 20 after an rsb_delta of -20 gives
    // (40 + 32) >> 6 = 1 pixel.
    pen += static_cast<int64_t>(((glyph->lsb_delta - previous_rsb + 32) >> 6)) << 16;
    previous_rsb = glyph->rsb_delta;
    chars.push_back({c, static_cast<float>(x + static_cast<double>(pen) / 65536.0), paint.color});
    // Converts 26.6 to 16.16: an advance of 640, or 10 pixels, becomes 655360.
    pen += static_cast<int64_t>(glyph->advance) << 10;
  }
  DrawCharRun(chars.data(), chars.size(), baseline, style, paint);
  return static_cast<float>(static_cast<double>(pen) / 65536.0);
}

void Canvas::DrawCharRun(const PlacedChar* chars, size_t count, float baseline, const TextStyle& style,
                         const Paint& paint) {
  if (style.host == nullptr || style.size <= 0 || count == 0) return;
  const uint32_t size = static_cast<uint32_t>(std::lround(style.size));
  // Text follows the translation of the canvas; views rotate through compositing, not here.
  const double origin_x = state_.matrix.tx;
  const double origin_y = baseline + state_.matrix.ty;
  const bool blurred = paint.blur != BlurStyle::kNone && paint.blur_radius > 0;

  struct Placed {
    const Glyph* glyph;
    int32_t x, y;
    Pixel color;
  };
  // Glyphs are all placed before any is drawn, because the blurred route needs the bounds of the
  // whole run.
  std::vector<Placed> placed;
  placed.reserve(count);
  IRect bounds;
  for (size_t i = 0; i < count; ++i) {
    Typeface* face = style.host->FaceFor(chars[i].code, style.face);
    const Glyph* glyph = face ? style.host->GetGlyph(face, size, chars[i].code) : nullptr;
    if (glyph == nullptr || glyph->width == 0) continue;
    // Glyphs sit on whole pixels. top counts upwards from the baseline, so a baseline at 20 with
    // top 9 starts the image at row 11.
    const int32_t gx = static_cast<int32_t>(std::floor(origin_x + chars[i].x)) + glyph->left;
    const int32_t gy = static_cast<int32_t>(std::lround(origin_y)) - glyph->top;
    placed.push_back({glyph, gx, gy, ScalePixel(Premultiply(chars[i].color), paint.alpha)});
    bounds = bounds.Union(IRect::FromSize(gx, gy, glyph->width, glyph->height));
  }
  if (blurred) {
    // One blur for the whole run, in the paint's colour.
    const Pixel color = ScalePixel(Premultiply(paint.color), paint.alpha);
    const int32_t margin = static_cast<int32_t>(paint.blur_radius) + 2;
    Coverage coverage;
    coverage.bounds = bounds.Outset(margin).Intersect(state_.clip.Outset(margin));
    if (coverage.bounds.empty()) return;
    auto data = base::Buffer::Allocate(static_cast<size_t>(coverage.bounds.width()) *
                                       static_cast<size_t>(coverage.bounds.height()));
    if (!data) return;
    coverage.data = std::move(data.value());
    for (const Placed& p : placed) {
      const IRect g = IRect::FromSize(p.x, p.y, p.glyph->width, p.glyph->height).Intersect(coverage.bounds);
      for (int32_t y = g.top; y < g.bottom; ++y) {
        const uint8_t* s = p.glyph->coverage.data() +
                           static_cast<size_t>(y - p.y) * static_cast<size_t>(p.glyph->width) + (g.left - p.x);
        uint8_t* d = coverage.row(y) + (g.left - coverage.bounds.left);
        // Keeping the larger value where glyphs overlap avoids the byte overflow that a sum could
        // cause.
        for (int32_t k = 0; k < g.width(); ++k) d[k] = std::max(d[k], s[k]);
      }
    }
    ApplyBlur(coverage, paint);
    BlendCoverage(coverage, color);
    return;
  }
  for (const Placed& p : placed) {
    // Cutting the glyph to the clip first skips hidden rows; BlendSpan still applies the mask.
    const IRect g = IRect::FromSize(p.x, p.y, p.glyph->width, p.glyph->height).Intersect(state_.clip);
    for (int32_t y = g.top; y < g.bottom; ++y) {
      const uint8_t* s = p.glyph->coverage.data() + static_cast<size_t>(y - p.y) * static_cast<size_t>(p.glyph->width) +
                         (g.left - p.x);
      BlendSpan(y, g.left, g.width(), s, p.color);
    }
  }
}

// Gives AGG a view of just the area, with the target's stride, so pixels outside it neither change
// nor feed into the blur. The radius is in device pixels and ignores the matrix.
void Canvas::BlurPixels(const IRect& rect, int radius) {
  const IRect area = rect.Intersect(state_.clip);
  if (area.empty() || radius <= 0) return;
  agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(target_.row(area.top) + area.left),
                               static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()),
                               target_.stride() * 4);
  PixelFormat image(buffer);
  agg::stack_blur_rgba32(image, static_cast<unsigned>(radius), static_cast<unsigned>(radius));
}

}  // namespace gui
