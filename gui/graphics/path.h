// Vector outlines for the canvas: contours of lines and curves, flattened to polygons, and the outlines of strokes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gui/graphics/geometry.h"

namespace gui {

class Path {
 public:
  struct Contour {
    std::vector<Point> points;
    bool closed = false;
  };

  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void QuadTo(float cx, float cy, float x, float y);
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void Close();

  // Clockwise on the screen unless reversed; a reversed shape inside a plain one cuts a hole (non-zero winding).
  enum class Direction : uint8_t { kClockwise, kCounterClockwise };
  void AddRect(const Rect& rect, Direction direction = Direction::kClockwise);
  void AddRoundRect(const Rect& rect, float rx, float ry, Direction direction = Direction::kClockwise);
  void AddOval(const Rect& rect, Direction direction = Direction::kClockwise);
  void AddCircle(float cx, float cy, float radius, Direction direction = Direction::kClockwise);
  void AddPolyline(std::span<const Point> points, bool closed);

  bool empty() const { return contours_.empty(); }
  const std::vector<Contour>& contours() const { return contours_; }
  Rect Bounds() const;

  // The area that a stroke of this width covers: segments as quadrilaterals, round joins and butt ends, all wound
  // the same way so that the pieces join under non-zero filling.
  Path StrokeOutline(float width) const;

  // How finely curves are cut: the largest scale factor of the transform they will be drawn with.
  void set_curve_scale(float scale) { curve_scale_ = scale < 0.01f ? 0.01f : scale; }

 private:
  Contour& Current();
  int CurveSteps(float length) const;

  std::vector<Contour> contours_;
  float curve_scale_ = 1;
};

}  // namespace gui
