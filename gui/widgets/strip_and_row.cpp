/*
 * Two containers that move the focus among their children: a list that scrolls sideways and a row
 * of cells with a hover and focus band. In the list, keys and the children's left and right
 * messages meet in OnKey, and Move finds the neighbour of the focus delegate, scrolls it into view
 * and focuses it. The row is driven by messages alone: they start Scan, and they set the hover and
 * focus flags from which the chevron and the band take their colours. Handlers hold a reference to
 * their own widget, since a focus change or callback can run code that releases it.
 */
#include "gui/widgets/strip_and_row.h"

#include <algorithm>

#include "gui/graphics/canvas.h"
#include "gui/runtime/focus.h"
#include "gui/widgets/deferred_call.h"
#include "gui/widgets/widget_env.h"

namespace gui {

const char HorizontalList::kClass[] = "HorizontalList";

namespace {
// True means that there was a view and a focus list to ask; the outcome of SetFocus is not looked
// at.
bool Take(View* v) {
  if (v == nullptr || Env().focus == nullptr) return false;
  Env().focus->SetFocus(v);
  return true;
}

// A chevron pointing right, in the middle of its view, in the view's foreground colour.
class ChevronElement : public Element {
 public:
  static View* Create(View* parent) {
    // The local reference ends with this function, so from then on the view's owner link keeps the
    // element alive.
    Ref<ChevronElement> element = Ref<ChevronElement>::Adopt(new ChevronElement());
    View* v = View::Create(parent);
    v->SetOwner(element.get());
    v->SetDrawsItself(true);
    return v;
  }
  void Paint(Canvas& canvas) override {
    View* v = view();
    if (v == nullptr || v->foreground_color() == 0) return;
    const float cx = static_cast<float>(v->width()) / 2;
    const float cy = static_cast<float>(v->height()) / 2;
    // Half the chevron's height is a quarter of the shorter side, but at least 3. A 40 by 40 view
    // gives 10, with the points (15,10), (25,20) and (15,30); an 8 by 8 view would give 2 and gets
    // 3.
    const float half = static_cast<float>(std::max(3, std::min(v->width(), v->height()) / 4));
    const Point chevron[3] = {{cx - half / 2, cy - half}, {cx + half / 2, cy}, {cx - half / 2, cy + half}};
    gui::Paint p;
    p.color = v->foreground_color();
    p.style = PaintStyle::kStroke;
    p.stroke_width = 1.8f;
    canvas.DrawPolyline(chevron, 3, p);
  }

 private:
  ChevronElement() = default;
};
}  // namespace

// ---- Horizontal list ----

HorizontalList::HorizontalList(View* parent) : Widget(parent) {
  set_class_info(kClass);
  scroll_ = ScrollView::Create(inner_, ScrollView::Axis::kHorizontal);
  content_ = View::Create(scroll_->viewport());
  content_->SetAutoSizeOn(true);
  content_->SetAutoWidth(true);
  // layout_ is a plain pointer: it stays valid because content_ holds the layout after this local
  // reference is gone.
  Ref<ListLayout> l = MakeRef<ListLayout>();
  layout_ = l.get();
  layout_->SetOrientation(0);
  content_->SetLayout(l.get());
  scroll_->SetContent(content_);
}

void HorizontalList::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kActivateOnMove) activate_on_move = a.Flag();
    if (a.id == attr::kNoWrap) no_wrap = a.Flag();
  }
  // Offset and spacing go in before Arrange so that this pass already uses them. Slot 7 also
  // serves as the margin when an item is scrolled into view.
  layout_->SetStartOffset(ScaledX(layout_params[6]));
  layout_->SetSpacing(ScaledX(layout_params[7]));
  layout_->Arrange(*content_);
}

void HorizontalList::OnWidthChanged() {
  if (view() == nullptr) return;
  // inner_ comes first because the content and the viewport copy its width: a view of 300 with a
  // padding of 10 gives 280. The content follows only when its automatic width, on since the
  // constructor, has been turned off.
  inner_->SetWidth(view()->width() - 2 * h_padding);
  if (!content_->auto_width()) content_->SetWidth(inner_->width());
  scroll_->viewport()->SetWidth(inner_->width());
}

