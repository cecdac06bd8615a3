/*
 * Slides a panel in when the pointer enters near its top-right corner, and out again when the
 * pointer leaves to the left. The pointer handlers set the end points and start the animation; its
 * steps move the view, and its end puts the view at home and hides it after a closing. While a
 * slide runs, both handlers ignore the pointer. The items sit in a list layout, their focus
 * entries follow the open state, and the up and down keys move between them.
 */
#include "gui/widgets/slide_panel.h"

#include "gui/runtime/focus.h"
#include "gui/widgets/widget_env.h"

namespace gui {

SlidePanel::SlidePanel(View* parent) : Widget(parent), slide_(this, 0, kSlideMs, EaseCubic) {
  items_ = View::Create(inner_);
  Ref<ListLayout> layout = MakeRef<ListLayout>();
  // The local reference ends with the constructor, so this plain pointer relies on the items view
  // keeping the layout.
  layout_ = layout.get();
  layout_->SetOrientation(0);
  items_->SetLayout(layout.get());
  items_->SetVisible(false);
  view()->SetAcceptsPointer(true);
}

void SlidePanel::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  // The parameter counts the other way round from SetOrientation: 0 stacks downwards and 1
  // sideways. Other values keep the present setup. Offset and spacing are scaled along the
  // stacking axis.
  if (layout_params[0] == 0) {
    layout_->SetStartOffset(ScaledY(layout_params[6]));
    layout_->SetSpacing(ScaledY(layout_params[7]));
    layout_->SetOrientation(1);
  } else if (layout_params[0] == 1) {
    layout_->SetStartOffset(ScaledX(layout_params[6]));
    layout_->SetSpacing(ScaledX(layout_params[7]));
    layout_->SetOrientation(0);
  }
  if (image_data[0]) {
    items_->SetBackgroundImageOn(true);
    ShowFile(items_, image_data[0]);
  } else if (image_refs[0].id != 0) {
    items_->SetBackgroundImageOn(true);
    ShowImage(items_, image_refs[0]);
  }
  // The layout's setters only store their values, so the items have to be arranged explicitly.
  layout_->Arrange(*items_);
}

void SlidePanel::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  items_->SetWidth(inner_->width());
}

void SlidePanel::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  items_->SetHeight(inner_->height());
}

void SlidePanel::SetItemsFocusable(bool enabled) {
  FocusList* f = Env().focus;
  if (f == nullptr) return;
  for (View* c = items_->first_child(); c; c = c->next()) f->AddItem(c, enabled);
}

void SlidePanel::OnPointerEnter(const PointerEvent& e) {
  View* v = view();
  if (v == nullptr || animating_ || open_) return;
  // The position is judged in the panel's own pixels, whichever of its parts is under the pointer.
  const int32_t x = e.hit ? e.x + v->OffsetXOf(*e.hit) : e.x;
  const int32_t y = e.hit ? e.y + v->OffsetYOf(*e.hit) : e.y;
  // For a panel 300 wide this leaves x from 280 on and y up to 20.
  if (x < v->width() - kCorner || y > kCorner) return;
  // Home is read once, before the first slide moves the view; during a slide the view's own
  // position is not its home.
  if (record_home_) {
    home_x_ = v->x();
    home_y_ = v->y();
    record_home_ = false;
  }
  animating_ = true;
  // With home at 500 and a width of 200 the panel travels from 700 to 500.
  start_x_ = home_x_ + v->width();
  start_y_ = home_y_;
  end_x_ = home_x_;
  end_y_ = home_y_;
  opening_ = true;
  slide_.Start();
  open_ = true;
  SetItemsFocusable(true);
}

void SlidePanel::OnPointerLeave(const PointerEvent& e) {
  View* v = view();
  if (v == nullptr || animating_ || !open_) return;
  const int32_t screen_x = e.x + (e.hit ? e.hit->abs_x() : v->abs_x());
  // Home is relative to the parent, so it is brought to screen pixels for the comparison. Leaving
  // over another edge keeps the panel open.
  const int32_t home_abs = home_x_ + (v->parent() ? v->parent()->abs_x() : 0);
  if (screen_x >= home_abs) return;
  start_x_ = home_x_;
  start_y_ = home_y_;
  end_x_ = home_x_ + v->width();
  end_y_ = home_y_;
  opening_ = false;
  slide_.Start();
  animating_ = true;
  open_ = false;
  SetItemsFocusable(false);
}

void SlidePanel::AnimationStep(uint32_t, double p) {
  View* v = view();
  if (v == nullptr) return;
  v->SetX(static_cast<int32_t>((end_x_ - start_x_) * p + start_x_));
  v->SetY(static_cast<int32_t>((end_y_ - start_y_) * p + start_y_));
  // Shown only after it has been placed, so the panel does not appear at home before sliding in.
  v->SetVisible(true);
  items_->SetVisible(true);
}

void SlidePanel::AnimationEnded(uint32_t) {
  View* v = view();
  if (v == nullptr) return;
  // A closed panel goes back home too, but hidden.
  v->SetX(home_x_);
  v->SetY(home_y_);
  animating_ = false;
  if (!opening_) {
    v->SetVisible(false);
    items_->SetVisible(false);
  }
}

bool SlidePanel::Search(bool forward) {
  View* v = view();
  View* d = v ? v->focus_delegate() : nullptr;
  if (d == nullptr) return false;
  // The search begins at the neighbour, so the present item is not found again; at either end of
  // the list it fails and the focus stays.
  View* found = forward ? (d->next() ? View::FindNextFocusable(d->next()) : nullptr)
                        : (d->prev() ? View::FindPrevFocusable(d->prev()) : nullptr);
  if (found == nullptr || Env().focus == nullptr) return false;
  Env().focus->SetFocus(found);
  return true;
}

bool SlidePanel::OnKey(KeyActionCode action) {
  if (action == key::kUp) return Search(false);
  if (action == key::kDown) return Search(true);
  return false;
}

void SlidePanel::OnNotify(WidgetMessage m) {
  View* v = view();
  if (v == nullptr) return;
  Ref<SlidePanel> keep(this);
  switch (m) {
    case msg::kUp:
      // The result is dropped: up and down end here even when there is no further item, and do not
      // reach the ancestors.
      OnKey(key::kUp);
      return;
    case msg::kDown:
      OnKey(key::kDown);
      return;
    case msg::kFocusIn:
      PassFocusNotice(FocusHighlight::kKeep);
      return;
    default:
      v->NotifyAncestors(m);
  }
}

}  // namespace gui
