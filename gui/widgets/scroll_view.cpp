/*
 * Scrolls one content view inside a clipping viewport, draws its scroll thumb and stacks list
 * items. A change in the size of the content or the viewport recomputes the limits, which dragging
 * and flinging share. ThumbOf derives the thumb from the content's position, and both painting and
 * the press test use it, so they agree on where it is. The list layout remembers the order of
 * arrival and can relink the child list to match it.
 */
#include "gui/widgets/scroll_view.h"

#include <algorithm>

#include "gui/graphics/canvas.h"
#include "gui/runtime/display_manager.h"
#include "gui/widgets/deferred_call.h"
#include "gui/widgets/widget.h"

namespace gui {

ScrollView* ScrollView::Create(View* parent, Axis axis) {
  // The local reference keeps the element alive until the viewport owns it; the plain pointer
  // returned is good only as long as that owner reference lasts.
  Ref<ScrollView> s = Ref<ScrollView>::Adopt(new ScrollView(axis));
  View* v = View::Create(parent);
  v->SetOwner(s.get());
  if (parent) parent->ChildAdded();
  v->SetClipChildren(true);
  v->SetAcceptsPointer(true);
  v->SetDrawsItself(true);
  DeferredCall<ScrollView>::Attach(v, s.get(), &ScrollView::RepaintViewport, view_event::kY);
  return s.get();
}

ScrollView::ScrollView(Axis axis)
    : axis_(axis), scroller_(axis == Axis::kVertical ? DragAxes::kVertical : DragAxes::kHorizontal) {}

void ScrollView::RepaintViewport() {
  if (view() && Env().display) Env().display->RequestRepaint(*view());
}

void ScrollView::SetContent(View* content) {
  content_ = content;
  scroller_.SetTarget(content);
  // Needed at once, because the deferred call below answers only to later size changes.
  RecomputeLimits();
  DeferredCall<ScrollView>::Attach(content, this, &ScrollView::RecomputeLimits, kSizeMask);
}

void ScrollView::RecomputeLimits() {
  RecomputeAxis(true);
  RecomputeAxis(false);
}

void ScrollView::RecomputeAxis(bool x) {
  View* c = content_.get();
  View* v = view();
  if (c == nullptr || v == nullptr) return;
  // A content of 1000 in a viewport of 300 may move from -700 to 0.
  const int32_t min = x ? v->width() - c->width() : v->height() - c->height();
  DragLimits& drag = scroller_.tracker.limits;
  DragLimits& fling = scroller_.fling_limits;
  if (x) {
    drag.min_x = fling.min_x = min;
    drag.max_x = fling.max_x = 0;
  } else {
    drag.min_y = fling.min_y = min;
    drag.max_y = fling.max_y = 0;
  }
}

std::optional<ScrollView::Thumb> ScrollView::ThumbOf() const {
  const View* c = content_.get();
  const View* v = view();
  if (axis_ != Axis::kVertical || c == nullptr || v == nullptr) return std::nullopt;
  const int32_t vh = v->height(), ch = c->height(), cy = c->y();
  // Past this test the content is taller than the viewport, so neither division below can be by
  // zero.
  if (ch <= vh || ch <= 0) return std::nullopt;
  // As long as the share of the content in view, but never too short to find; its travel is what remains.
  const int32_t length = std::min(vh, std::max(vh * vh / ch, kMinThumbLength));
  const int32_t travel = vh - length;
  // Viewport 300 and content 1000 give a length of 90 and a travel of 210; content at -350, half
  // of its 700, puts the top at 105. The product is formed in 64 bits because a long content could
  // overflow 32.
  int32_t top = static_cast<int32_t>(static_cast<int64_t>(-cy) * travel / (ch - vh));
  top = std::clamp(top, 0, travel);
  return Thumb{top, length};
}

void ScrollView::Paint(Canvas& canvas) {
  const std::optional<Thumb> t = ThumbOf();
  if (!t || view() == nullptr) return;
  // Qualified because inside the class the plain name means this method.
  gui::Paint p;
  const auto x = static_cast<float>(view()->width() - kThumbInset);
  if (track_color != 0) {
    p.color = track_color;
    canvas.DrawRoundRect({x, 0, x + kThumbWidth, static_cast<float>(view()->height())}, 1.5f, 1.5f, p);
  }
  p.color = thumb_color;
  canvas.DrawRect({x, static_cast<float>(t->top), x + kThumbWidth, static_cast<float>(t->top + t->length)}, p);
}

void ScrollView::OnLeftDown(const PointerEvent& e) {
  View* v = view();
  if (v == nullptr) return;
  const std::optional<Thumb> t = ThumbOf();
  // The press position is relative to the view the hit test found; the thumb is judged in viewport pixels.
  const int32_t x = e.hit ? e.x + v->OffsetXOf(*e.hit) : e.x;
  const int32_t y = e.hit ? e.y + v->OffsetYOf(*e.hit) : e.y;
  const bool on_thumb = t && x > v->width() - kThumbInset && x <= v->width() - kThumbInset + kThumbWidth &&
                        y > t->top && y <= t->top + t->length;
  // Decided anew at every press and before the drag starts, so that a thumb drag does not carry
  // over to a later press on the content.
  scroller_.tracker.proportional = on_thumb;
  scroller_.OnDragStart();
}

void ScrollView::OnLeftUp(const PointerEvent& e) {
  scroller_.OnDragEnd();
  if (view() && view()->parent()) view()->parent()->OnLeftUp(e);
}

void ScrollView::OnNotify(WidgetMessage m) {
  // The range tests rely on the message values from kLeft to kDown and from kPageUp to kEnd being
  // contiguous. Messages outside this list stop here.
  const bool passed = m == msg::kRelayout || (m >= msg::kLeft && m <= msg::kDown) || m == msg::kReveal ||
                      m == msg::kTab || (m >= msg::kPageUp && m <= msg::kEnd) || m == msg::kFocusIn ||
                      m == msg::kFocusOut;
  if (passed && view()) view()->NotifyAncestors(m);
}

// ---- List layout ----

void ListLayout::Arrange(View& view) {
  int32_t pos = start_;
  for (View* c = view.first_child(); c; c = c->next()) {
    if (!c->visible() || c->no_layout()) continue;
    if (orientation_ == Orientation::kVertical) {
      c->SetY(pos);
      pos += c->height() + spacing_;
    } else {
      c->SetX(pos);
      pos += c->width() + spacing_;
    }
  }
}

void ListLayout::OnChildAdded(View& view, View& child) {
  // An item already listed through AddItem must not appear twice.
  if (std::find(items_.begin(), items_.end(), &child) == items_.end()) AddItem(&child);
  Arrange(view);
}

void ListLayout::OnChildRemoved(View& view, const View* child) {
  // The list holds plain pointers, so a removed child has to leave it here.
  std::erase(items_, child);
  Arrange(view);
}

void ListLayout::ApplyOrder(View& view) {
  if (items_.empty()) return;
  RelinkChildren(view, items_);
  Arrange(view);
}

void RelinkChildren(View& parent, const std::vector<View*>& order) {
  for (View* v : order) {
    // Children missing from the order end up in front, in their old sequence: A B C D with the
    // order C A becomes B D C A.
    if (v && v->parent() == &parent) parent.MoveChildToEnd(v);
  }
  parent.Invalidate();
}

}  // namespace gui
