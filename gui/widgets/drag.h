// The pointer behaviours of a styled element: drag a view about (measuring the pointer's speed), resize it, or
// drag it and let it fling on after the release, slowing down. While a drag lasts the behaviour listens to every
// pointer move of the application. A missing limit is no limit: every value, -1 and 0 included, is a real one.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/runtime/application.h"
#include "gui/runtime/ref.h"
#include "gui/widgets/widget_animation.h"

namespace gui {

class View;

enum class DragAxes : uint32_t { kHorizontal = 0, kVertical = 1, kBoth = 2 };

struct DragLimits {
  std::optional<int32_t> min_x, min_y, max_x, max_y;
  // One clamp for every behaviour and container: when the bounds cross, the lower bound wins, so a value never
  // swings between the two.
  int32_t ClampX(int32_t v) const;
  int32_t ClampY(int32_t v) const;
};

class DragTracker : public PointerListener {
 public:
  static constexpr int kRing = 5;
  // A drag this far from its press (on either axis) or nearer has no speed.
  static constexpr int32_t kStillDistance = 10;
  // Proportional mode: the vertical move is scaled by the target's height over this.
  static constexpr int32_t kProportionalSpan = 456;

  DragTracker() = default;
  DragTracker(const DragTracker&) = delete;
  DragTracker& operator=(const DragTracker&) = delete;
  ~DragTracker() override;

  void OnDragStart();
  void OnDragEnd();
  void Move(int32_t x, int32_t y) override;

  bool listening() const { return listening_; }
  double speed_x() const { return speed_x_; }
  double speed_y() const { return speed_y_; }

  WeakPtr<View> target;
  DragAxes axes = DragAxes::kBoth;
  DragLimits limits;
  bool proportional = false;

 private:
  void Sample(int32_t x, int32_t y);

  bool listening_ = false;
  bool registered_ = false;
  int32_t press_x_ = 0, press_y_ = 0;
  int32_t grab_x_ = 0, grab_y_ = 0;
  uint64_t prev_time_ = 0, last_time_ = 0;
  int32_t prev_x_ = 0, prev_y_ = 0, last_x_ = 0, last_y_ = 0;
  double ring_x_[kRing] = {}, ring_y_[kRing] = {};
  int ring_index_ = 0;
  int samples_ = 0;
  double speed_x_ = 0, speed_y_ = 0;
};

class DragResizer : public PointerListener {
 public:
  DragResizer() = default;
  DragResizer(const DragResizer&) = delete;
  DragResizer& operator=(const DragResizer&) = delete;
  ~DragResizer() override;

  void OnDragStart();
  void OnDragEnd();
  void Move(int32_t x, int32_t y) override;
  bool listening() const { return listening_; }

  WeakPtr<View> target;
  DragAxes dimensions = DragAxes::kBoth;  // kHorizontal: the width only; kVertical: the height only
  std::optional<int32_t> min_width, min_height, max_width, max_height;

 private:
  bool listening_ = false;
  bool registered_ = false;
  int32_t press_x_ = 0, press_y_ = 0, press_width_ = 0, press_height_ = 0;
};

class KineticScroller : public AnimationTarget {
 public:
  static constexpr float kDeceleration = 1400.0f;  // pixels per second per second
  static constexpr float kMinFlingSeconds = 0.5f;

  explicit KineticScroller(DragAxes axes);
  KineticScroller(const KineticScroller&) = delete;
  KineticScroller& operator=(const KineticScroller&) = delete;

  void SetTarget(View* view);
  View* target() const { return target_.get(); }
  void OnDragStart();
  // The drag ends and the target flings on.
  void OnDragEnd();
  bool flinging() const { return fling_.running(); }
  int32_t stop_x() const { return stop_x_; }
  int32_t stop_y() const { return stop_y_; }
  uint32_t fling_duration() const { return fling_.duration; }

  void AnimationStep(uint32_t id, double eased) override;

  DragTracker tracker;
  DragAxes axes;
  float deceleration = kDeceleration;
  DragLimits fling_limits;
  bool snap = true;
  int32_t snap_x = 0, snap_y = 0;
  Easing fling_easing = EaseOutQuadratic;

 private:
  WeakPtr<View> target_;
  WidgetAnimation fling_;
  int32_t start_x_ = 0, start_y_ = 0, stop_x_ = 0, stop_y_ = 0;
};

}  // namespace gui
