#include "gui/widgets/reorder_containers.h"

#include "gui/runtime/focus.h"
#include "gui/widgets/deferred_call.h"
#include "gui/widgets/widget_env.h"

namespace gui {
namespace {

void Reorder(const std::vector<View*>& order) {
  FocusList* focus = Env().focus;
  if (focus == nullptr || order.empty()) return;
  // The focus list takes at most its batch at once; the items that can take the focus go in their new order.
  std::vector<View*> focusable;
  for (View* v : order) {
    if (v->focusable() && focusable.size() < FocusList::kMaxBatch) focusable.push_back(v);
  }
  if (!focusable.empty()) focus->ReorderItems(focusable);
}

View* Focused() { return Env().focus ? Env().focus->focused() : nullptr; }

// The direct child of the content view that holds the view.
View* ItemOf(View* content, View* v) {
  while (v && v->parent() != content) v = v->parent();
  return v;
}

}  // namespace

// ---- Flow ----

FlowContainer::FlowContainer(View* parent) : Widget(parent) {
  content_ = View::Create(inner_);
  Ref<ReorderLayout> l = MakeRef<ReorderLayout>(ReorderLayout::Kind::kFlow);
  layout_ = l.get();
  content_->SetLayout(l.get());
}

void FlowContainer::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  ApplyLayoutMargins(*layout_);
  layout_->Arrange(*content_);
}

void FlowContainer::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  content_->SetWidth(inner_->width());
}

void FlowContainer::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  content_->SetHeight(inner_->height());
}

void FlowContainer::OnLeftUp(const PointerEvent&) {
  if (view() == nullptr) return;
  Ref<FlowContainer> keep(this);
  Reorder(layout_->Drop());
}

bool FlowContainer::OnKey(KeyActionCode action) {
  FocusList* focus = Env().focus;
  if (focus == nullptr) return false;
  FocusList::Move m;
  switch (action) {
    case key::kLeft:
    case key::kUp:
      m = FocusList::Move::kNextEnabled;
      break;
    case key::kRight:
    case key::kDown:
      m = FocusList::Move::kPreviousEnabled;
      break;
    case key::kEnd:
      m = FocusList::Move::kFirstEnabledFromHead;
      break;
    case key::kHome:
      focus->FocusFirst();
      return true;
    default:
      return false;
  }
  View* v = focus->Navigate(m);
  if (v == nullptr) return false;
  focus->SetFocus(v);
  return true;
}

// ---- Stack ----

StackContainer::StackContainer(View* parent) : Widget(parent) {
  scroll_ = ScrollView::Create(inner_, ScrollView::Axis::kHorizontal);
  content_ = View::Create(scroll_->viewport());
  Ref<ReorderLayout> l = MakeRef<ReorderLayout>(ReorderLayout::Kind::kStackVertical);
  layout_ = l.get();
  content_->SetLayout(l.get());
  scroll_->SetContent(content_);
}

void StackContainer::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  const int32_t extra = layout_params[1];
  if (layout_params[0] == 0) {
    layout_->SetOrientation(1);
    layout_->SetStartOffset(ScaledY(layout_params[6]));
    layout_->SetSpacing(ScaledY(layout_params[7]));
    for (View* x : {inner_, scroll_->viewport(), content_}) x->SetHeight(v->height());
    for (View* x : {inner_, content_, scroll_->viewport()}) x->SetWidth(v->width() + extra);
    scroll_->scroller().axes = scroll_->scroller().tracker.axes = DragAxes::kVertical;
  } else if (layout_params[0] == 1) {
    layout_->SetOrientation(0);
    layout_->SetStartOffset(ScaledX(layout_params[6]));
    layout_->SetSpacing(ScaledX(layout_params[7]));
    for (View* x : {inner_, scroll_->viewport(), content_}) x->SetHeight(v->height() + extra);
    for (View* x : {inner_, content_, scroll_->viewport()}) x->SetWidth(v->width());
    scroll_->scroller().axes = scroll_->scroller().tracker.axes = DragAxes::kHorizontal;
  }
  DeferredCall<StackContainer>::Attach(content_, this, &StackContainer::FollowExtent, kFollowHeightMask);
  layout_->Arrange(*content_);
  FollowExtent();
}

void StackContainer::FollowExtent() {
  View* v = view();
  if (v == nullptr) return;
  layout_->Arrange(*content_);
  const int32_t extent = layout_->extent() < 0 ? 0 : layout_->extent();
  if (extent == cached_extent_) return;
  cached_extent_ = extent;
  if (vertical()) {
    content_->SetHeight(extent);
    scroll_->viewport()->SetHeight(inner_->height());
  } else {
    content_->SetWidth(extent);
    scroll_->viewport()->SetWidth(inner_->width());
  }
  scroll_->RecomputeLimits();
}

void StackContainer::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  if (!vertical()) {
    cached_extent_ = -2;
    FollowExtent();
  }
  scroll_->viewport()->SetWidth(inner_->width());
}

void StackContainer::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  if (vertical()) {
    cached_extent_ = -2;
    FollowExtent();
  }
  scroll_->viewport()->SetHeight(inner_->height());
}

void StackContainer::SetData(std::unique_ptr<DataRecord> data) { Widget::SetData(std::move(data)); }

