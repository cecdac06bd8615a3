/*
 * Lays out a container either in wrapping rows or as a stack along one axis, and lets the user
 * reorder its children by dragging. Adding a child arranges the container, records the child's
 * slot as home and attaches Track to the child's moves. Track keeps the dragged item, the last
 * visible child, within bounds and calls SwapSearch, which trades the home slot with a neighbour.
 * Drop settles the item in its home slot and rebuilds the child list from the positions on screen.
 */
#include "gui/widgets/reorder_layout.h"

#include <algorithm>
#include <cstdlib>

#include "gui/widgets/deferred_call.h"
#include "gui/widgets/styled_element.h"

namespace gui {

void ReorderLayout::Arrange(View& view) {
  if (kind_ == Kind::kFlow) {
    int32_t x = left_, y = top_, row = 0;
    for (View* c = view.first_child(); c; c = c->next()) {
      if (!c->visible()) continue;
      // The spacing after the child counts too: at width 100 with spacing 10, a second child of 45
      // starts at 55 and wraps, because 55 + 45 + 10 exceeds 100.
      if (view.width() < x + c->width() + column_spacing_) {
        x = left_;
        y += row + row_spacing_;
        row = 0;
      }
      c->SetX(x);
      c->SetY(y);
      row = std::max(row, c->height());
      x += c->width() + column_spacing_;
    }
    return;
  }
  int32_t pos = start_;
  View* first_visible = nullptr;
  View* last_visible = nullptr;
  for (View* c = view.first_child(); c; c = c->next()) {
    if (!c->visible()) continue;
    if (vertical()) {
      c->SetY(pos);
      pos += c->height() + spacing_;
    } else {
      c->SetX(pos);
      pos += c->width() + spacing_;
    }
    if (first_visible == nullptr) first_visible = c;
    last_visible = c;
  }
  // Measured from the first child, or from 0 when it is hidden, to the last visible child: a hidden last row takes
  // no room and leaves none.
  int32_t start = 0, end = 0;
  if (last_visible) {
    View* first = view.first_child();
    if (first == first_visible) start = vertical() ? first->y() : first->x();
    end = vertical() ? last_visible->y() + last_visible->height() : last_visible->x() + last_visible->width();
  }
  // The start offset is counted at both ends: offset 5, spacing 4 and children of 20 and 30 end at
  // 59, which gives 59 - 5 + 10 = 64.
  extent_ = end == start ? 0 : end - start + 2 * start_;
}

void ReorderLayout::OnChildAdded(View& view, View& child) {
  child.SetAcceptsPointer(true);
  child.SetNoLayout(true);
  if (StyledElement* owner = child.owner() ? child.owner()->AsStyled() : nullptr) {
    owner->drag_to_move = true;
    owner->tracker.axes = DragAxes::kBoth;
  }
  content_ = &view;
  Arrange(view);
  top_item_ = &child;
  // Must follow Arrange, so that home is the slot the child was just given and not the position it
  // came with.
  RecordHome();
  DeferredCall<ReorderLayout>::Attach(&child, this, &ReorderLayout::Track,
                                      view_event::kX | view_event::kY | view_event::kMarkedDirty);
}

void ReorderLayout::OnChildRemoved(View& view, const View* child) {
  // With the top item forgotten, Track adopts the last visible child when it next runs.
  if (top_item_.get() == child) top_item_.reset();
  Arrange(view);
}

// Home and last position are set together, so that taking on a new top item does not look like a
// move.
void ReorderLayout::RecordHome() {
  if (View* t = top_item_.get()) {
    home_x_ = last_x_ = t->x();
    home_y_ = last_y_ = t->y();
  }
}

void ReorderLayout::Clamp(View& t, bool x_axis) {
  View* c = content_.get();
  const int32_t margin = kind_ == Kind::kFlow ? (x_axis ? left_ : top_) : start_;
  const int32_t lo = margin;
  // In a content 200 wide with margin 10, an item of 50 may lie from 10 to 140.
  const int32_t hi = (x_axis ? c->width() - t.width() : c->height() - t.height()) - margin;
  const int32_t v = x_axis ? t.x() : t.y();
  // One clamp, the lower bound winning, so that an item larger than its room never swings between the two.
  const int32_t clamped = std::max(lo, std::min(v, hi));
  if (clamped != v) x_axis ? t.SetX(clamped) : t.SetY(clamped);
}

// Moves only the neighbour; the dragged item stays where the pointer has it and just gets a new
// home. With two items of 40 at 0 and 40, dragging the first to 20 puts its far edge at 60, the
// middle of the second, which then moves to 0 while home becomes 40.
void ReorderLayout::SwapSearch(View& t, bool forward, int32_t edge, bool x_axis) {
  swapped_ = false;
  View* content = content_.get();
  const int32_t home = x_axis ? home_x_ : home_y_;
  // Children after t are hidden, since t is the last visible one. The first hit ends the search,
  // so a call makes at most one exchange.
  for (View* c = content->first_child(); c && c != &t; c = c->next()) {
    if (!c->visible()) continue;
    const int32_t pos = x_axis ? c->x() : c->y();
    const int32_t half = (x_axis ? c->width() : c->height()) / 2;
    const bool hit = forward ? pos > home && edge >= pos + half : pos < home && pos + half >= edge;
    if (!hit) continue;
    slot_x_ = c->x();
    slot_y_ = c->y();
    Ref<View> keep(c);
    c->SetX(home_x_);
    c->SetY(home_y_);
    home_x_ = slot_x_;
    home_y_ = slot_y_;
    swapped_ = true;
    return;
  }
}

void ReorderLayout::Track() {
  View* content = content_.get();
  if (content == nullptr) return;
  View* last = content->last_child();
  while (last && !last->visible()) last = last->prev();
  if (last == nullptr) return;
  if (last != top_item_.get()) {
    top_item_ = last;
    // The item's present position becomes its home, and the drag rules wait for the next run.
    RecordHome();
    return;
  }
  View& t = *last;
  Ref<View> keep(&t);
  const bool moved_x = t.x() != last_x_, moved_y = t.y() != last_y_;
  // Stored before the dragging test, so that a move made by the layout is not mistaken for a drag
  // later.
  last_x_ = t.x();
  last_y_ = t.y();
  StyledElement* styled = t.owner() ? t.owner()->AsStyled() : nullptr;
  const bool dragging = styled && styled->dragging();
  if (!dragging) return;
  auto rule = [&](bool x_axis) {
    const bool along = kind_ == Kind::kFlow ? x_axis : (vertical() != x_axis);
    if (!along) {
      // Across the stack's axis the item stays in its row; the flow keeps it inside on both axes.
      if (kind_ == Kind::kFlow) {
        Clamp(t, x_axis);
      } else if ((x_axis ? t.x() : t.y()) != (x_axis ? home_x_ : home_y_)) {
        x_axis ? t.SetX(home_x_) : t.SetY(home_y_);
      }
      return;
    }
    Clamp(t, x_axis);
    const int32_t pos = x_axis ? t.x() : t.y();
    const int32_t size = x_axis ? t.width() : t.height();
    const int32_t home = x_axis ? home_x_ : home_y_;
    // Between the two thresholds nothing is exchanged: an item of 40 with home 100 searches
    // forward from 120 on and backward from 80 down.
    if (pos >= home + size / 2) {
      SwapSearch(t, true, pos + size, x_axis);
    } else if (pos + size / 2 <= home) {
      SwapSearch(t, false, pos, x_axis);
    }
  };
  if (moved_x) rule(true);
  if (moved_y) rule(false);
  // Read again because the rules may have corrected the position, and that correction must not
  // count as a new move.
  last_x_ = t.x();
  last_y_ = t.y();
}

std::vector<View*> ReorderLayout::ByPosition() const {
  std::vector<View*> order;
  View* content = content_.get();
  if (content == nullptr) return order;
  // Hidden children are listed as well, so the order returned by Drop covers the whole child list.
  for (View* c = content->first_child(); c; c = c->next()) order.push_back(c);
  const bool by_y = vertical();
  auto before = [by_y](const View* a, const View* b) {
    if (by_y) return a->y() < b->y();
    // Items whose vertical spans overlap count as one row and are compared by x; the horizontal
    // stack is sorted this way too.
    if (a->y() + a->height() <= b->y()) return true;  // an earlier row of a flow
    if (b->y() + b->height() <= a->y()) return false;
    return a->x() < b->x();
  };
  // Insertion keeps ties in child order; the lists are a page's worth of items.
  for (size_t i = 1; i < order.size(); ++i) {
    for (size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
  }
  return order;
}

std::vector<View*> ReorderLayout::Drop() {
  View* content = content_.get();
  if (content == nullptr || content->first_child() == nullptr) return {};
  if (View* t = top_item_.get()) {
    Ref<View> keep(t);
    // The item goes home before the sort, so its slot decides its place and not the point where it
    // was let go.
    t->SetX(home_x_);
    t->SetY(home_y_);
    last_x_ = home_x_;
    last_y_ = home_y_;
  }
  swapped_ = false;
  std::vector<View*> order = ByPosition();
  // Moving the children to the end one after another leaves the list in exactly this order.
  for (View* v : order) content->MoveChildToEnd(v);
  top_item_ = content->last_child();
  RecordHome();
  Arrange(*content);
  return order;
}

}  // namespace gui
