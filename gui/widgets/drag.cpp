#include "gui/widgets/drag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/widgets/view.h"
#include "gui/widgets/widget_env.h"

namespace gui {
namespace {

int32_t Clamp(int32_t v, const std::optional<int32_t>& lo, const std::optional<int32_t>& hi) {
  if (hi && v > *hi) v = *hi;
  if (lo && v < *lo) v = *lo;
  return v;
}

bool MovesX(DragAxes a) { return a == DragAxes::kHorizontal || a == DragAxes::kBoth; }
bool MovesY(DragAxes a) { return a == DragAxes::kVertical || a == DragAxes::kBoth; }

}  // namespace

int32_t DragLimits::ClampX(int32_t v) const { return Clamp(v, min_x, max_x); }
int32_t DragLimits::ClampY(int32_t v) const { return Clamp(v, min_y, max_y); }

// ---- Drag tracker ----

DragTracker::~DragTracker() {
  if (registered_ && Env().app) Env().app->RemovePointerListener(this);
}

void DragTracker::OnDragStart() {
  ring_index_ = 0;
  samples_ = 0;
  View* t = target.get();
  Application* app = Env().app;
  if (t == nullptr || app == nullptr) return;
  press_x_ = app->pointer_x();
  press_y_ = app->pointer_y();
  grab_x_ = t->abs_x() - press_x_;
  grab_y_ = t->abs_y() - press_y_;
  if (!registered_) registered_ = app->AddPointerListener(this) >= 0;
  listening_ = true;
}

void DragTracker::Move(int32_t x, int32_t y) {
  View* t = target.get();
  if (listening_ && t != nullptr) {
    const View* parent = t->parent();
    const int32_t px = parent ? parent->abs_x() : 0, py = parent ? parent->abs_y() : 0;
    int32_t nx = x + grab_x_ - px;
    int32_t ny = y + grab_y_ - py;
    if (proportional) ny = press_y_ + (t->height() * (press_y_ - y)) / kProportionalSpan + grab_y_ - py;
    nx = limits.ClampX(nx);
    ny = limits.ClampY(ny);
    Ref<View> keep(t);
    if (MovesX(axes)) t->SetX(nx);
    if (MovesY(axes)) t->SetY(ny);
  }
  Sample(x, y);
}

void DragTracker::Sample(int32_t x, int32_t y) {
  prev_time_ = last_time_, prev_x_ = last_x_, prev_y_ = last_y_;
  last_x_ = x, last_y_ = y;
  last_time_ = Env().app ? Env().app->Now() : 0;
  double dt = static_cast<double>(last_time_ - prev_time_);
  if (dt == 0.0) dt = 1.0;
  ring_x_[ring_index_] = (last_x_ - prev_x_) * 1000.0 / dt;
  ring_y_[ring_index_] = (last_y_ - prev_y_) * 1000.0 / dt;
  ++samples_;
  ring_index_ = (ring_index_ + 1) % kRing;
}

void DragTracker::OnDragEnd() {
  Application* app = Env().app;
  if (registered_ && app) app->RemovePointerListener(this);
  registered_ = false;
  listening_ = false;
  speed_x_ = speed_y_ = 0;
  if (app == nullptr || samples_ < kRing) return;
  if (std::abs(press_x_ - app->pointer_x()) > kStillDistance ||
      std::abs(press_y_ - app->pointer_y()) > kStillDistance) {
    double sx = 0, sy = 0;
    for (int i = 0; i < kRing; ++i) sx += ring_x_[i], sy += ring_y_[i];
    speed_x_ = sx / 5.0;
    speed_y_ = sy / 5.0;
  }
}

// ---- Drag resizer ----

DragResizer::~DragResizer() {
  if (registered_ && Env().app) Env().app->RemovePointerListener(this);
}

void DragResizer::OnDragStart() {
  View* t = target.get();
  Application* app = Env().app;
  if (t == nullptr || app == nullptr) return;
  press_x_ = app->pointer_x(), press_y_ = app->pointer_y();
  press_width_ = t->width(), press_height_ = t->height();
  if (!registered_) registered_ = app->AddPointerListener(this) >= 0;
  listening_ = true;
}

void DragResizer::Move(int32_t x, int32_t y) {
  View* t = target.get();
  if (!listening_ || t == nullptr) return;
  const int32_t w = Clamp(press_width_ - press_x_ + x, min_width, max_width);
  const int32_t h = Clamp(press_height_ - press_y_ + y, min_height, max_height);
  Ref<View> keep(t);
  if (MovesX(dimensions)) t->SetWidth(w);
  if (MovesY(dimensions)) t->SetHeight(h);
}

void DragResizer::OnDragEnd() {
  if (registered_ && Env().app) Env().app->RemovePointerListener(this);
  registered_ = false;
  listening_ = false;
}

// ---- Kinetic scroller ----

KineticScroller::KineticScroller(DragAxes axes) : axes(axes), fling_(this, 0, 0, EaseLinear) { tracker.axes = axes; }

void KineticScroller::SetTarget(View* view) {
  target_ = view;
  tracker.target = view;
}

void KineticScroller::OnDragStart() {
  fling_.Stop();
  tracker.OnDragStart();
}

void KineticScroller::OnDragEnd() {
  // A release without a drag of its own (one that bubbled up from a child) must not fling on old samples.
  if (!tracker.listening()) return;
  tracker.OnDragEnd();
  const auto vx = static_cast<int32_t>(tracker.speed_x());
  const auto vy = static_cast<int32_t>(tracker.speed_y());
  if (axes == DragAxes::kHorizontal && vx == 0) return;
  if (axes == DragAxes::kVertical && vy == 0) return;
  if (axes == DragAxes::kBoth && vx == 0 && vy == 0) return;
  View* t = target_.get();
  if (t == nullptr) return;
  const float tx = static_cast<float>(std::abs(vx)) / deceleration;
  const float ty = static_cast<float>(std::abs(vy)) / deceleration;
  const float duration = std::max({tx, ty, kMinFlingSeconds});
  start_x_ = t->x(), start_y_ = t->y();
  auto travel = [this](int32_t start, int32_t v, float time) {
    const float a = v < 0 ? -deceleration : deceleration;
    return static_cast<int32_t>(static_cast<float>(start) + static_cast<float>(v) * time - 0.5f * a * time * time);
  };
  stop_x_ = travel(start_x_, vx, tx);
  stop_y_ = travel(start_y_, vy, ty);
  auto round_to = [](int32_t stop, int32_t step, int32_t v) {
    if (step == 0) return stop;
    if (v < 0) step = -step;
    return (stop + step / 2) / step * step;
  };
  if (snap) {
    stop_x_ = round_to(stop_x_, snap_x, vx);
    stop_y_ = round_to(stop_y_, snap_y, vy);
  }
  fling_.Stop();
  fling_.duration = static_cast<uint32_t>(duration * 1000.0f);
  fling_.easing = fling_easing;
  fling_.Start();
}

void KineticScroller::AnimationStep(uint32_t, double eased) {
  View* t = target_.get();
  if (t == nullptr) return;
  const int32_t x = fling_limits.ClampX(static_cast<int32_t>(start_x_ + (stop_x_ - start_x_) * eased));
  const int32_t y = fling_limits.ClampY(static_cast<int32_t>(start_y_ + (stop_y_ - start_y_) * eased));
  Ref<View> keep(t);
  if (MovesX(axes)) t->SetX(x);
  if (MovesY(axes)) t->SetY(y);
}

}  // namespace gui