void StackContainer::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  const OptionListData* o =
      data_ && data_->format == ValueFormat::kOptionList ? static_cast<const OptionListData*>(data_.get()) : nullptr;
  if (o == nullptr || view() == nullptr) return;
  // Ids by position only when the list names every item; otherwise each item keeps the id its maker gave it.
  size_t n = 0;
  for (View* c = content_->first_child(); c; c = c->next()) ++n;
  if (n != o->options.size()) return;
  size_t i = 0;
  for (View* c = content_->first_child(); c; c = c->next(), ++i) {
    const std::optional<base::Buffer> id =
        value_format::TextToValue(o->options[i].text, ValueType::kU16, DisplayBase::kUnsigned);
    if (id && id->size() >= 2) c->SetId((*id)[0] | (*id)[1] << 8);
  }
}

void StackContainer::ResetScroll() {
  if (view() == nullptr) return;
  layout_->Arrange(*content_);
  content_->SetX(0);
  content_->SetY(0);
}

void StackContainer::OnLeftUp(const PointerEvent&) {
  if (view() == nullptr) return;
  Ref<StackContainer> keep(this);
  const std::vector<View*> order = layout_->Drop();
  if (order.empty()) return;
  Reorder(order);
  ids_.clear();
  for (View* v : order) ids_.push_back(static_cast<uint16_t>(v->id()));
  StackOrder report{static_cast<uint32_t>(ids_.size()), ids_.data()};
  if (callback() && callback_context() != UINT64_MAX) Fire(cb::kActivated, &report);
}

bool StackContainer::MoveFocus(bool forward) {
  View* item = ItemOf(content_, Focused());
  if (item == nullptr) return false;
  View* c = forward ? (item->next() ? View::FindNextFocusable(item->next()) : nullptr)
                    : (item->prev() ? View::FindPrevFocusable(item->prev()) : nullptr);
  if (c == nullptr) {
    view()->NotifyAncestors(forward ? msg::kDown : msg::kUp);
    return true;
  }
  const int32_t margin = vertical() ? ScaledY(layout_params[7]) : ScaledX(layout_params[7]);
  const Axis axis = vertical() ? Axis::kVertical : Axis::kHorizontal;
  if (content_->IsAncestorOf(c)) {
    const int32_t start = vertical() ? c->abs_y() : c->abs_x();
    const int32_t end = start + (vertical() ? c->height() : c->width());
    const int32_t vs = vertical() ? inner_->abs_y() : inner_->abs_x();
    const int32_t ve = vs + (vertical() ? inner_->height() : inner_->width());
    if (!forward && start < vs) ScrollIntoViewAnimated(content_, c, inner_, margin, axis, 1);
    if (forward && end > ve) ScrollIntoViewAnimated(content_, c, inner_, margin, axis, 2);
  }
  if (Env().focus) Env().focus->SetFocus(c);
  return true;
}

bool StackContainer::OnKey(KeyActionCode action) {
  if (view() == nullptr) return false;
  Ref<StackContainer> keep(this);
  switch (action) {
    case key::kLeft:
    case key::kUp:
      return MoveFocus(false);
    case key::kRight:
    case key::kDown:
      return MoveFocus(true);
    case key::kHome:
    case key::kEnd:
      return MoveFocusToEnd(action == key::kEnd);
    default:
      return false;
  }
}

bool StackContainer::MoveFocusToEnd(bool end) {
  FocusList* focus = Env().focus;
  View* v = focus
                ? focus->Navigate(end ? FocusList::Move::kFirstEnabledFromHead : FocusList::Move::kFirstEnabledFromTail)
                : nullptr;
  if (v == nullptr) return false;
  focus->SetFocus(v);
  const bool vert = vertical();
  const Axis axis = vert ? Axis::kVertical : Axis::kHorizontal;
  const int32_t margin = ScaledX(layout_params[7]);
  const int32_t vs = vert ? inner_->abs_y() : inner_->abs_x();
  if (!end) {
    // Home brings the start of the stack back, whichever item took the focus.
    View* first = content_->first_child();
    if (first && (vert ? first->abs_y() : first->abs_x()) < vs) {
      ScrollIntoViewAnimated(content_, first, inner_, margin, axis, 1);
    }
  } else if (content_->IsAncestorOf(v)) {
    const int32_t ve = vs + (vert ? inner_->height() : inner_->width());
    if ((vert ? v->abs_y() + v->height() : v->abs_x() + v->width()) > ve) {
      ScrollIntoViewAnimated(content_, v, inner_, margin, axis, 2);
    }
  }
  return true;
}

void StackContainer::OnNotify(WidgetMessage m) {
  View* w = view();
  if (w == nullptr) return;
  const bool v = vertical();
  switch (m) {
    case msg::kLeft:
    case msg::kRight:
      if (v) {
        w->NotifyAncestors(m);
      } else {
        OnKey(m == msg::kLeft ? key::kLeft : key::kRight);
      }
      return;
    case msg::kUp:
    case msg::kDown:
      if (v) {
        OnKey(m == msg::kUp ? key::kUp : key::kDown);
      } else {
        w->NotifyAncestors(m);
      }
      return;
    case msg::kFocusIn:
      PassFocusNotice(FocusHighlight::kUpdate);
      return;
    case msg::kPageUp:
    case msg::kPageDown:
      // A vertical stack has no page keys: they stop here.
      if (!v) w->NotifyAncestors(m);
      return;
    case msg::kHome:
    case msg::kEnd:
      if (v) {
        OnKey(m == msg::kHome ? key::kHome : key::kEnd);
      } else {
        w->NotifyAncestors(m);
      }
      return;
    case msg::kFocusOut:
      return;
    default:
      w->NotifyAncestors(m);
  }
}

}  // namespace gui
