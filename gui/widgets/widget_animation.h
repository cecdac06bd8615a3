// The animation that widgets own: a run of the runtime's animation whose progress goes through an easing function
// to a target, with an id so that one target can tell its animations apart.
#pragma once

#include <cstdint>

#include "gui/runtime/timers.h"

namespace gui {

using Easing = double (*)(double);
double EaseLinear(double t);
double EaseOutQuadratic(double t);
double EaseCubic(double t);

class AnimationTarget {
 public:
  virtual ~AnimationTarget() = default;
  virtual void AnimationStarted(uint32_t id) {}
  virtual void AnimationEnded(uint32_t id) {}
  virtual void AnimationStep(uint32_t id, double eased) {}
};

class WidgetAnimation : public Animation {
 public:
  // Made only while a widget environment is set (it needs the session's animation manager).
  WidgetAnimation(AnimationTarget* target, uint32_t id, uint32_t duration_ms, Easing easing);

  // Restarts from progress 0, keeping the slot it holds.
  void Start();

  Easing easing;
  AnimationTarget* target;
  uint32_t id;

 protected:
  void OnStep(double progress) override;
  void OnEnd() override;
};

}  // namespace gui
