/*
 * Packs children into rows by trial: a child starts at a corner and jumps past each placed
 * rectangle it hits until it overlaps none. Adding, removing and reordering end in Arrange, which
 * also refreshes the extent. The order of arrival is kept apart from the child list, so ApplyOrder
 * can restore it.
 */
#include "gui/widgets/row_layout.h"

#include <algorithm>

#include "gui/graphics/geometry.h"

namespace gui {
namespace {

// The result points into placed and holds only until the next push_back.
const IRect* FindOverlap(const IRect& c, const std::vector<IRect>& placed) {
  for (const IRect& r : placed) {
    if (r.Intersects(c)) return &r;
  }
  return nullptr;
}

// A placement that cannot find room gives up after this many tries (a child larger than its parent, say).
constexpr int kMaxTries = 1000;

}  // namespace

void RowLayout::Arrange(View& view) {
  std::vector<View*> children;
  for (View* c = view.first_child(); c; c = c->next()) children.push_back(c);
  const bool rtl = mode == kRightToLeft;
  if (rtl) std::reverse(children.begin(), children.end());
  std::vector<IRect> placed;
  for (View* c : children) {
    // Fixed children are entered first, so that the others flow around them whatever their place
    // in the list.
    if (c->no_layout()) placed.push_back(IRect::FromSize(c->x(), c->y(), c->width(), c->height()));
  }
  for (View* c : children) {
    if (c->no_layout()) continue;
    const int32_t w = c->width(), h = c->height();
    int32_t x = rtl ? view.width() - w - 10 : left_;
    int32_t y = rtl ? view.height() - h : top_;
    for (int tries = 0; tries < kMaxTries; ++tries) {
      const IRect* o = FindOverlap(IRect::FromSize(x, y, w, h), placed);
      if (o == nullptr) break;
      if (rtl) {
        x = o->left - w - 15;
        if (x < 0) {
          x = left_;
          y = o->bottom + row_;
        }
      } else {
        // At width 100 with column spacing 5, children of 40 land at 0 and 45; a third would reach
        // 130 and drops below.
        x = o->right + column_;
        if (x + w > view.width()) {
          x = left_;
          y = o->bottom + row_;
        }
      }
    }
    c->SetX(x);
    c->SetY(y);
    placed.push_back(IRect::FromSize(x, y, w, h));
  }
  UpdateExtent(view);
}

void RowLayout::UpdateExtent(View& view) {
  int32_t top = 0, bottom = 0;
  bool first = true;
  for (View* c = view.first_child(); c && c->visible(); c = c->next()) {
    top = first ? c->y() : std::min(top, c->y());
    bottom = first ? c->y() + c->height() : std::max(bottom, c->y() + c->height());
    first = false;
  }
  // Children from 4 to 54 with a top margin of 4 need 54 + 8 - 4 = 58.
  extent_ = top == bottom ? 0 : bottom + 2 * top_ - top;
}

void RowLayout::OnChildAdded(View& view, View& child) {
  items_.push_back(&child);
  Arrange(view);
}

void RowLayout::OnChildRemoved(View& view, const View* child) {
  std::erase(items_, child);
  Arrange(view);
}

void RowLayout::ApplyOrder(View& view) {
  for (View* v : items_) {
    if (v->parent() == &view) view.MoveChildToEnd(v);
  }
  Arrange(view);
}

}  // namespace gui