void HorizontalList::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  if (!content_->auto_height()) content_->SetHeight(inner_->height());
  scroll_->viewport()->SetHeight(inner_->height());
}

// Starts from the view's focus delegate, so without one there is no move. False tells the caller
// that the focus stayed where it was.
bool HorizontalList::Move(bool forward) {
  View* w = view();
  View* d = w ? w->focus_delegate() : nullptr;
  if (d == nullptr) return false;
  View* g = forward ? (d->next() ? View::FindNextFocusable(d->next()) : nullptr)
                    : (d->prev() ? View::FindPrevFocusable(d->prev()) : nullptr);
  bool wrapped = false;
  if (g == nullptr) {
    if (no_wrap) {
      // At the left end the ancestors hear of it, so that an enclosing row can go on to its
      // previous cell. At the right end the result alone says so.
      if (!forward) w->NotifyAncestors(msg::kLeft);
      return false;
    }
    // Wrapping restarts the search at the far end of the delegate's siblings.
    View* end = d->parent() ? (forward ? d->parent()->first_child() : d->parent()->last_child()) : nullptr;
    g = end ? (forward ? View::FindNextFocusable(end) : View::FindPrevFocusable(end)) : nullptr;
    if (g == nullptr) return false;
    wrapped = true;
  }
  const int32_t m = ScaledX(layout_params[7]);
  if (content_->IsAncestorOf(g)) {
    const bool left_out = g->abs_x() < inner_->abs_x();
    const bool right_out = g->abs_x() + g->width() > inner_->abs_x() + inner_->width();
    // The other two cases, forward plain and backward wrapped, bring the item in at the right
    // edge. Going back from the first item wraps to the last, which lies to the right, so only its
    // right side is tested.
    const bool to_start = forward == wrapped;  // backward plain, or forward wrapped
    if (to_start && left_out) ScrollIntoViewAnimated(content_, g, inner_, m, Axis::kHorizontal, 1);
    if (!to_start && right_out) ScrollIntoViewAnimated(content_, g, inner_, m, Axis::kHorizontal, 2);
  }
  // Taking the focus can run handlers that drop the item, and its owner is still needed for the
  // Enter below.
  Ref<View> keep(g);
  Take(g);
  if (activate_on_move && g->owner()) g->owner()->OnKey(key::kEnter);
  return true;
}

bool HorizontalList::OnKey(KeyActionCode action) {
  if (view() == nullptr) return false;
  Ref<HorizontalList> keep(this);
  FocusList* f = Env().focus;
  switch (action) {
    case key::kLeft:
    case key::kUp:
      return Move(false);
    case key::kRight:
    case key::kDown:
      return Move(true);
    case key::kHome: {
      View* v = f ? f->Navigate(FocusList::Move::kFirstEnabledFromTail) : nullptr;
      if (v == nullptr) return false;
      Take(v);
      // Scrolls to the first child and not to the focused view, so that items ahead of it which
      // can't take the focus come into sight too.
      View* first = content_->first_child();
      if (first && first->abs_x() < inner_->abs_x()) {
        ScrollIntoViewAnimated(content_, first, inner_, ScaledX(layout_params[7]), Axis::kHorizontal, 1);
      }
      return true;
    }
    case key::kEnd: {
      View* v = f ? f->Navigate(FocusList::Move::kFirstEnabledFromHead) : nullptr;
      if (v == nullptr) return false;
      Take(v);
      if (content_->IsAncestorOf(v) && v->abs_x() + v->width() > inner_->abs_x() + inner_->width()) {
        ScrollIntoViewAnimated(content_, v, inner_, ScaledX(layout_params[7]), Axis::kHorizontal, 2);
      }
      return true;
    }
    default:
      return false;
  }
}

// Left and right from a child act like the arrow keys, and OnKey's result is dropped: a move that
// finds no target isn't passed on from here. Messages without a case go up unchanged.
void HorizontalList::OnNotify(WidgetMessage m) {
  View* w = view();
  if (w == nullptr) return;
  Ref<HorizontalList> keep(this);
  switch (m) {
    case msg::kLeft:
      OnKey(key::kLeft);
      return;
    case msg::kRight:
      OnKey(key::kRight);
      return;
    case msg::kFocusIn:
      PassFocusNotice(FocusHighlight::kUpdate);
      return;
    default:
      w->NotifyAncestors(m);
  }
}

