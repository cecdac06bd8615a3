// Points, rectangles and affine transforms of the canvas. Rectangles are half-open: right and bottom lie outside.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gui {

// Holds the plain value types for positions, areas and transforms: whole-pixel and float
// rectangles, and a 2 x 3 matrix that maps between coordinate spaces. Shapes are mapped in double
// precision and stored as float; MapRect followed by RoundOut turns a transformed area into whole
// pixels. Rectangles may be inverted or empty, so callers test empty() before trusting a width or
// height.
struct Point {
  float x = 0;
  float y = 0;
};

// Whole-pixel rectangle, used for clips, dirty areas and bitmap parts.
struct IRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static constexpr IRect FromSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, x + width, y + height};
  }
  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
  // An inverted rectangle counts as empty as well as one of zero size, although its width() or
  // height() is then negative.
  constexpr bool empty() const { return right <= left || bottom <= top; }
  // The product is taken in 64 bits: 65536 x 65536 would not fit in 32.
  constexpr int64_t area() const { return empty() ? 0 : int64_t{width()} * height(); }
  constexpr bool Intersects(const IRect& o) const {
    return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  // Rectangles that do not overlap give the all-zero rectangle rather than an inverted one, so
  // that all empty results compare equal.
  constexpr IRect Intersect(const IRect& o) const {
    IRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.empty() ? IRect{} : r;
  }
  // An empty side is ignored instead of stretching the result towards its position, so a union can
  // be built up from a default IRect{}.
  constexpr IRect Union(const IRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  constexpr bool Contains(const IRect& o) const {
    return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
  }
  constexpr bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  constexpr IRect Offset(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  constexpr IRect Outset(int32_t d) const { return {left - d, top - d, right + d, bottom + d}; }
  friend constexpr bool operator==(const IRect&, const IRect&) = default;
};

struct Rect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  static constexpr Rect FromSize(float x, float y, float width, float height) { return {x, y, x + width, y + height}; }
  static constexpr Rect From(const IRect& r) {
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
            static_cast<float>(r.bottom)};
  }
  constexpr float width() const { return right - left; }
  constexpr float height() const { return bottom - top; }
  // The negated comparisons make a rectangle with a NaN edge empty, which right <= left would not.
  constexpr bool empty() const { return !(right > left) || !(bottom > top); }
  constexpr Rect Offset(float dx, float dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // A negative d grows the rectangle; one larger than half a side inverts it, and empty() then
  // reports true.
  constexpr Rect Inset(float d) const { return {left + d, top + d, right - d, bottom - d}; }
  // The smallest whole-pixel rectangle that covers this one.
  IRect RoundOut() const {
    // Floor and ceil round outward on both sides of zero: left -0.5 becomes -1, where a plain cast
    // would give 0 and lose a column.
    return {static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(top)),
            static_cast<int32_t>(std::ceil(right)), static_cast<int32_t>(std::ceil(bottom))};
  }
};

// x' = sx x + shx y + tx, y' = shy x + sy y + ty.
struct Matrix {
  // Brace initialisers follow this order, which pairs the factors of x (sx, shy) and then those of
  // y (shx, sy).
  double sx = 1, shy = 0, shx = 0, sy = 1, tx = 0, ty = 0;

  static Matrix Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static Matrix Scaling(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  // Rotation by degrees, clockwise on the screen (y grows downward), about (px, py).
  static Matrix Rotation(double degrees, double px = 0, double py = 0) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // The offsets keep the pivot fixed. For 90 degrees about (10, 0), c = 0 and s = 1 give tx = 10
    // and ty = -10, so (10, 0) maps to itself.
    return {c, s, -s, c, px - c * px + s * py, py - s * px - c * py};
  }

  // this, then other: the result maps p to other(this(p)).
  Matrix Then(const Matrix& o) const {
    return {sx * o.sx + shy * o.shx, sx * o.shy + shy * o.sy,       shx * o.sx + sy * o.shx,
            shx * o.shy + sy * o.sy, tx * o.sx + ty * o.shx + o.tx, tx * o.shy + ty * o.sy + o.ty};
  }
  // other first, then this: for concatenating onto a canvas transform.
  Matrix PreConcat(const Matrix& o) const { return o.Then(*this); }

  Point Map(double x, double y) const {
    return {static_cast<float>(sx * x + shx * y + tx), static_cast<float>(shy * x + sy * y + ty)};
  }
  // The new x waits in nx because the line for y still needs the old one.
  void MapInPlace(double& x, double& y) const {
    const double nx = sx * x + shx * y + tx;
    y = shy * x + sy * y + ty;
    x = nx;
  }
  bool IsTranslate() const { return sx == 1 && sy == 1 && shx == 0 && shy == 0; }
  // Mirroring by a negative scale passes, but a quarter turn does not, since it puts its factors
  // in the shears.
  bool IsAxisAligned() const { return shx == 0 && shy == 0; }
  double Determinant() const { return sx * sy - shy * shx; }
  // Returns false and leaves out untouched when the matrix flattens the plane or nearly so. out
  // must not be this matrix, because its fields are written while the originals are still being
  // read.
  bool Invert(Matrix& out) const {
    const double d = Determinant();
    if (std::fabs(d) < 1e-12) return false;
    const double id = 1.0 / d;
    out.sx = sy * id;
    out.shy = -shy * id;
    out.shx = -shx * id;
    out.sy = sx * id;
    // The offset is sent back through the inverse factors just computed. For x' = 2x + 5, out.sx
    // is 0.5 and out.tx is -2.5, so 11 returns to 3.
    out.tx = -tx * out.sx - ty * out.shx;
    out.ty = -tx * out.shy - ty * out.sy;
    return true;
  }
  // Bounds of a rectangle after mapping.
  Rect MapRect(const Rect& r) const {
    // All four corners are needed, as a rotation can make any of them the extreme one: {0, 0, 2,
    // 2} turned 90 degrees about the origin has bounds {-2, 0, 0, 2}.
    const Point p[4] = {Map(r.left, r.top), Map(r.right, r.top), Map(r.right, r.bottom), Map(r.left, r.bottom)};
    Rect out{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const Point& q : p) {
      out.left = std::min(out.left, q.x);
      out.top = std::min(out.top, q.y);
      out.right = std::max(out.right, q.x);
      out.bottom = std::max(out.bottom, q.y);
    }
    return out;
  }
};

}  // namespace gui
