/*
 * Turns a fan's control table into a drawn curve and lets the manual one be changed by dragging
 * point views. ApplyAttributes parses the table, and SetMode picks the curve and decides whether
 * the inner points are visible and the rules run. A moved point sets off XRule and YRule, which
 * correct positions and end in AfterRule for the repaint and tooltip; the release reaches
 * OnLeftUp, which reports the edit. Live positions stay in the views until SavePoints copies them
 * to the table, and RestorePoints goes the other way.
 */
#include "gui/widgets/fan_curve.h"

#include <algorithm>
#include <cstring>

#include "gui/graphics/canvas.h"
#include "gui/runtime/display_manager.h"
#include "gui/widgets/deferred_call.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/widget_env.h"

namespace gui {

// The points' layout: it places nothing, but lists the points and makes them draggable.
class CurvePointLayout : public Layout {
 public:
  static constexpr size_t kCapacity = 11;
  explicit CurvePointLayout(FanCurve* owner) : owner_(owner) {}
  void Arrange(View&) override {}
  void OnChildAdded(View& view, View& child) override {
    child.SetAcceptsPointer(true);
    child.SetNoLayout(true);
    child.SetId(0);
    // The drag settings belong to styled elements, so a child whose owner is plain gets the rules
    // but no dragging.
    if (StyledElement* s = child.owner() ? child.owner()->AsStyled() : nullptr) {
      s->drag_to_move = true;
      s->tracker.axes = DragAxes::kBoth;
    }
    if (FanCurve* f = owner_.get()) {
      DeferredCall<FanCurve>::Attach(&child, f, &FanCurve::XRule, view_event::kX);
      DeferredCall<FanCurve>::Attach(&child, f, &FanCurve::YRule, view_event::kY);
    }
    // A child past the eleventh is left out of the list. DraggedPoint then does not find it, so
    // its rules return without doing anything.
    if (points.size() < kCapacity) points.push_back(&child);
    // Points start hidden; SetMode shows the inner ones once they have all been added.
    child.SetVisible(false);
  }
  void OnChildRemoved(View&, const View* child) override { std::erase(points, child); }

  std::vector<View*> points;  // children of the holder, which owns them
  bool rules_active = true;

 private:
  // Weak, so that the layout does not keep its graph alive; each use has to check for null.
  WeakPtr<FanCurve> owner_;
};

namespace {

// The graph's conversions, in single precision and truncated toward zero.
int32_t Round(float v) { return static_cast<int32_t>(v + 0.5f); }

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. A value that
// would run past the end reads as zero.
template <typename T>
T Load(base::Bytes b, size_t at) {
  T v{};
  if (at + sizeof v <= b.size()) std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// Curve c starts at 16 + 40 * c and holds five 4-byte x values, then five y values 20 bytes
// further on. The manual curve, index 4, has its x at 176 and its y at 196.
constexpr size_t kCurveOffset = 16;
constexpr size_t kCurveSize = 40;
constexpr size_t kFanStopOffset = 0x0D;
constexpr Color kCurveColor = 0xfff2b700;
constexpr Color kSavedColor = 0xffcccccc;
constexpr Color kLiveColor = 0xffff0000;

}  // namespace

// The graph is 495 units wide for 100 degrees: x 248 gives 50.1, rounded to 50.
int32_t TemperatureOf(int32_t x) { return Round(static_cast<float>(x) * 100.0f / 495.0f); }
// 50 degrees is 247.5 and rounds up to 248. One degree covers almost five units, so a whole degree
// within the graph survives the trip to x and back.
int32_t XOfTemperature(int32_t t) { return Round(static_cast<float>(t) * 495.0f / 100.0f); }
// y grows downward, so the duty is measured from the bottom: y 246 is 0, y 123 is 50 and y 0 is
// 100 percent.
int32_t DutyOf(int32_t y) { return Round(static_cast<float>(246 - y) * 100.0f / 246.0f); }

// Short input leaves the missing tail at zero, and input over 224 bytes is cut off. The fields are
// then read from the full-size copy, so no offset depends on the length of the input.
FanCurveTable FanCurveTable::Parse(base::Bytes b) {
  FanCurveTable t;
  if (!b.empty()) std::memcpy(t.raw.data(), b.data(), b.size() < kSize ? b.size() : kSize);
  const base::Bytes r(t.raw.data(), kSize);
  t.fan_id = Load<uint32_t>(r, 0);
  t.choice = Load<uint32_t>(r, 4);
  t.drive = Load<uint32_t>(r, 8);
  t.fan_stop = r[kFanStopOffset];
  for (size_t c = 0; c < kCurves; ++c) {
    for (size_t k = 0; k < 5; ++k) {
      t.curves[c].x[k] = Load<int32_t>(r, kCurveOffset + c * kCurveSize + 4 * k);
      t.curves[c].y[k] = Load<int32_t>(r, kCurveOffset + c * kCurveSize + 20 + 4 * k);
    }
  }
  return t;
}

// Starts from the raw bytes and overwrites just the parsed fields, so bytes 12, 14, 15 and 216 to
// 223 come back as they were read.
std::array<uint8_t, FanCurveTable::kSize> FanCurveTable::Serialize() const {
  std::array<uint8_t, kSize> out = raw;
  std::memcpy(out.data(), &fan_id, 4);
  std::memcpy(out.data() + 4, &choice, 4);
  std::memcpy(out.data() + 8, &drive, 4);
  out[kFanStopOffset] = fan_stop;
  for (size_t c = 0; c < kCurves; ++c) {
    for (size_t k = 0; k < 5; ++k) {
      std::memcpy(out.data() + kCurveOffset + c * kCurveSize + 4 * k, &curves[c].x[k], 4);
      std::memcpy(out.data() + kCurveOffset + c * kCurveSize + 20 + 4 * k, &curves[c].y[k], 4);
    }
  }
  return out;
}

FanCurve::FanCurve(View* parent) : Widget(parent) {
  holder_ = View::Create(inner_);
  Ref<CurvePointLayout> l = MakeRef<CurvePointLayout>(this);
  // The local reference ends with the constructor; this plain pointer relies on the holder keeping
  // the layout.
  layout_ = l.get();
  holder_->SetLayout(l.get());
}

const std::vector<View*>& FanCurve::points() const { return layout_->points; }

void FanCurve::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  holder_->SetWidth(inner_->width());
}

void FanCurve::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  holder_->SetHeight(inner_->height());
}

