/*
 * Shows one entry of a tree: a row with a label, an expander at the left and an optional picture
 * at the right, with child entries stacked below it. The label and the child items share one
 * holder view, whose layout places them and reports the height that the node then takes on.
 * Expanding and collapsing switch the direct items' visibility, arrange the holder and pass the
 * new height to the node's views. Keys, paging and list messages move the focus through the tree
 * in display order, and gaining focus scrolls the surrounding list until the row is in view.
 */
#include "gui/widgets/tree_node.h"

#include <algorithm>

#include "gui/graphics/canvas.h"
#include "gui/runtime/focus.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/deferred_call.h"
#include "gui/widgets/widget_env.h"

namespace gui {

const char TreeNode::kClass[] = "TreeNode";

// ---- Layout ----

void TreeNodeLayout::Arrange(View& view) {
  // With top_ 4, row_ 2 and two visible children 22 high, the children land at 4 and 28 and
  // content_height_ becomes 50 - 4 + 2 * 4 = 54. Hidden children take no space.
  int32_t y = top_;
  for (View* c = view.first_child(); c; c = c->next()) {
    if (!c->visible()) continue;
    c->SetX(left_ + kIndent);
    c->SetY(y);
    y += c->height() + row_;
  }
  View* first = view.first_child();
  int32_t top = first && first->visible() ? first->y() : 0;
  int32_t bottom = first && first->visible() ? first->y() + first->height() : 0;
  for (View* c = view.first_child(); c; c = c->next()) {
    if (!c->visible()) continue;
    top = std::min(top, c->y());
    bottom = std::max(bottom, c->y() + c->height());
  }
  // With nothing to span, the height is 0 and the margins are not added.
  content_height_ = bottom - top == 0 ? 0 : bottom - top + 2 * top_;
}

void TreeNodeLayout::OnChildAdded(View& view, View& child) {
  // The first child is the label; the items follow it.
  if (&child != view.first_child()) items_.push_back(&child);
  Arrange(view);
}

void TreeNodeLayout::OnChildRemoved(View& view, const View* child) {
  // items_ holds plain pointers, so a removed view must leave it at once. Removing the label
  // matches nothing here.
  std::erase(items_, child);
  Arrange(view);
}

void TreeNodeLayout::ApplyOrder(View& view) {
  // The label stays first; the items follow in the order they came.
  for (View* v : items_) {
    // Moving each item to the end in turn leaves the label in front and the items in list order. A
    // view that now has another parent is passed over.
    if (v->parent() == &view) view.MoveChildToEnd(v);
  }
  Arrange(view);
}

// ---- Node ----

TreeNode::TreeNode(View* parent) : Widget(parent) {
  set_class_info(kClass);
  holder_ = View::Create(inner_);
  label_ = TextElement::Create(holder_);
  // The size follows the vertical scale and loses its fraction: a scale of 1.5 gives 30.
  label_->font_size = static_cast<int32_t>(Host().ScaleY() * 20.0f);
  label_->h_align = 1;
  View* l = label_->view();
  l->SetForegroundColor(0xffffffff);
  l->SetAutoWidth(true);
  l->SetHeight(kRowHeight);
  Ref<TreeNodeLayout> layout = MakeRef<TreeNodeLayout>();
  // The local reference ends with the constructor, so layout_ is valid only as long as holder_
  // keeps the layout.
  layout_ = layout.get();
  holder_->SetLayout(layout.get());
  inner_->SetClipChildren(true);
}

TreeNode* TreeNode::NodeOf(View* v) {
  // The class check comes before the cast, so null, views without an owner and views of other
  // widgets all give null.
  return v && v->owner() && v->owner()->IsKindOf(kClass) ? static_cast<TreeNode*>(v->owner()) : nullptr;
}

VerticalList* TreeNode::FindAncestorList() const {
  // The search starts at the parent, so it looks only at what surrounds the node.
  for (View* v = view() ? view()->parent() : nullptr; v; v = v->parent()) {
    if (v->owner() && v->owner()->IsKindOf(VerticalList::kClass)) return static_cast<VerticalList*>(v->owner());
  }
  return nullptr;
}

TreeNode* TreeNode::FindAncestorTreeNode() const {
  for (View* v = view() ? view()->parent() : nullptr; v; v = v->parent()) {
    if (TreeNode* n = NodeOf(v)) return n;
  }
  return nullptr;
}

void TreeNode::SetChildrenShown(bool shown) {
  for (View* c : layout_->items()) {
    // A node whose own state hides it stays hidden when its parent expands. The label is not among
    // the items, so the row itself remains in both cases.
    if (TreeNode* n = NodeOf(c); n && n->kept_hidden()) continue;
    c->SetAcceptsPointer(shown);
    c->SetNoLayout(!shown);
    c->SetVisible(shown);
  }
  // Arrange skips hidden views, so it has to run after the flags are set; OnHeightChanged then
  // hands the new height to the views.
  layout_->Arrange(*holder_);
  OnHeightChanged();
}

void TreeNode::Expand() {
  if (view() == nullptr) return;
  SetChildrenShown(true);
  expanded_ = true;
}

void TreeNode::Collapse() {
  if (view() == nullptr) return;
  // Only direct items are switched. A nested node keeps its own expanded_ flag, so it comes back
  // open if it was open before.
  SetChildrenShown(false);
  expanded_ = false;
}

// ---- Attributes, value, state ----

void TreeNode::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  View* l = label_->view();
  for (const WidgetAttribute& a : list) {
    if (ApplyLabelAttribute(*l, a)) continue;
    switch (a.id) {
      case attr::kHasExpander:
        has_expander = a.Flag();
        break;
      case attr::kExpandedImage:
        expanded_image = a.U16();
        break;
      case attr::kCollapsedImage:
        collapsed_image = a.U16();
        break;
      case attr::kEdgeImage:
        edge_image = a.U16();
        break;
      case attr::kEdgeHoverImage:
        edge_hover_image = a.U16();
        break;
      default:
        break;
    }
  }
  // Paint, OnClick and OnFocusIn take the row to be kRowHeight high, so the label is put back to
  // that height after a font change.
  if (GiveFontTo(*label_)) l->SetHeight(kRowHeight);
  // The margins go to the layout before Arrange places the children by them.
  ApplyLayoutMargins(*layout_);
  layout_->Arrange(*holder_);
  if (v->auto_height()) {
    holder_->SetAutoHeight(true);
    // With automatic height the node follows the holder: the attached call runs OnHeightChanged
    // again on later changes, and the direct call below sets the first height.
    DeferredCall<TreeNode>::Attach(holder_, this, &TreeNode::OnHeightChanged, kFollowHeightMask);
    OnHeightChanged();
  } else {
    inner_->SetHeight(v->height());
    holder_->SetHeight(v->height());
  }
}

