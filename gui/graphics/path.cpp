/*
 * Builds paths as lists of straight-edged contours. Curves are flattened into points as they are
 * added, so Bounds and StrokeOutline deal only with polylines. The drawing calls extend the last
 * contour through Current, while the Add calls append a contour of their own. StrokeOutline turns
 * the lines into a new path of overlapping closed pieces that all wind the same way.
 */
#include "gui/graphics/path.h"

#include <algorithm>
#include <cmath>

namespace gui {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The shoelace sum, with the last point joined back to the first. The square (0,0), (1,0), (1,1),
// (0,1) gives +1, and its reverse gives -1.
double SignedArea(const std::vector<Point>& p) {
  double area = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % n];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return area / 2;
}

// Clockwise on the screen (y down) is a positive area here.
void Orient(std::vector<Point>& p, bool clockwise) {
  if ((SignedArea(p) > 0) != clockwise) std::reverse(p.begin(), p.end());
}

}  // namespace

// Returns the open contour that the next segment extends. After a closed contour it starts a new
// one at that contour's first point, so drawing on after Close continues from where the closed
// shape began. In an empty path the new contour has no points, and the callers then start it at
// (0, 0).
Path::Contour& Path::Current() {
  if (contours_.empty() || contours_.back().closed) {
    Contour c;
    if (!contours_.empty() && !contours_.back().points.empty()) c.points.push_back(contours_.back().points.front());
    contours_.push_back(std::move(c));
  }
  return contours_.back();
}

void Path::MoveTo(float x, float y) {
  // Consecutive moves replace one another, so a lone starting point is not left behind to be
  // stroked as a dot.
  if (!contours_.empty() && contours_.back().points.size() == 1 && !contours_.back().closed) {
    contours_.back().points[0] = {x, y};
    return;
  }
  contours_.push_back(Contour{{{x, y}}, false});
}

void Path::LineTo(float x, float y) {
  Contour& c = Current();
  if (c.points.empty()) c.points.push_back({0, 0});
  c.points.push_back({x, y});
}

// The step count grows with the square root of the length: at scale 1, a length of 100 gives 10 *
// 2 + 2 = 22 steps. The result is between 2 and 128, so a huge curve cannot flood the contour with
// points.
int Path::CurveSteps(float length) const {
  const int steps = static_cast<int>(std::sqrt(std::max(0.0f, length * curve_scale_)) * 2.0f) + 2;
  return std::min(steps, 128);
}

void Path::QuadTo(float cx, float cy, float x, float y) {
  Contour& c = Current();
  if (c.points.empty()) c.points.push_back({0, 0});
  // Copied by value, because push_back below may move the points and leave a reference dangling.
  const Point p0 = c.points.back();
  // The control polygon is never shorter than the curve, so the estimate errs towards more steps.
  const float length = std::hypot(cx - p0.x, cy - p0.y) + std::hypot(x - cx, y - cy);
  const int steps = CurveSteps(length);
  // Starts at 1 because p0 is already in the contour; at i = steps, t is exactly 1 and the last
  // point lands on the end point.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / steps, u = 1 - t;
    c.points.push_back({u * u * p0.x + 2 * u * t * cx + t * t * x, u * u * p0.y + 2 * u * t * cy + t * t * y});
  }
}

void Path::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  Contour& c = Current();
  if (c.points.empty()) c.points.push_back({0, 0});
  const Point p0 = c.points.back();
  const float length =
      std::hypot(c1x - p0.x, c1y - p0.y) + std::hypot(c2x - c1x, c2y - c1y) + std::hypot(x - c2x, y - c2y);
  const int steps = CurveSteps(length);
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / steps, u = 1 - t;
    // The four Bernstein weights, which add up to 1 for every t.
    const float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    c.points.push_back({a * p0.x + b * c1x + d * c2x + e * x, a * p0.y + b * c1y + d * c2y + e * y});
  }
}

// Only sets a flag: the closing edge is implied and the first point is not repeated, which is why
// StrokeOutline wraps its index.
void Path::Close() {
  if (!contours_.empty()) contours_.back().closed = true;
}

void Path::AddPolyline(std::span<const Point> points, bool closed) {
  if (points.empty()) return;
  contours_.push_back(Contour{std::vector<Point>(points.begin(), points.end()), closed});
}

void Path::AddRect(const Rect& r, Direction direction) {
  std::vector<Point> p = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  if (direction == Direction::kCounterClockwise) std::reverse(p.begin(), p.end());
  contours_.push_back(Contour{std::move(p), true});
}

