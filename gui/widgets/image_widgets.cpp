/*
 * Shows state pictures by switching the background images of two child views that fill the
 * widget's inner area. State, hover and focus changes lead to UpdateColors, which chooses the
 * picture for the current look; LabeledImage adds a text and ImageButton replaces the choice with
 * its own set. FadeImageButton uses the same pair of views for a timed transition: StartTransition
 * saves the resting geometry, AnimationStep moves away from it and AnimationEnded puts it back.
 */
#include "gui/widgets/image_widgets.h"

#include "gui/widgets/widget_env.h"

namespace gui {

// ---- Image widget ----

ImageWidget::ImageWidget(View* parent) : Widget(parent) {
  first_ = View::Create(inner_);
  second_ = View::Create(inner_);
}

void ImageWidget::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  // Slot 2 is the picture for the disabled state and slot 3 the one for hover; either a file or a
  // reference counts as present.
  image_flags[1] = image_data[2].has_value() || image_refs[2].id != 0;
  image_flags[2] = image_data[3].has_value() || image_refs[3].id != 0;
  // Without a hover picture the second view is made transparent, so the white background that
  // UpdateColors gives it on hover does not show.
  if (!image_flags[2]) second_->SetAlpha(0);
  if (background_colors[kNormalSet] != 0) first_->SetBackgroundColor(background_colors[kNormalSet]);
}

void ImageWidget::OnPointerEnter(const PointerEvent& e) { HoverAndRecolour(e); }

void ImageWidget::OnPointerLeave(const PointerEvent& e) { UnhoverAndRecolour(e); }

void ImageWidget::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  first_->SetWidth(inner_->width());
  second_->SetWidth(inner_->width());
}

void ImageWidget::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  first_->SetHeight(inner_->height());
  second_->SetHeight(inner_->height());
}

void ImageWidget::SetState(WidgetState s) {
  Widget::SetState(s);
  if (view() && s != WidgetState::kHidden) UpdateColors();
}

// Disabled comes before hover, and hover before the normal look. A disabled widget without its own
// picture keeps what it showed last.
void ImageWidget::UpdateColors() {
  if (view() == nullptr) return;
  auto show = [this](View* on, int slot) {
    on->SetBackgroundImageOn(true);
    // The image file has precedence; the reference is used when ShowFile returns false.
    if (!ShowFile(on, image_data[slot])) ShowImage(on, image_refs[slot]);
  };
  if (state() == WidgetState::kDisabled) {
    if (image_flags[1]) show(first_, 2);
    return;
  }
  if (hovered()) {
    if (image_flags[2]) {
      second_->SetVisible(true);
      show(second_, 3);
    } else {
      second_->SetBackgroundColor(0xffffffff);  // at opacity 0
    }
    return;
  }
  // Off the widget the hover picture goes away again.
  second_->SetVisible(false);
  if (image_data[0] || image_refs[0].id != 0) show(first_, 0);
}

// ---- Labelled image ----

LabeledImage::LabeledImage(View* parent) : ImageWidget(parent) { label_ = TextElement::Create(first_); }

void LabeledImage::ApplyAttributes(AttributeList list) {
  ImageWidget::ApplyAttributes(list);
  if (view() == nullptr) return;
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kLabelTextX) text_x_ = a.I32();
    if (a.id == attr::kLabelTextY) text_y_ = a.I32();
  }
  View* t = label_->view();
  if (background_colors[kNormalSet] != 0) t->SetBackgroundColor(background_colors[kNormalSet]);
  // Size 9 stands in for an unset font size, and the scaled result is truncated: 9 at a scale of
  // 1.5 gives 13.
  label_->font_size = static_cast<int32_t>(static_cast<float>(font_size != 0 ? font_size : 9) * Host().ScaleY());
  label_->v_align = 1;
  t->SetAutoSizeOn(true);
  t->SetWidth(50);
  t->SetForegroundColor(0xffffffff);
}