void TreeNode::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  // An empty value, or one that cannot be turned into text, leaves the label as it was.
  if (value_.empty() || view() == nullptr) return;
  std::optional<std::u16string> t = value_format::ValueToText(value_.span(), value_type(), DisplayBase::kSigned);
  if (!t) return;
  std::u16string previous;
  // The old string stays in previous until the method returns, past the SetText call that replaces
  // it.
  previous.swap(value_text_);
  value_text_ = std::move(*t);
  label_->SetText(value_text_);
}

void TreeNode::SetState(WidgetState s) {
  Widget::SetState(s);
  View* v = view();
  if (v == nullptr) return;
  const bool top = FindAncestorTreeNode() == nullptr;
  if (s == WidgetState::kNormal) {
    // A nested node becomes normal but stays out of sight; its parent's SetChildrenShown can show
    // it now that kept_hidden_ is false.
    kept_hidden_ = false;
    // Inside a node it waits for its parent to expand.
    v->SetVisible(top);
    v->SetAcceptsPointer(top);
    v->SetNoLayout(!top);
  } else {
    kept_hidden_ = true;
    v->SetVisible(false);
    v->SetAcceptsPointer(false);
    v->SetNoLayout(true);
  }
  expanded_ = false;
}

void TreeNode::OnWidthChanged() {
  View* v = view();
  if (v == nullptr) return;
  // A nested node's parent view is the holder of the node above, which is already narrowed, so
  // each level loses another kIndent. If kIndent were 20, a parent 300 wide would give 280 here
  // and 260 one level down.
  inner_->SetWidth((v->parent() ? v->parent()->width() : v->width()) - TreeNodeLayout::kIndent);
  holder_->SetWidth(inner_->width());
}