// ---- Row container ----

RowContainer::RowContainer(View* parent) : Widget(parent) {
  // The band is a sibling of row_, not a child, so the row's layout doesn't arrange it as a cell.
  band_ = View::Create(inner_);
  row_ = View::Create(inner_);
  Ref<RowLayout> l = MakeRef<RowLayout>();
  layout_ = l.get();
  row_->SetLayout(l.get());
  inner_->SetClipChildren(false);
}

void RowContainer::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kRowMode) layout_->mode = static_cast<int32_t>(a.U32());
    if (a.id == attr::kRowChevronColor) chevron_color_ = a.U32();
    if (a.id == attr::kRowChevronFocusedColor) chevron_focused_color_ = a.U32();
  }
  // Created once, and only when a colour is given. If that colour later becomes 0 the view stays,
  // and its Paint draws nothing while its foreground is 0.
  if (chevron_color_ != 0 && chevron_ == nullptr) chevron_ = ChevronElement::Create(inner_);
  ApplyLayoutMargins(*layout_);
  layout_->Arrange(*row_);
  if (v->auto_height()) {
    // Must be set before OnHeightChanged runs, which picks its branch by this flag. The attached
    // call then follows later changes of the row, and the direct call takes the first measure.
    row_->SetAutoHeight(true);
    DeferredCall<RowContainer>::Attach(row_, this, &RowContainer::OnHeightChanged, kFollowHeightMask);
    OnHeightChanged();
  } else {
    inner_->SetHeight(v->height());
    row_->SetHeight(v->height());
  }
  PlaceChevron();
}

void RowContainer::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  row_->SetWidth(inner_->width());
  band_->SetWidth(inner_->width());
  PlaceChevron();
}

void RowContainer::PlaceChevron() {
  if (chevron_ == nullptr) return;
  // A square as high as the row at its right end, over the cells.
  const int32_t h = inner_->height();
  // An inner view of 320 by 48 puts the square at x = 272.
  chevron_->SetBounds(inner_->width() - h, 0, h, h);
  chevron_->BringToFront();
  ColourChevron();
}

// A disabled row's text colour wins over hover and focus, but only when one is given; otherwise a
// disabled row is coloured like any other.
void RowContainer::ColourChevron() {
  if (chevron_ == nullptr) return;
  Color c = chevron_color_;
  if (state() == WidgetState::kDisabled && text_colors[kDisabledSet] != 0) {
    c = text_colors[kDisabledSet];
  } else if ((focused_ || hover_) && chevron_focused_color_ != 0) {
    c = chevron_focused_color_;
  }
  if (c != chevron_->foreground_color()) {
    chevron_->SetForegroundColor(c);
    chevron_->Invalidate();
  }
}

void RowContainer::OnHeightChanged() {
  View* v = view();
  if (v == nullptr) return;
  if (row_->auto_height()) {
    layout_->Arrange(*row_);
    const int32_t e = layout_->extent();
    // Setting the heights below can lead back here through the call attached to row_. The extent
    // is stored first, so the second pass finds it unchanged and stops. An extent of 40 with a
    // padding of 4 makes the view 48 high.
    if (e != cached_) {
      cached_ = e;
      const int32_t h = e < 0 ? 0 : e;
      inner_->SetHeight(h);
      row_->SetHeight(h);
      v->SetHeight(h + 2 * v_padding);
    }
  } else {
    inner_->SetHeight(v->height() - 2 * v_padding);
    row_->SetHeight(inner_->height());
  }
  // The band is 6 lower than the row, 34 for a height of 40. At 5 or less the difference would be
  // negative, so the band gets no height.
  if (inner_->height() > 5) {
    band_->SetHeight(inner_->height() - 6);
  } else if (band_->height() != 0) {
    band_->SetHeight(0);
  }
  band_->SetY(inner_->y() + 3);
  PlaceChevron();
}

void RowContainer::OnYChanged() {
  if (view()) band_->SetY(inner_->y() + 3);
}

