/*
 * Builds a view with a padded inner view for content, paints a rounded frame around it, and routes
 * left-button presses to one of three drag helpers or else to the base element. The constructor
 * points every helper at the new view. The size callbacks then keep the inner view smaller than
 * the outer one by the padding on both sides.
 */
#include "gui/widgets/styled_element.h"

#include "gui/graphics/canvas.h"

namespace gui {

StyledElement::StyledElement(View* parent) {
  View* v = View::Create(parent);
  // Make drops its own reference when it returns, so the view's hold on the element, taken here,
  // keeps it alive for the caller.
  v->SetOwner(this);
  if (parent) parent->ChildAdded();
  tracker.target = v;
  resizer.target = v;
  scroller.SetTarget(v);
  inner_ = View::Create(v);
  inner_->SetClipChildren(true);
  inner_->SetX(h_padding);
  inner_->SetY(v_padding);
  v->SetDrawsItself(true);
}

void StyledElement::Paint(Canvas& canvas) {
  View* v = view();
  if (v == nullptr) return;
  // With an inset of 10, a 200 by 60 view gets a frame from 10,10 to 190,50. The glow is blurred
  // by inset - 2, here 8, and so has that margin to spread into.
  const auto in = static_cast<float>(inset);
  const Rect frame{in, in, in + static_cast<float>(v->width() - 2 * inset),
                   in + static_cast<float>(v->height() - 2 * inset)};
  auto draw = [&](const gui::Paint& p) {
    if (corner_radius > 0) {
      canvas.DrawRoundRect(frame, static_cast<float>(corner_radius), static_cast<float>(corner_radius), p);
    } else {
      canvas.DrawRect(frame, p);
    }
  };
  if (v->glow_on()) {
    gui::Paint p;
    p.color = glow_color;
    p.blur = BlurStyle::kOuter;
    p.blur_radius = static_cast<float>(inset - 2);
    draw(p);
  }
  if (v->border_on()) {
    gui::Paint p;
    p.color = border_color;
    p.style = PaintStyle::kStroke;
    p.stroke_width = 1.0f;
    draw(p);
  }
  if (v->fill_on()) {
    gui::Paint p;
    p.color = fill_color;
    draw(p);
  }
}

void StyledElement::OnLeftDown(const PointerEvent& e) {
  if (drag_to_move) {
    if (view()) view()->BringToFront();
    tracker.OnDragStart();
  } else if (drag_to_resize) {
    resizer.OnDragStart();
  } else if (kinetic_drag) {
    scroller.OnDragStart();
  } else {
    Element::OnLeftDown(e);
  }
}

void StyledElement::OnLeftUp(const PointerEvent& e) {
  if (drag_to_move) {
    tracker.OnDragEnd();
    Element::OnLeftUp(e);
  } else if (drag_to_resize) {
    resizer.OnDragEnd();
  } else if (kinetic_drag) {
    scroller.OnDragEnd();
  } else {
    Element::OnLeftUp(e);
  }
}

void StyledElement::OnWidthChanged() {
  if (view() && inner_) inner_->SetWidth(view()->width() - 2 * h_padding);
}

void StyledElement::OnHeightChanged() {
  if (view() && inner_) inner_->SetHeight(view()->height() - 2 * v_padding);
}

}  // namespace gui