// The text is set before the label is placed, because centring needs the label's new width. An
// empty value keeps the old text but still places the label.
void LabeledImage::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  if (view() == nullptr) return;
  const std::u16string_view s = TextOf(value_.span());
  if (!s.empty()) {
    std::u16string previous;
    // The old string lives on in the local until SetText has returned, so its characters stay
    // valid during the change.
    previous.swap(text_);
    text_ = std::u16string(s);
    label_->SetText(text_);
  }
  View* t = label_->view();
  // Both at -1 means centred: an inner width of 103 and a label 40 wide give 100 / 2 - 20 = 30. If
  // just one is set, the other is used as -1.
  if (text_x_ == -1 && text_y_ == -1) {
    t->SetX((inner_->width() - 3) / 2 - t->width() / 2);
    t->SetY(inner_->height() / 2 - t->height() / 2);
  } else {
    t->SetX(text_x_);
    t->SetY(text_y_);
  }
}

void LabeledImage::SetState(WidgetState s) {
  ImageWidget::SetState(s);
  if (view()) label_->view()->SetVisible(s != WidgetState::kHidden);
}

// ---- Image button ----

void ImageButton::OnClick(const PointerEvent&) {
  // Clicks count in the normal state alone; the Enter key has the same condition but is reported
  // as handled either way.
  if (state() == WidgetState::kNormal) Activate();
}

bool ImageButton::OnKey(KeyActionCode action) {
  if (action == key::kEnter) {
    // A disabled button takes no Enter, as it takes no click.
    if (state() == WidgetState::kNormal) Activate();
    return true;
  }
  return Widget::OnKey(action);
}

void ImageButton::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void ImageButton::OnFocusOut() {
  Widget::OnFocusOut();
  UpdateColors();
}

void ImageButton::Activate() {
  // The callback may release the button, so it is held until the look has been refreshed from
  // whatever the callback changed.
  Ref<ImageButton> keep(this);
  if (!FireActivated()) return;
  UpdateColors();
}

// Picks the look in the order disabled or selected, hovered, focused, resting. The alternate look
// uses references 3 and 4 where the plain one uses 0 and 1.
void ImageButton::UpdateColors() {
  if (view() == nullptr) return;
  auto show = [this](View* on, int ref) -> uint16_t {
    on->SetBackgroundImageOn(true);
    // The package comes from reference 0 for every look; the other slots supply just their id.
    ShowImage(on, ImageRef{image_refs[static_cast<size_t>(ref)].id, image_refs[0].package});
    return image_refs[static_cast<size_t>(ref)].id;
  };
  auto off = [](View* on) { on->SetBackgroundImageOn(false); };
  uint16_t a = 0, b = 0;
  if (state() == WidgetState::kDisabled || selected) {
    a = show(first_, alternate ? 3 : 0);
    off(second_);
  } else if (hovered()) {
    // Returns before the end, so the views and the two recorded ids stay as the last look left
    // them.
    if (!image_flags[2]) return;
    a = show(first_, alternate ? 4 : 1);
    off(second_);
  } else if (focused()) {
    a = show(first_, alternate ? 3 : 1);
    if (alternate) {
      second_->SetVisible(true);
      // Opacity is set back to full because ApplyAttributes makes this view transparent when there
      // is no hover picture.
      second_->SetAlpha(255);
      b = show(second_, 1);
    } else {
      off(second_);
    }
  } else {
    a = show(first_, alternate ? 3 : 0);
    off(second_);
  }
  shown_first = a;
  shown_second = b;
}

// ---- Fade button ----

FadeImageButton::FadeImageButton(View* parent) : Widget(parent), fade_(this, 0, kTransitionMs, EaseLinear) {
  first_ = View::Create(inner_);
  second_ = View::Create(inner_);
}

void FadeImageButton::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  view()->SetBackgroundImageOn(false);
  // Both views get the picture, but just the first is switched on; the second waits for a
  // transition.
  for (View* p : {first_, second_}) ShowImage(p, image_refs[0]);
  first_->SetBackgroundImageOn(true);
  second_->SetBackgroundImageOn(false);
}