void FanCurve::OnNotify(WidgetMessage m) {
  if (view()) view()->NotifyAncestors(m);
}

// Loading a table does not move the point views; RestorePoints does that in manual mode. fan_stop
// and drive become working copies that may differ from the table until SavePoints writes them
// back.
void FanCurve::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kFanTable) {
      table_ = FanCurveTable::Parse(a.value);
      fan_stop = table_.fan_stop != 0;
      drive = table_.drive;
      fan_id = table_.fan_id;
    }
    if (a.id == attr::kGraphOriginX) origin_x_ = a.I32();
    if (a.id == attr::kGraphOriginY) origin_y_ = a.I32();
  }
}

void FanCurve::SetMode(uint32_t mode) {
  mode_ = mode;
  const std::vector<View*>& p = points();
  if (p.empty()) return;
  for (View* v : p) v->SetVisible(false);
  // The first and last points stay hidden in manual mode too. With five points, 1, 2 and 3 are
  // shown, while YRule reads the hidden ends as limits for the duty.
  for (size_t i = 1; i + 1 < p.size(); ++i) p[i]->SetVisible(mode == kManualMode);
  layout_->rules_active = mode == kManualMode;
  if (view()) view()->Invalidate();
}

// The x values fill places 0 to 4 and the y values 5 to 9; places without a point stay zero.
std::array<int32_t, 10> FanCurve::GetPoints() const {
  std::array<int32_t, 10> v{};
  const std::vector<View*>& p = points();
  for (size_t i = 0; i < p.size() && i < kPoints; ++i) {
    v[i] = p[i]->x();
    v[i + 5] = p[i]->y();
  }
  return v;
}

void FanCurve::SavePoints() {
  const std::vector<View*>& p = points();
  FanCurveTable::Curve& manual = table_.curves[FanCurveTable::kManual];
  for (size_t i = 0; i < p.size() && i < kPoints; ++i) {
    manual.x[i] = p[i]->x();
    manual.y[i] = p[i]->y();
  }
  table_.fan_stop = fan_stop ? 1 : 0;
  table_.drive = drive;
  if (mode_ == kManualMode) edited = false;
}

// Brings back the positions alone: the closing SavePoints stores the current fan_stop and drive in
// the table, not the other way round.
void FanCurve::RestorePoints() {
  if (mode_ != kManualMode) return;
  const std::vector<View*> p = points();
  const FanCurveTable::Curve& manual = table_.curves[FanCurveTable::kManual];
  layout_->rules_active = false;  // the saved points are in order already
  for (size_t i = 0; i < p.size() && i < kPoints; ++i) {
    p[i]->SetX(manual.x[i]);
    p[i]->SetY(manual.y[i]);
  }
  layout_->rules_active = true;
  SavePoints();
  edited = false;
}

// Takes the holder's last child as the dragged point. Child order can change while the list keeps
// the order of adding, so the index comes from the list, and it is written only when a point is
// found.
View* FanCurve::DraggedPoint(size_t* index) const {
  if (!layout_->rules_active || view() == nullptr) return nullptr;
  View* p = holder_->last_child();
  const std::vector<View*>& list = points();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == p) {
      *index = i;
      return p;
    }
  }
  return nullptr;
}

