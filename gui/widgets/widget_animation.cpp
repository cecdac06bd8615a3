#include "gui/widgets/widget_animation.h"

#include "gui/widgets/widget_env.h"

namespace gui {

double EaseLinear(double t) { return t; }
double EaseOutQuadratic(double t) { return (t - 2) * (t * -1); }
double EaseCubic(double t) { return t * t * t; }

WidgetAnimation::WidgetAnimation(AnimationTarget* target, uint32_t id, uint32_t duration_ms, Easing easing)
    : Animation(*Env().animations), easing(easing), target(target), id(id) {
  duration = duration_ms;
}

void WidgetAnimation::Start() {
  Animation::Start();
  if (target) target->AnimationStarted(id);
}

void WidgetAnimation::OnStep(double progress) {
  if (target) target->AnimationStep(id, easing ? easing(progress) : progress);
}

void WidgetAnimation::OnEnd() {
  if (target) target->AnimationEnded(id);
}

}  // namespace gui