void FadeImageButton::OnClick(const PointerEvent&) {
  if (state() != WidgetState::kNormal) return;
  // A context of 0 or of all ones means that nothing is fired.
  if (callback() && callback_context() != 0 && callback_context() != UINT64_MAX) Fire(cb::kActivated, nullptr);
}

void FadeImageButton::OnPointerEnter(const PointerEvent& e) { HoverAndRecolour(e); }

void FadeImageButton::OnPointerLeave(const PointerEvent& e) { UnhoverAndRecolour(e); }

void FadeImageButton::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  first_->SetWidth(inner_->width());
  second_->SetWidth(inner_->width());
}

void FadeImageButton::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  first_->SetHeight(inner_->height());
  second_->SetHeight(inner_->height());
}

void FadeImageButton::SetState(WidgetState s) {
  Widget::SetState(s);
  if (view() && s != WidgetState::kHidden) UpdateColors();
}

void FadeImageButton::UpdateColors() {
  if (view() == nullptr || state() == WidgetState::kDisabled || hovered() || image_refs[0].id == 0) return;
  first_->SetBackgroundImageOn(true);
  ShowImage(first_, image_refs[0]);
}

// Id 0 is stored but leaves the shown picture in place. The second view is not touched, and the
// transition has to be started separately.
void FadeImageButton::SetImageId(uint16_t id) {
  image_refs[0].id = id;
  if (view() && id != 0) ShowImage(first_, image_refs[0]);
}

void FadeImageButton::StartTransition() {
  if (view() == nullptr) return;
  // A running transition is finished first, so that the geometry saved below is the resting one
  // and not a half-way position. AnimationEnded ignores a call once running_ is false, so a
  // repeated end does no harm to the views.
  if (running_) {
    fade_.Stop();
    AnimationEnded(0);
  }
  first_->SetBackgroundImageOn(true);
  second_->SetBackgroundImageOn(true);
  running_ = true;
  if (mode == Mode::kSlide) {
    saved_x_ = first_->x();
    saved_y_ = first_->y();
    // The slide starts one full width to the right: a view 100 wide at x 20 goes from 120 back to
    // 20.
    start_x_ = saved_x_ + first_->width();
    start_y_ = saved_y_;
    end_x_ = saved_x_;
    end_y_ = saved_y_;
  } else {
    saved_w_ = first_->width();
  }
  fade_.Start();
}

// At t = 0.25 the slide has the second view at opacity 192 and that same view's x at 95; growth
// hides the second view and makes the first 25 of 100 wide.
void FadeImageButton::AnimationStep(uint32_t, double t) {
  if (view() == nullptr || !running_) return;
  const auto a = static_cast<int32_t>(std::min(255.0, 255.0 * t));
  first_->SetAlpha(255);
  second_->SetAlpha(static_cast<uint8_t>(255 - a));
  if (mode == Mode::kSlide) {
    first_->SetX(static_cast<int32_t>(start_x_ + (end_x_ - start_x_) * t));
    first_->SetY(static_cast<int32_t>(start_y_ + (end_y_ - start_y_) * t));
  } else {
    second_->SetAlpha(0);
    first_->SetWidth(static_cast<int32_t>(saved_w_ * t));
  }
}

// Puts back the saved integers instead of trusting the last step, whose truncated values may fall
// short.
void FadeImageButton::AnimationEnded(uint32_t) {
  if (view() == nullptr || !running_) return;
  first_->SetAlpha(255);
  second_->SetAlpha(0);
  running_ = false;
  first_->SetBackgroundImageOn(true);
  second_->SetBackgroundImageOn(false);
  if (mode == Mode::kSlide) {
    first_->SetX(saved_x_);
    first_->SetY(saved_y_);
  } else {
    first_->SetWidth(saved_w_);
  }
}

}  // namespace gui