void Path::AddRoundRect(const Rect& r, float rx, float ry, Direction direction) {
  // Radii are limited to half a side, so that opposite corners meet at most and do not cross; a
  // zero radius leaves a plain rectangle.
  rx = std::clamp(rx, 0.0f, r.width() / 2);
  ry = std::clamp(ry, 0.0f, r.height() / 2);
  if (rx <= 0 || ry <= 0) return AddRect(r, direction);
  // Estimates the length of one quarter arc: for equal radii r it is 1.6 r, against the true 1.57
  // r.
  const int steps = CurveSteps((rx + ry) * 0.8f);
  std::vector<Point> p;
  p.reserve(static_cast<size_t>(steps + 1) * 4);
  struct Corner {
    float cx, cy, start;
  };
  // Each corner sweeps 90 degrees from its start angle. With y down, -90 points up, so the order
  // is top right, bottom right, bottom left, top left, clockwise on the screen.
  const Corner corners[4] = {{r.right - rx, r.top + ry, -90},
                             {r.right - rx, r.bottom - ry, 0},
                             {r.left + rx, r.bottom - ry, 90},
                             {r.left + rx, r.top + ry, 180}};
  for (const Corner& k : corners) {
    // Both ends of each arc are included; the straight sides are the edges between one arc's last
    // point and the next arc's first.
    for (int i = 0; i <= steps; ++i) {
      const double a = (k.start + 90.0 * i / steps) * kPi / 180;
      p.push_back({static_cast<float>(k.cx + rx * std::cos(a)), static_cast<float>(k.cy + ry * std::sin(a))});
    }
  }
  if (direction == Direction::kCounterClockwise) std::reverse(p.begin(), p.end());
  contours_.push_back(Contour{std::move(p), true});
}

void Path::AddOval(const Rect& r, Direction direction) {
  const float rx = r.width() / 2, ry = r.height() / 2;
  const float cx = r.left + rx, cy = r.top + ry;
  // Here the estimate is for the whole outline, and the steps are doubled with a floor of 8, so
  // that a tiny oval still looks round.
  const int steps = std::max(8, CurveSteps((rx + ry) * 3.2f) * 2);
  std::vector<Point> p;
  p.reserve(static_cast<size_t>(steps));
  // Stops before the full turn, since that point would repeat the first one.
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * kPi * i / steps;
    p.push_back({static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))});
  }
  if (direction == Direction::kCounterClockwise) std::reverse(p.begin(), p.end());
  contours_.push_back(Contour{std::move(p), true});
}

void Path::AddCircle(float cx, float cy, float radius, Direction direction) {
  AddOval({cx - radius, cy - radius, cx + radius, cy + radius}, direction);
}

// Covers the flattened points, not the control points of curves. A path without points gives the
// zero rectangle.
Rect Path::Bounds() const {
  bool first = true;
  Rect b;
  for (const Contour& c : contours_) {
    for (const Point& p : c.points) {
      // The first point seeds the box; starting from zeros would pull the origin into every
      // result.
      if (first) {
        b = {p.x, p.y, p.x, p.y};
        first = false;
      }
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x);
      b.bottom = std::max(b.bottom, p.y);
    }
  }
  return b;
}

// Each segment becomes a rectangle of the stroke's width and each join a circle of half that
// width. A width that is zero, negative or NaN gives an empty path.
Path Path::StrokeOutline(float width) const {
  Path out;
  out.curve_scale_ = curve_scale_;
  const float h = width / 2;
  if (!(h > 0)) return out;
  for (const Contour& c : contours_) {
    const size_t n = c.points.size();
    if (n == 0) continue;
    // A closed contour has one more segment, from the last point back to the first. n is at least
    // 1 here, so n - 1 cannot wrap.
    const size_t segments = c.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const Point a = c.points[i];
      const Point b = c.points[(i + 1) % n];
      const float dx = b.x - a.x, dy = b.y - a.y;
      const float length = std::hypot(dx, dy);
      // Skips repeated points, whose length of zero would be a divisor below.
      if (length < 1e-6f) continue;
      // The normal scaled to half the width: from (0, 0) to (10, 0) with width 4 it is (0, 2), so
      // the rectangle spans y from -2 to 2.
      const float nx = -dy / length * h, ny = dx / length * h;
      std::vector<Point> quad = {
          {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
      Orient(quad, true);
      out.contours_.push_back(Contour{std::move(quad), true});
    }
    // Round joins; an open polyline keeps butt ends. A contour of one point draws a dot.
    const size_t first_join = c.closed ? 0 : 1;
    // An open line of 4 points gets joins at 1 and 2 only; a closed one gets them at all four.
    const size_t last_join = c.closed ? n : (n >= 2 ? n - 1 : n);
    for (size_t i = first_join; i < last_join; ++i) out.AddCircle(c.points[i].x, c.points[i].y, h);
    if (n == 1) out.AddCircle(c.points[0].x, c.points[0].y, h);
  }
  // Pieces overlap at every join, and with opposite windings their overlaps would cancel under a
  // non-zero fill. This pass also settles the circles, which were added without naming a
  // direction.
  for (Contour& c : out.contours_) Orient(c.points, true);
  return out;
}

}  // namespace gui