void TreeNode::OnHeightChanged() {
  View* v = view();
  if (v == nullptr) return;
  if (holder_->auto_height() || v->auto_height()) {
    layout_->Arrange(*holder_);
    const int32_t h = std::max(layout_->content_height(), 0);
    if (h != last_height_) {
      // The height is recorded before the setters run, so a call that they set off finds it
      // unchanged and stops instead of going round again.
      last_height_ = h;
      inner_->SetHeight(h);
      holder_->SetHeight(h);
      v->SetHeight(h);
    }
  } else {
    // A fixed height gives up the padding on both sides: 100 with a v_padding of 4 leaves 92.
    inner_->SetHeight(v->height() - 2 * v_padding);
    holder_->SetHeight(inner_->height());
  }
}

// ---- Painting ----

void TreeNode::Paint(Canvas& canvas) {
  Widget::Paint(canvas);
  View* v = view();
  if (v == nullptr) return;
  // Focus takes precedence over hovering. The band covers only the node's own row, not the
  // children below it.
  const Color row = focused() ? 0x55FFFFFF : (hovered() ? 0x33FFFFFF : 0);
  if (row != 0) {
    gui::Paint p;
    p.color = row;
    p.anti_alias = false;
    canvas.DrawRect({0, 0, static_cast<float>(inner_->width()), static_cast<float>(kRowHeight)}, p);
  }
  ImageCache* images = Env().images;
  if (images == nullptr) {
    // Without pictures the expander is drawn as a small triangle.
    if (has_expander && HasChildren()) {
      Path tri;
      // The triangle points down when expanded and right when collapsed.
      if (expanded_) {
        tri.MoveTo(4, 8);
        tri.LineTo(14, 8);
        tri.LineTo(9, 15);
      } else {
        tri.MoveTo(6, 6);
        tri.LineTo(13, 11);
        tri.LineTo(6, 16);
      }
      tri.Close();
      gui::Paint p;
      p.color = label_->view()->foreground_color();
      canvas.DrawPath(tri, p);
    }
    return;
  }
  if (hovered() && edge_image != 0 && edge_hover_image != 0) {
    // Both picture ids must be set for either to appear; on_icon_, kept by the pointer handlers,
    // chooses between them. The picture ends 5 pixels before the right edge and is centred on y
    // 11.
    Ref<Picture> pic = images->GetById(image_refs[0].package, on_icon_ ? edge_hover_image : edge_image);
    if (pic) {
      canvas.DrawBitmap(pic->bitmap(), static_cast<float>(inner_->width() - pic->width() - 5),
                        static_cast<float>(11 - pic->height() / 2));
    }
  }
  const uint16_t id = expanded_ ? expanded_image : collapsed_image;
  if (has_expander && id != 0) {
    if (Ref<Picture> pic = images->GetById(image_refs[0].package, id)) {
      canvas.DrawBitmap(pic->bitmap(), 0, static_cast<float>(11 - pic->height() / 2));
    }
  }
}

// ---- Pointer ----

void TreeNode::OnClick(const PointerEvent& e) {
  View* v = view();
  if (v == nullptr) return;
  // The event's position is relative to the view that was hit, so it is moved into this node's
  // coordinates before the zones are tested.
  const int32_t x = e.hit ? e.x + v->OffsetXOf(*e.hit) : e.x;
  const int32_t y = e.hit ? e.y + v->OffsetYOf(*e.hit) : e.y;
  if (y > kRowHeight) return;  // a click on a child item that it let through
  if (x > TreeNodeLayout::kIndent) {
    const int32_t w = inner_->width();
    // Beyond the indent only the last kZone pixels activate the node; a click on the rest of the
    // label does nothing here. If kZone were 20, a width of 300 would activate from 281 to 300.
    if (x > w - kZone && x <= w && y >= 1 && y <= kRowHeight) FireActivated();
  } else if (has_expander) {
    expanded_ ? Collapse() : Expand();
    v->Invalidate();
  }
}