void FanCurve::XRule() {
  size_t i = 0;
  View* p = DraggedPoint(&i);
  if (p == nullptr || !p->visible()) return;
  const std::vector<View*>& pt = points();
  auto x = [&](size_t k) { return pt[k]->x(); };
  auto right = [&](size_t k) { return pt[k]->x() + pt[k]->width(); };
  // The end points have no neighbour on one side and are not corrected in x; they go straight to
  // the repaint.
  if (pt.size() < kPoints || i < 1 || i > 3) {
    AfterRule(p);
    return;
  }
  const int32_t w = p->width();
  // Each inner point has a lower bound (its left neighbour) and an upper one (its right neighbour).
  auto too_low = [&](int32_t px) { return i == 1 ? px < x(0) : TemperatureOf(px) < TemperatureOf(right(i - 1)) + 1; };
  auto too_high = [&](int32_t px) { return i == 3 ? px > x(4) : TemperatureOf(px + w) + 1 > TemperatureOf(x(i + 1)); };
  // The tests compare facing edges, but a correction leaves five degrees between left edges. With
  // 10-wide points and the left neighbour at x 100 (20 degrees, right edge 22), a drop at x 105 is
  // 21, below the required 23, so the target is 25 degrees, x 124.
  const int32_t low = i == 1 ? TemperatureOf(x(0)) : TemperatureOf(x(i - 1)) + 5;
  const int32_t high = i == 3 ? TemperatureOf(x(4)) : TemperatureOf(x(i + 1)) - 5;
  int32_t target = -1;
  if (too_low(p->x())) {
    target = low;
  } else if (too_high(p->x())) {
    // Neighbours closer than the point needs: the lower bound wins, so the point settles instead of swinging
    // between the two for ever.
    target = too_low(XOfTemperature(high)) ? low : high;
  }
  Ref<View> keep(p);
  // Compared in graph units and skipped when equal, because a change of x brings this rule round
  // again.
  if (target != -1 && XOfTemperature(target) != p->x()) p->SetX(XOfTemperature(target));
  AfterRule(p);
}

// A larger y is a lower duty, so points to the left may not have a smaller y and those to the
// right may not have a larger one. The dragged point wins over visible neighbours and pushes them
// along: with inner points at y 200, 150 and 100, raising the first to 120 moves the second to 120
// and leaves the third.
void FanCurve::YRule() {
  size_t i = 0;
  View* p = DraggedPoint(&i);
  if (p == nullptr) return;
  Ref<View> keep(p);
  const std::vector<View*>& pt = points();
  View* h = holder_;
  // One clamp into the holder, its top winning when the point is taller than the holder.
  const int32_t inside = std::max(h->y(), std::min(p->y(), h->y() + h->height() - p->height()));
  if (inside != p->y()) p->SetY(inside);
  // A hidden first point is the floor of the duties and a hidden last one the ceiling; when they cross, the
  // floor wins.
  const bool floor = i > 0 && !pt[0]->visible();
  if (i > 0) {
    int32_t y = p->y();
    if (floor && pt[0]->y() < y) {
      y = pt[0]->y();
      p->SetY(y);
    }
    // Walks left from i - 1 and ends after index 0 without wrapping the unsigned counter. It stops
    // at the first point already in order, since those beyond it were in order before the drag.
    for (size_t k = i; k-- > 0 && pt[k]->visible();) {
      if (pt[k]->y() >= y) break;
      pt[k]->SetY(y);
    }
  }
  if (i + 1 < pt.size()) {
    int32_t y = p->y();
    if (!pt.back()->visible() && pt.back()->y() > y) {
      // With the hidden ceiling at y 40, a drag to 10 comes back to 40. With the ceiling at 220
      // and the floor at 200, the smaller y, 200, is taken.
      y = floor ? std::min(pt.back()->y(), pt[0]->y()) : pt.back()->y();
      if (y != p->y()) p->SetY(y);
    }
    for (size_t k = i + 1; k < pt.size() && pt[k]->visible(); ++k) {
      if (pt[k]->y() <= y) break;
      pt[k]->SetY(y);
    }
  }
  AfterRule(p);
}

// The curve is drawn by the graph and not by the point's view, so the nearest ancestor view with
// an owner is repainted whole.
void FanCurve::AfterRule(View* p) {
  for (View* a = holder_->parent(); a; a = a->parent()) {
    if (a->owner()) {
      if (Env().display) Env().display->RequestRepaint(*a);
      break;
    }
  }
  ShowTooltip(p);
}

