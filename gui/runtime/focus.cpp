/*
 * Decides which view receives a key or a pointer event. The focus list is a doubly linked list
 * whose nodes hold weak pointers; AddItem puts new views at the head, so the tail is the one added
 * first and gets the first chance at the focus. The router hit-tests from its root, captures the
 * pressed view until the release, and turns a close enough release into a click that can move the
 * focus. Handlers may change the list or the tree, so state is updated before they are called and
 * the views involved are held by strong references meanwhile.
 */
#include "gui/runtime/focus.h"

#include <cstdlib>

#include "gui/widgets/view.h"

namespace gui {

// ---- Focus list ----

FocusList::~FocusList() {
  while (head_) {
    Node* n = head_;
    head_ = n->toward_tail;
    delete n;
  }
}

FocusList::Node* FocusList::Find(const View* view) const {
  for (Node* n = head_; n; n = n->toward_tail) {
    // The null test keeps a null argument from matching a node whose view has died.
    if (n->view.get() == view && view != nullptr) return n;
  }
  return nullptr;
}

void FocusList::Unlink(Node* n) {
  if (n->toward_head) {
    n->toward_head->toward_tail = n->toward_tail;
  } else {
    head_ = n->toward_tail;
  }
  if (n->toward_tail) {
    n->toward_tail->toward_head = n->toward_head;
  } else {
    tail_ = n->toward_head;
  }
  // Without this, current_ would point at the deleted node.
  if (current_ == n) current_ = nullptr;
  delete n;
}

void FocusList::PurgeDead() {
  for (Node* n = head_; n;) {
    // Read first, because Unlink deletes n.
    Node* next = n->toward_tail;
    if (!n->view) Unlink(n);
    n = next;
  }
}

size_t FocusList::size() const {
  size_t count = 0;
  for (Node* n = head_; n; n = n->toward_tail) ++count;
  return count;
}

View* FocusList::focused() const { return current_ ? current_->view.get() : nullptr; }

void FocusList::OnKey(uint8_t action) {
  PurgeDead();
  if (current_ == nullptr) {
    // With nothing focused, the display's key target gets the key, and its answer is not passed on
    // to any ancestor.
    if (display_ && display_->key_target()) {
      Ref<View> target(display_->key_target());
      target->OnKey(action);
    }
    return;
  }
  Ref<View> focused_view(current_->view.get());
  Ref<View> target(focused_view);
  // A focused view can hand its keys to its neighbour toward the head. If that one declines, the
  // key still climbs from the focused view's parent, not from the neighbour's.
  if (focused_view->keys_to_previous() && current_->toward_head && current_->toward_head->view) {
    target = Ref<View>(current_->toward_head->view.get());
  }
  if (target->OnKey(action)) return;
  // Offered up the ancestors of the focused view; each is kept alive while it looks at the key.
  for (Ref<View> v(focused_view->parent()); v; v = Ref<View>(v->parent())) {
    if (v->OnKey(action)) return;
  }
}

void FocusList::AddItem(View* view, bool enabled) {
  if (Node* n = Find(view)) {
    // Adding a view again only updates its enabled flag; its place in the list stays.
    n->enabled = enabled;
    return;
  }
  Node* n = new Node;
  n->enabled = enabled;
  n->view = view;
  n->toward_tail = head_;
  if (head_) head_->toward_head = n;
  head_ = n;
  if (!tail_) tail_ = n;
}

void FocusList::FocusFirst() {
  PurgeDead();
  for (Node* n = tail_; n; n = n->toward_head) {
    if (Usable(n)) return SetFocus(n->view.get());
  }
}

void FocusList::EnsureFocus() {
  if (Usable(current_)) return;
  FocusFirst();
}

void FocusList::SetFocus(View* view) {
  Node* n = Find(view);
  // An unlisted, disabled or dead view is refused before the old focus is touched.
  if (!Usable(n)) return;
  Ref<View> keep(view);
  if (current_ && current_->view) {
    Ref<View> old(current_->view.get());
    // Cleared before the handler runs, so that during OnFocusOut no view counts as focused.
    current_ = nullptr;
    old->OnFocusOut();
  }
  current_ = Find(view);  // the focus-out handler may have changed the list
  if (current_) view->OnFocusIn();
}

void FocusList::ClearFocus(View* view) {
  if (current_ == nullptr || current_->view.get() != view || view == nullptr) return;
  Ref<View> keep(view);
  current_ = nullptr;
  view->OnFocusOut();
}

void FocusList::Clear() {
  // While the GUI is being left nobody is told of the focus going.
  if (!current_ || !current_->view || app_.quitting()) {
    current_ = nullptr;
  } else {
    Ref<View> old(current_->view.get());
    current_ = nullptr;
    old->OnFocusOut();
  }
  while (head_) {
    Node* n = head_;
    head_ = n->toward_tail;
    delete n;
  }
  tail_ = current_ = nullptr;
}

// Only answers which view a move would reach; the focus itself stays. The enabled moves skip
// disabled and dead nodes, while kLast and kFirst take the end node as it is. There is no
// wrap-around: past the end the answer is null.
View* FocusList::Navigate(Move move) const {
  auto enabled_from = [](Node* n, bool toward_tail) -> View* {
    for (; n; n = toward_tail ? n->toward_tail : n->toward_head) {
      if (Usable(n)) return n->view.get();
    }
    return nullptr;
  };
  switch (move) {
    case Move::kNextEnabled:
      return current_ ? enabled_from(current_->toward_tail, true) : nullptr;
    case Move::kPreviousEnabled:
      return current_ ? enabled_from(current_->toward_head, false) : nullptr;
    case Move::kLast:
      return tail_ ? tail_->view.get() : nullptr;
    case Move::kFirst:
      return head_ ? head_->view.get() : nullptr;
    case Move::kFirstEnabledFromHead:
      return enabled_from(head_, true);
    case Move::kFirstEnabledFromTail:
      return enabled_from(tail_, false);
    case Move::kCurrent:
      return focused();
  }
  return nullptr;
}

bool FocusList::InsertItems(View* after, std::span<View* const> views) {
  if (views.size() > kMaxBatch) return false;
  Node* anchor = Find(after);
  if (anchor == nullptr) return false;
  for (View* v : views) {
    Node* n = new Node;
    n->enabled = true;
    n->view = v;
    n->toward_head = anchor->toward_head;
    n->toward_tail = anchor;
    if (anchor->toward_head) {
      anchor->toward_head->toward_tail = n;
    } else {
      head_ = n;
    }
    anchor->toward_head = n;
    // Each new node goes on the head side of the one before. Inserting A and B at X turns
    // head..X..tail into head..B, A, X..tail, so a walk from the tail meets X, A, B.
    anchor = n;
  }
  return true;
}

bool FocusList::RemoveItems(View* view, std::span<View* const> views) {
  // Both view and the last of the given views must be listed, or nothing is removed. Other
  // unlisted views are passed over, and view itself is kept even when it is among those given.
  if (views.empty() || Find(view) == nullptr || Find(views.back()) == nullptr) return false;
  for (View* v : views) {
    if (v == view) continue;
    if (Node* n = Find(v)) Unlink(n);
  }
  return true;
}

// Rearranges views that already stand side by side. All checks come before the first link is
// changed, so a refusal leaves the list as it was.
bool FocusList::ReorderItems(std::span<View* const> views) {
  if (views.empty() || views.size() > kMaxBatch) return false;
  Node* nodes[kMaxBatch] = {};
  for (size_t i = 0; i < views.size(); ++i) {
    nodes[i] = Find(views[i]);
    if (nodes[i] == nullptr) return false;
  }
  // The run's ends: the node nearest the tail and the one nearest the head, found by walking the run.
  Node* tail_end = nodes[0];
  for (size_t i = 1; i < views.size(); ++i) {
    for (Node* n = head_; n; n = n->toward_tail) {
      if (n == nodes[i] || n == tail_end) {
        // Walking from the head, whichever of the two is met first lies farther from the tail; if
        // that is the candidate, the other replaces it.
        if (n == tail_end) tail_end = nodes[i];
        break;
      }
    }
  }
  Node* head_end = tail_end;
  for (size_t k = 1; k < views.size(); ++k) head_end = head_end ? head_end->toward_head : nullptr;
  if (head_end == nullptr) return false;
  // Every node of the run must be one of the given ones.
  for (Node* n = head_end;; n = n->toward_tail) {
    bool listed = false;
    for (size_t i = 0; i < views.size(); ++i) listed = listed || nodes[i] == n;
    // The run has as many nodes as there are given views, so a gap or a duplicate brings in a node
    // that is not listed, or runs off the head.
    if (!listed) return false;
    if (n == tail_end) break;
  }
  Node* before = head_end->toward_head;
  Node* after = tail_end->toward_tail;
  // Relink: the first given view nearest the tail.
  Node* prev = before;
  // Goes from the last given view to the first while linking from head to tail: given A, B, C, the
  // run becomes C, B, A toward the tail.
  for (size_t i = views.size(); i-- > 0;) {
    Node* n = nodes[i];
    n->toward_head = prev;
    if (prev) {
      prev->toward_tail = n;
    } else {
      head_ = n;
    }
    prev = n;
  }
  prev->toward_tail = after;
  if (after) {
    after->toward_head = prev;
  } else {
    tail_ = prev;
  }
  return true;
}

// ---- Pointer router ----

PointerRouter::PointerRouter(Application& app, FocusList& focus) : app_(app), focus_(focus) {
  app.AddPointerListener(this);
  // The router also registers the focus list for keys and removes it again in its destructor, so
  // both must still exist then.
  app.AddKeyListener(&focus);
  app.set_press_point(this);
}

PointerRouter::~PointerRouter() {
  app_.RemovePointerListener(this);
  app_.RemoveKeyListener(&focus_);
  app_.set_press_point(nullptr);
}

View* PointerRouter::Hit(int32_t x, int32_t y) { return root_ ? root_->HitTest(x, y, true) : nullptr; }

static PointerEvent EventFor(View* receiver, View* hit, int32_t x, int32_t y) {
  PointerEvent e;
  // Positions are relative to the receiver and may fall outside it during a drag: x 90 for a view
  // at 100 gives -10.
  e.x = receiver ? x - receiver->abs_x() : x;
  e.y = receiver ? y - receiver->abs_y() : y;
  e.hit = hit;
  return e;
}

void PointerRouter::Move(int32_t x, int32_t y) {
  if (!root_) return;
  Ref<View> h(Hit(x, y));
  if (hover_ && hover_.get() != h.get()) {
    Ref<View> old(hover_.get());
    // Forgotten before the leave handler runs, so a nested move does not send the same leave
    // twice.
    hover_.reset();
    old->OnPointerLeave(EventFor(old.get(), h.get(), x, y));
  }
  // During a capture moves go to the captured view wherever the pointer is, and no view is
  // entered.
  if (captured_) {
    Ref<View> c(captured_.get());
    c->OnDragMove(EventFor(c.get(), h.get(), x, y));
  } else if (h) {
    hover_ = h.get();
    h->OnPointerEnter(EventFor(h.get(), h.get(), x, y));
  }
  press_x_ = press_y_ = -1;
}

void PointerRouter::LeftDown(int32_t x, int32_t y) {
  if (!root_) return;
  Ref<View> h(Hit(x, y));
  if (!h) return;
  captured_ = h.get();
  press_x_ = x, press_y_ = y;
  h->OnLeftDown(EventFor(h.get(), h.get(), x, y));
}

void PointerRouter::LeftUp(int32_t x, int32_t y) {
  if (!captured_) {
    press_x_ = press_y_ = -1;
    return;
  }
  Ref<View> c(captured_.get());
  // Released before the handlers, so a press made inside one of them can set its own capture.
  captured_.reset();
  // The release is judged by its own press, taken before any handler runs: a dialog that a release handler runs
  // presses and releases on its own, and its press point must outlast this release.
  const bool click = press_x_ >= 0 && std::abs(x - press_x_) <= kClickSlop && std::abs(y - press_y_) <= kClickSlop;
  press_x_ = press_y_ = -1;
  Ref<View> h(Hit(x, y));
  Ref<View> f(focus_.focused());
  if (f && f.get() != c.get()) f->OnLeftUpElsewhere(EventFor(h.get(), h.get(), x, y));
  c->OnLeftUp(EventFor(c.get(), h.get(), x, y));
  // A view that its release took out of the tree gets no click.
  const bool still_shown = root_ && (c.get() == root_.get() || root_->IsAncestorOf(c.get()));
  if (click && still_shown) {
    // Applies only if another view held the focus before the handlers ran; SetFocus ignores a
    // clicked view that is not an enabled item.
    if (f && f.get() != c.get()) focus_.SetFocus(c.get());
    c->OnClick(EventFor(c.get(), h.get(), x, y));
  }
}

void PointerRouter::RightDown(int32_t x, int32_t y) {
  if (View* h = Hit(x, y)) captured_ = h;
}

void PointerRouter::RightUp(int32_t x, int32_t y) {
  if (View* h = Hit(x, y)) captured_ = h;
}

void PointerRouter::ThirdButton(int32_t x, int32_t y) {
  Ref<View> h(Hit(x, y));
  if (h) h->OnThirdButton(EventFor(h.get(), h.get(), x, y));
}

}  // namespace gui