void TreeNode::OnPointerEnter(const PointerEvent& e) {
  if (state() != WidgetState::kNormal || view() == nullptr) return;
  const int32_t x = e.hit ? e.x + view()->OffsetXOf(*e.hit) : e.x;
  const int32_t y = e.hit ? e.y + view()->OffsetYOf(*e.hit) : e.y;
  const int32_t w = inner_->width();
  // In a width of 300 the picture's zone runs from x 286 to 295 and from y 7 to 21.
  const bool on = w - 15 < x && x <= w - 5 && 7 <= y && y <= 21;
  // Repeated calls repaint only when the pointer crosses the zone's border or hovering begins.
  if (on == on_icon_ && hovered()) return;
  on_icon_ = on;
  Widget::OnPointerEnter(e);
  view()->Invalidate();
}

void TreeNode::OnPointerLeave(const PointerEvent& e) {
  if (state() != WidgetState::kNormal || view() == nullptr) return;
  on_icon_ = false;
  Widget::OnPointerLeave(e);
  view()->Invalidate();
}

// ---- Focus ----

void TreeNode::OnFocusIn() {
  Widget::OnFocusIn();
  View* v = view();
  if (v == nullptr) return;
  if (VerticalList* l = FindAncestorList(); l && l->inner() && l->content()) {
    View* port = l->inner();
    View* content = l->content();
    // Only the node's own row has to fit, not its open children. With a port at 100 that is 200
    // high, a row at 290 and a row height of 20, content moves by 200 + 100 - 290 - 20 = -10, just
    // enough to show the row's lower edge.
    if (port->height() + port->abs_y() < v->abs_y() + kRowHeight) {
      content->SetY(content->y() + port->height() + port->abs_y() - v->abs_y() - kRowHeight);
    } else if (v->abs_y() < port->abs_y()) {
      content->SetY(content->y() + port->abs_y() - v->abs_y());
    }
  }
  v->Invalidate();
}

void TreeNode::OnFocusOut() {
  Widget::OnFocusOut();
  if (view()) view()->Invalidate();
}

// ---- Tree order ----

View* TreeNode::FindPreviousItem(bool self_counts) {
  View* v = view();
  if (v == nullptr) return nullptr;
  // Walks back over the siblings. If A is open with A1 and A2 and B follows, the item before B is
  // A2 and the item before A1 is A.
  for (View* c = self_counts ? v : v->prev(); c; c = c->prev()) {
    TreeNode* n = NodeOf(c);
    if (c->height() == 0 || n == nullptr || n->kept_hidden()) continue;
    if (!n->expanded() || !n->has_expander || !n->HasChildren()) return c;
    // An open sibling is entered from its last item, and the search there counts that item itself,
    // so it goes down to the lowest entry on display.
    TreeNode* last = NodeOf(n->layout_->items().back());
    View* deeper = last ? last->FindPreviousItem(true) : nullptr;
    return deeper ? deeper : c;
  }
  TreeNode* parent = FindAncestorTreeNode();
  return parent ? parent->view() : nullptr;
}

View* TreeNode::FindNextItem(bool after_children) {
  View* v = view();
  if (v == nullptr) return nullptr;
  TreeNode* node = this;
  bool skip_children = after_children;
  while (node) {
    View* nv = node->view();
    View* start = nv->next();
    View* continuation = nullptr;
    if (!skip_children && !node->kept_hidden() && node->expanded() && node->has_expander && node->HasChildren()) {
      start = node->layout_->items().front();
      // The siblings after the node are kept as a second start, for the case that none of its
      // items can take the focus.
      continuation = nv->next();
    }
    for (View* from : {start, continuation}) {
      for (View* c = from; c; c = c->next()) {
        TreeNode* n = NodeOf(c);
        if (c->height() != 0 && n && !n->kept_hidden()) return c;
      }
    }
    node = node->FindAncestorTreeNode();
    // The parent's items have been passed by now. Without this flag the search would enter them
    // again and return the first one instead of going on below the parent.
    skip_children = true;
  }
  return nullptr;
}