void RowContainer::SetState(WidgetState s) {
  // The base class goes first because ColourChevron reads the state it stores. Any state but
  // kHidden makes the view visible again.
  Widget::SetState(s);
  if (view()) view()->SetVisible(s != WidgetState::kHidden);
  ColourChevron();
}

// Slot 1 serves hover as well as focus. When it has a picture, the band takes neither of those
// colours.
bool RowContainer::HasFocusedImage() const { return image_data[1].has_value() || image_refs[1].id != 0; }

void RowContainer::ShowFocusedImage(bool on) {
  View* v = view();
  v->SetBackgroundImageOn(on);
  if (on && !ShowFile(v, image_data[1])) ShowImage(v, image_refs[1]);
}

void RowContainer::Scan(bool forward) {
  View* w = view();
  View* d = w->focus_delegate();
  if (d == nullptr) return;
  // One pass round the cells at most: a row in which nothing can take the focus leaves it where it is.
  View* parent = d->parent();
  for (int pass = 0; pass < 2 && parent; ++pass) {
    // The first pass runs from the delegate's neighbour to the end of the row, the second over the
    // whole row from the other end. With cells A, B, C and the delegate B, going forward tries C,
    // then A, B, C.
    View* start =
        pass == 0 ? (forward ? d->next() : d->prev()) : (forward ? parent->first_child() : parent->last_child());
    for (View* v = start; v; v = forward ? v->next() : v->prev()) {
      if (!v->visible()) continue;
      if (Take(forward ? View::FindNextFocusable(v) : View::FindPrevFocusable(v))) return;
    }
  }
}

void RowContainer::OnNotify(WidgetMessage m) {
  View* w = view();
  if (w == nullptr) return;
  Ref<RowContainer> keep(this);
  switch (m) {
    case msg::kRelayout:
      PassRelayoutUp();
      return;
    case msg::kLeft:
    case msg::kRight:
      // Mode 0 leaves the arrows to the ancestors and any other mode moves within the row. Tab
      // stays in the row in mode 1 only.
      if (layout_->mode == 0) {
        w->NotifyAncestors(m);
      } else {
        Scan(m == msg::kRight);
      }
      return;
    case msg::kTab:
      if (layout_->mode != 1) {
        w->NotifyAncestors(m);
      } else {
        Scan(true);
      }
      return;
    case msg::kFocusIn:
      PassFocusNotice(FocusHighlight::kKeep);
      // When Fire returns false, handling ends before the focus flag, the chevron or the band is
      // touched.
      if (!Fire(cb::kRowFocus, nullptr)) return;
      focused_ = true;
      ColourChevron();
      if (HasFocusedImage()) {
        ShowFocusedImage(true);
      } else if (background_colors[kFocusedSet] != 0) {
        band_->SetBackgroundColor(background_colors[kFocusedSet]);
      }
      return;
    case msg::kFocusOut: {
      w->NotifyAncestors(m);
      // Gaining and losing the focus use the same callback code; the argument tells them apart,
      // null for gaining and a pointer to 3 for losing. The pointer is to a local, so it is good
      // only during the call.
      uint32_t three = cb::kRowFocus;
      if (!Fire(cb::kRowFocus, &three)) return;
      focused_ = false;
      ColourChevron();
      if (HasFocusedImage()) ShowFocusedImage(false);
      band_->SetBackgroundColor(0);
      return;
    }
    case msg::kPointerEnter:
      hover_ = true;
      ColourChevron();
      if (HasFocusedImage()) {
        ShowFocusedImage(true);
      } else if (!focused_ && background_colors[kHoverSet] != 0) {
        band_->SetBackgroundColor(background_colors[kHoverSet]);
      } else if (background_colors[kFocusedSet] != 0) {
        band_->SetBackgroundColor(background_colors[kFocusedSet]);
      }
      return;
    case msg::kPointerLeave:
      hover_ = false;
      ColourChevron();
      // While the row has the focus, its picture or band has to outlast the pointer.
      if (focused_) return;
      if (HasFocusedImage()) {
        ShowFocusedImage(false);
      } else {
        band_->SetBackgroundColor(0);
      }
      return;
    default:
      w->NotifyAncestors(m);
  }
}

}  // namespace gui