void FanCurve::ShowTooltip(View* p) {
  StyledElement* s = p->owner() ? p->owner()->AsStyled() : nullptr;
  DisplayManager* d = Env().display;
  Tooltip* tip = Env().tooltip;
  if (s == nullptr || !s->dragging() || d == nullptr || tip == nullptr || d->cursor_view() == nullptr) return;
  const int32_t cx = d->cursor_view()->abs_x(), cy = d->cursor_view()->abs_y();
  const View* screen = d->screen_view();
  // Near the right or bottom edge of the screen the tooltip keeps its earlier place and text.
  if (screen == nullptr || cx + 115 >= screen->width() || cy + 57 >= screen->height()) return;
  View* tv = tip->view();
  tv->SetX(cx);
  tv->SetY(cy + 32);
  tv->SetWidth(140);
  tv->SetHeight(25);
  tv->SetVisible(true);
  tv->BringToFront();
  tip_ = u"Temperature: " + value_format::DecimalText(TemperatureOf(p->x()), false) + u"\u00B0C\nFan Power Duty: " +
         value_format::DecimalText(DutyOf(p->y()), false) + u"%";
  tip->SetText(tip_);
}

// Any release that arrives here counts as an edit, even if no point moved. The reference keeps the
// graph alive while the callback runs.
void FanCurve::OnLeftUp(const PointerEvent&) {
  if (view() == nullptr) return;
  Ref<FanCurve> keep(this);
  for (View* a = holder_->parent(); a; a = a->parent()) {
    if (a->owner()) {
      if (Env().display) Env().display->RequestRepaint(*a);
      break;
    }
  }
  if (Tooltip* tip = Env().tooltip) {
    View* tv = tip->view();
    tv->SetBounds(0, 0, 0, 0);
    tv->SetVisible(false);
    tv->SendToBack();
    tv->Invalidate();
  }
  edited = true;
  if (callback() && callback_context() != 0) Fire(cb::kActivated, nullptr);
}

void FanCurve::Paint(Canvas& canvas) {
  Widget::Paint(canvas);
  const std::vector<View*>& pt = points();
  View* v = view();
  if (pt.empty() || v == nullptr) return;
  const auto ox = static_cast<float>(origin_x_), oy = static_cast<float>(origin_y_);
  const auto H = static_cast<float>(inner_->height());
  const auto W = static_cast<float>(v->width());
  gui::Paint paint;
  paint.style = PaintStyle::kStroke;
  paint.stroke_width = 2;
  auto draw = [&](const std::array<int32_t, 5>& x, const std::array<int32_t, 5>& y, Color color, bool manual) {
    // Eight places are exactly enough: the manual path adds the base, a lead-in, point 1, points 1
    // to 4 and the right end; the other adds the base, the left edge, five points and the right
    // end.
    Point p[8];
    size_t n = 0;
    auto at = [&](float px, float py) { p[n++] = {px, py}; };
    at(ox, H - oy);
    if (manual) {
      // With fan stop the line runs along the base to point 1 and rises there; without it, the
      // duty of point 1 is held from the left edge.
      if (fan_stop) {
        at(ox + static_cast<float>(x[1]), H - oy);
      } else {
        at(ox, oy + static_cast<float>(y[1]));
      }
      at(ox + static_cast<float>(x[1]), oy + static_cast<float>(y[1]));
      for (size_t k = 1; k < 5; ++k) at(ox + static_cast<float>(x[k]), oy + static_cast<float>(y[k]));
    } else {
      at(ox, oy + static_cast<float>(y[0]));
      for (size_t k = 0; k < 5; ++k) at(ox + static_cast<float>(x[k]), oy + static_cast<float>(y[k]));
    }
    at(W - ox, oy + static_cast<float>(y[4]));
    paint.color = color;
    canvas.DrawPolyline(p, n, paint);
  };
  // Mode to table curve: mode 1 shows curve 2 and mode 2 shows curve 1. The -1 belongs to the
  // manual mode, which is handled before the lookup, and modes from 5 up draw no curve.
  static constexpr int kCurveOfMode[5] = {0, 2, 1, -1, 3};
  if (mode_ == kManualMode) {
    const FanCurveTable::Curve& saved = table_.curves[FanCurveTable::kManual];
    // The saved curve goes first, so the live one covers it wherever they agree.
    draw(saved.x, saved.y, kSavedColor, true);
    std::array<int32_t, 5> x{}, y{};
    for (size_t i = 0; i < 5; ++i) {
      // With fewer than five points the last one is repeated, which keeps the index in range.
      const size_t k = i < pt.size() ? i : pt.size() - 1;
      x[i] = pt[k]->x();
      y[i] = pt[k]->y();
    }
    draw(x, y, kLiveColor, true);
  } else if (mode_ < 5) {
    const FanCurveTable::Curve& c = table_.curves[static_cast<size_t>(kCurveOfMode[mode_])];
    draw(c.x, c.y, kCurveColor, false);
  }
}

}  // namespace gui