void TreeNode::Page(bool down) {
  VerticalList* l = FindAncestorList();
  if (l == nullptr || l->content() == nullptr || Env().focus == nullptr) return;
  View* content = l->content();
  const int32_t vh = l->inner()->height();
  int32_t page;
  if (down) {
    // Content scrolled down has a negative y: a height of 500 at -100 in a view of 200 leaves 200
    // below, so the page is 200. Going up, the same position allows only 100.
    const int32_t remaining = content->height() + content->y() - vh;
    if (remaining <= 0) return;
    page = std::min(remaining, vh);
  } else {
    page = std::min(-content->y(), vh);
    if (content->y() == 0 || page == 0) return;
  }
  const int32_t y0 = content->y();
  // The reference keeps the current view alive while focus changes and pending calls run.
  Ref<View> current(view());
  for (int guard = 0; guard < 1000; ++guard) {
    // Paging moves the focus one item at a time and lets OnFocusIn scroll, until the content has
    // moved by a page or the items run out. The guard ends the loop after 1000 steps even if the
    // content does not move.
    if (down ? content->y() <= y0 - page : content->y() >= y0 + page) break;
    TreeNode* n = NodeOf(current.get());
    View* next = n ? (down ? n->FindNextItem(false) : n->FindPreviousItem(false)) : nullptr;
    if (next == nullptr) break;
    Env().focus->SetFocus(next);
    // Pending calls run first so that the next test reads a content position that includes their
    // effect.
    if (Env().deferred) Env().deferred->RunPending();
    current = Ref<View>(next);
  }
}

bool TreeNode::OnKey(KeyActionCode action) {
  // Activation and focus changes run other code, so the node holds a reference to itself until the
  // call returns.
  Ref<TreeNode> keep(this);
  switch (action) {
    case key::kLeft:
      if (!has_expander) return Widget::OnKey(action);
      Collapse();
      return true;
    case key::kRight:
      if (!has_expander) return Widget::OnKey(action);
      Expand();
      return true;
    case key::kUp:
    case key::kDown: {
      View* to = action == key::kUp ? FindPreviousItem(false) : FindNextItem(false);
      // The key counts as handled even at either end of the tree, where there is nowhere to go.
      if (to && Env().focus) Env().focus->SetFocus(to);
      return true;
    }
    case key::kPageUp:
    case key::kPageDown:
      Page(action == key::kPageDown);
      return true;
    case key::kTab:
      if (view()) view()->NotifyAncestors(msg::kTab);
      return true;
    case key::kEnter:
      if (state() == WidgetState::kNormal) FireActivated();
      return true;
    default:
      return false;
  }
}

void TreeNode::OnNotify(WidgetMessage m) {
  View* v = view();
  if (v == nullptr) return;
  Ref<TreeNode> keep(this);
  switch (m) {
    case msg::kRelayout:
      PassRelayoutUp();
      return;
    case msg::kUp:
      OnKey(key::kUp);
      return;
    case msg::kDown:
      OnKey(key::kDown);
      return;
    case msg::kReveal:
    case msg::kTab:
      v->NotifyAncestors(m);
      return;
    case msg::kCollapse:
    case msg::kExpand:
      if (VerticalList* l = FindAncestorList(); l && l->content()) {
        View* first = l->content()->first_child();
        while (first && !first->visible()) first = first->next();
        // Only the first visible view in the list's content gets OnFocusIn here, and it gets it
        // before its items are shown or hidden.
        if (first == v) v->OnFocusIn();
      }
      m == msg::kCollapse ? Collapse() : Expand();
      v->Invalidate();
      return;
    case msg::kFocusIn: {
      View* record = FocusRecord();
      const auto& items = layout_->items();
      const auto it = std::find(items.begin(), items.end(), record);
      // The layout remembers which direct item holds the focus; a record that is not among the
      // items leaves current unchanged.
      if (it != items.end()) layout_->current = static_cast<int32_t>(it - items.begin());
      PassFocusNotice(FocusHighlight::kKeep);
      return;
    }
    default:
      return;
  }
}

}  // namespace gui
