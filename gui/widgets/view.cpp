#include "gui/widgets/view.h"

#include <algorithm>
#include <cmath>

#include "gui/graphics/canvas.h"
#include "gui/runtime/deferred_handler.h"
#include "gui/runtime/display_manager.h"

namespace gui {

View::View() = default;

View* View::Create(View* parent) {
  View* view = new View();
  if (parent != nullptr) {
    view->foreground_ = parent->foreground_;
    parent->AddChild(view);
    view->Release();  // the parent holds the only reference
  }
  return view;
}

Ref<View> View::CreateRoot() { return Ref<View>::Adopt(new View()); }

View::~View() {
  layout_.reset();
  while (first_child_) RemoveChild(first_child_.get());
  surface_.reset();
  if (owner_) {
    owner_->AttachView(nullptr);
    owner_.reset();
  }
  handlers_.clear();
}

// ---- Tree ----

View* View::AddChild(View* child) {
  if (child == nullptr || child->parent_ != nullptr || child == this) return child;
  Ref<View> keep(child);
  child->next_.reset();
  child->prev_ = last_child_;
  if (last_child_) {
    last_child_->next_ = keep;
  } else {
    first_child_ = keep;
  }
  last_child_ = child;
  child->SetParent(this);
  return child;
}

void View::RemoveChild(View* child) {
  if (child == nullptr || child->parent_ != this) return;
  Ref<View> keep(child);  // the list's reference goes below; this one ends the child
  child->AddDirtyRect();
  View* prev = child->prev_;
  Ref<View> next = child->next_;
  if (prev) {
    prev->next_ = next;
  } else {
    first_child_ = next;
  }
  if (next) {
    next->prev_ = prev;
  } else {
    last_child_ = prev;
  }
  child->next_.reset();
  child->prev_ = nullptr;
  child->SetParent(nullptr);
  if (layout_) layout_->OnChildRemoved(*this, child);
}

void View::ChildAdded() {
  if (layout_ && last_child_) layout_->OnChildAdded(*this, *last_child_);
}

void View::MoveChildToEnd(View* child) {
  if (child == nullptr || child->parent_ != this || child == last_child_) return;
  Ref<View> keep(child);
  View* prev = child->prev_;
  Ref<View> next = child->next_;
  if (prev) {
    prev->next_ = next;
  } else {
    first_child_ = next;
  }
  next->prev_ = prev;
  child->next_.reset();
  child->prev_ = last_child_;
  last_child_->next_ = keep;
  last_child_ = child;
}

void View::MoveChildToStart(View* child) {
  if (child == nullptr || child->parent_ != this || child == first_child_.get()) return;
  Ref<View> keep(child);
  View* prev = child->prev_;
  Ref<View> next = child->next_;
  prev->next_ = next;
  if (next) {
    next->prev_ = prev;
  } else {
    last_child_ = prev;
  }
  child->prev_ = nullptr;
  child->next_ = first_child_;
  first_child_->prev_ = child;
  first_child_ = keep;
}

void View::BringToFront() {
  if (parent_ == nullptr) return;
  parent_->MoveChildToEnd(this);
  SubtreeScreenBounds().empty() ? void() : DirtyScreenArea(SubtreeScreenBounds());
  Notify(view_event::kBroughtToFront);
}

void View::SendToBack() {
  if (parent_ == nullptr) return;
  parent_->MoveChildToStart(this);
  DirtyScreenArea(SubtreeScreenBounds());
}

View* View::FindById(int32_t id) {
  if (id_ == id) return this;
  for (View* c = first_child(); c; c = c->next()) {
    if (View* found = c->FindById(id)) return found;
  }
  return nullptr;
}

bool View::IsAncestorOf(const View* other) const {
  for (const View* v = other ? other->parent_ : nullptr; v; v = v->parent_) {
    if (v == this) return true;
  }
  return false;
}

void View::SetParent(View* parent) {
  parent_ = parent;
  UpdateAbsolute();
}

void View::SetOwner(Element* element) {
  if (owner_) owner_->AttachView(nullptr);
  owner_ = element;
  if (element) element->AttachView(this);
}

// ---- Geometry ----

void View::UpdateAbsolute() {
  abs_x_ = (parent_ ? parent_->abs_x_ : 0) + x_;
  abs_y_ = (parent_ ? parent_->abs_y_ : 0) + y_;
  for (View* c = first_child(); c; c = c->next()) c->UpdateAbsolute();
}

Matrix View::ScreenMatrix() const {
  Matrix m;
  for (const View* v = this; v; v = v->parent_) {
    if (v->rotation_ != 0) m = m.Then(Matrix::Rotation(v->rotation_, v->abs_x_ + v->pivot_x_, v->abs_y_ + v->pivot_y_));
  }
  return m;
}

IRect View::ScreenBounds() const {
  const IRect r = rect();
  if (r.empty()) return {};
  const Matrix m = ScreenMatrix();
  if (m.IsTranslate() && m.tx == 0 && m.ty == 0) return r;
  // Rotated edges are anti-aliased into the pixel around them.
  return m.MapRect(Rect::From(r)).RoundOut().Outset(1).Union(r);
}

IRect View::SubtreeScreenBounds() const {
  if (!visible_) return {};
  IRect r = ScreenBounds();
  for (View* c = first_child(); c; c = c->next()) r = r.Union(c->SubtreeScreenBounds());
  return r;
}

void View::DirtyScreenArea(const IRect& r) {
  if (DisplayManager* d = CurrentDisplay(); d != nullptr && !r.empty() && IsShown()) d->AddDirtyRect(r);
}

void View::AddDirtyRect() { DirtyScreenArea(SubtreeScreenBounds()); }

void View::RequestRepaint() {
  if (DisplayManager* d = CurrentDisplay()) {
    d->RequestRepaint(*this);
  } else {
    MarkDirty();
  }
}

void View::InvalidateSurfacesAfterMove() {
  // Descendants that had been off the screen need their surfaces again.
  for (View* c = first_child(); c; c = c->next()) {
    if (c->dirty_ && !c->ReleaseIfOffscreen()) c->RequestRepaint();
    c->InvalidateSurfacesAfterMove();
  }
}

void View::SetX(int32_t x) { MoveAlong(Axis::kX, x); }

void View::SetY(int32_t y) { MoveAlong(Axis::kY, y); }

// Both the old and the new place are dirtied, the owner hears of it, and a parent lays out again when it moved.
void View::MoveAlong(Axis axis, int32_t to) {
  int32_t& coordinate = axis == Axis::kX ? x_ : y_;
  AddDirtyRect();
  const bool changed = to != coordinate;
  coordinate = to;
  UpdateAbsolute();
  AddDirtyRect();
  InvalidateSurfacesAfterMove();
  Notify(axis == Axis::kX ? view_event::kX : view_event::kY);
  if (owner_) {
    Ref<Element> owner(owner_);
    if (axis == Axis::kX) {
      owner->OnXChanged();
    } else {
      owner->OnYChanged();
    }
  }
  if (changed && parent_) parent_->AutoSizeAndRelayout(!no_layout_);
}

void View::SetWidth(int32_t width) {
  AddDirtyRect();
  const bool changed = width != width_;
  width_ = std::max(0, width);
  if (layout_) layout_->Arrange(*this);
  if (parent_) parent_->Relayout();
  surface_.reset();
  ApplyAlignment();
  for (View* c = first_child(); c; c = c->next()) c->ApplyAlignment();
  RequestRepaint();  // also tells the handlers that follow its repaints
  AddDirtyRect();
  Notify(view_event::kWidth);
  if (owner_) Ref<Element>(owner_)->OnWidthChanged();
  if (changed && parent_) parent_->AutoSizeAndRelayout(!no_layout_);
  if (keep_inside_) KeepInsideClipAncestor();
}

void View::SetHeight(int32_t height) {
  AddDirtyRect();
  const bool changed = height != height_;
  height_ = std::max(0, height);
  if (layout_) layout_->Arrange(*this);
  if (parent_) parent_->Relayout();
  surface_.reset();
  ApplyAlignment();
  for (View* c = first_child(); c; c = c->next()) c->ApplyAlignment();
  RequestRepaint();  // also tells the handlers that follow its repaints
  AddDirtyRect();
  Notify(view_event::kHeight);
  if (owner_) Ref<Element>(owner_)->OnHeightChanged();
  if (changed && parent_) parent_->AutoSizeAndRelayout(!no_layout_);
  if (keep_inside_) KeepInsideClipAncestor();
}

void View::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  SetX(x);
  SetY(y);
  SetWidth(width);
  SetHeight(height);
}

void View::SetRotation(int32_t degrees) {
  AddDirtyRect();
  rotation_ = degrees;
  AddDirtyRect();
}

void View::SetPivot(int32_t x, int32_t y) {
  AddDirtyRect();
  pivot_x_ = x;
  pivot_y_ = y;
  AddDirtyRect();
}

void View::SetAlpha(uint8_t alpha) {
  if (alpha == alpha_) return;
  alpha_ = alpha;
  AddDirtyRect();
}

uint8_t View::EffectiveAlpha() const {
  uint32_t a = alpha_;
  for (const View* v = parent_; v; v = v->parent_) a = a * v->alpha_ / 255;
  return static_cast<uint8_t>(a);
}

void View::SetBackgroundColor(Color color) {
  background_ = color;
  draws_itself_ = true;
  RequestRepaint();
}

void View::SetForegroundColor(Color color) {
  foreground_ = color;
  draws_itself_ = true;
  RequestRepaint();
}

bool View::IsShown() const {
  for (const View* v = this; v; v = v->parent_) {
    if (!v->visible_) return false;
  }
  return true;
}

void View::SetVisible(bool visible) {
  if (visible == visible_) return;
  // The area is marked while the view still counts as shown, so that hiding leaves nothing behind.
  if (!visible) AddDirtyRect();
  visible_ = visible;
  if (visible) AddDirtyRect();
  RequestRepaint();
  if (layout_) layout_->Arrange(*this);
  if (parent_) parent_->Relayout();
}

void View::SetClipChildren(bool v) {
  clip_children_ = v;
  AddDirtyRect();
  RequestRepaint();
}

void View::SetGlowOn(bool v) {
  glow_on_ = v;
  if (v) draws_itself_ = true;
  RequestRepaint();
}
void View::SetBorderOn(bool v) {
  border_on_ = v;
  if (v) draws_itself_ = true;
  RequestRepaint();
}
void View::SetFillOn(bool v) {
  fill_on_ = v;
  if (v) draws_itself_ = true;
  RequestRepaint();
}

void View::SetHAlign(Align a) {
  h_align_ = a;
  ApplyAlignment();
  RequestRepaint();
}
void View::SetVAlign(Align a) {
  v_align_ = a;
  ApplyAlignment();
  RequestRepaint();
}

void View::ApplyAlignment() {
  if (parent_ == nullptr) return;
  switch (h_align_) {
    case Align::kStart:
      SetX(h_margin_);
      break;
    case Align::kCentre:
      SetX((parent_->width_ - width_) / 2);
      break;
    case Align::kEnd:
      SetX(parent_->width_ - h_margin_ - width_);
      break;
    case Align::kNone:
      break;
  }
  switch (v_align_) {
    case Align::kStart:
      SetY(v_margin_);
      break;
    case Align::kCentre:
      SetY((parent_->height_ - height_) / 2);
      break;
    case Align::kEnd:
      SetY(parent_->height_ - v_margin_ - height_);
      break;
    case Align::kNone:
      break;
  }
}

void View::AutoSize() {
  if (!auto_size_ && !auto_width_ && !auto_height_) return;
  int32_t right = 0, bottom = 0;
  for (View* c = first_child(); c; c = c->next()) {
    if (!c->visible_) continue;
    right = std::max(right, c->width_ + c->x_);
    bottom = std::max(bottom, c->height_ + c->y_);
  }
  if (right != width_ && (auto_size_ || auto_width_)) SetWidth(right + extra_width_1_ + extra_width_2_);
  if (bottom != height_ && (auto_size_ || auto_height_)) SetHeight(bottom);
}

void View::AutoSizeAndRelayout(bool relayout) {
  AutoSize();
  if (relayout) Relayout();
}

View* View::ClipAncestor() const {
  const View* root = this;
  for (View* v = parent_; v; v = v->parent_) {
    if (v->clip_children_) return v;
    root = v;
  }
  if (DisplayManager* d = CurrentDisplay(); d && d->screen_view()) return d->screen_view();
  return const_cast<View*>(root);
}

void View::KeepInsideClipAncestor() {
  View* a = ClipAncestor();
  if (a == nullptr || a == this) return;
  const IRect A = a->rect(), V = rect();
  if (!A.empty() && !V.empty() && A.Contains(V)) return;
  const int32_t dx = V.left < A.left ? A.left - V.left : (V.right > A.right ? A.right - V.right : 0);
  const int32_t dy = V.top < A.top ? A.top - V.top : (V.bottom > A.bottom ? A.bottom - V.bottom : 0);
  // Wider than the area: the left edge wins; taller: the top.
  SetX(x_ + (V.width() > A.width() ? A.left - V.left : dx));
  SetY(y_ + (V.height() > A.height() ? A.top - V.top : dy));
}

// ---- Content ----

void View::SetDrawsItself(bool v) {
  draws_itself_ = v;
  RequestRepaint();
}

void View::SetImage(Ref<Picture> picture) {
  image_ = std::move(picture);
  Invalidate();
}

void View::SetBackgroundImageOn(bool v) {
  background_image_on_ = v;
  if (v) draws_itself_ = true;
  Invalidate();
}

void View::SetColorMatrix(const ColorMatrix& m) {
  color_matrix_ = m;
  AddDirtyRect();
}

void View::ClearColorMatrix() {
  color_matrix_.reset();
  AddDirtyRect();
}

Bitmap* View::GetPixels() {
  draws_itself_ = true;
  if (!surface_ && width_ > 0 && height_ > 0) {
    auto made = Bitmap::Create(width_, height_);
    if (made) surface_.emplace(std::move(made.value()));
  }
  if (surface_) content_ = surface_->bounds();  // the caller may write anywhere
  return surface_ ? &*surface_ : nullptr;
}

void View::Invalidate() {
  dirty_ = true;
  if (DisplayManager* d = CurrentDisplay()) d->RequestRepaintPass();
}

void View::MarkDirty() {
  Notify(view_event::kMarkedDirty);
  dirty_ = true;
}

void View::ReleaseSurfaces() {
  if (surface_) {
    surface_.reset();
    dirty_ = true;
  }
  for (View* c = first_child(); c; c = c->next()) c->ReleaseSurfaces();
}

bool View::ReleaseIfOffscreen() {
  DisplayManager* d = CurrentDisplay();
  if (d == nullptr || d->screen_view() == nullptr) return false;
  const IRect screen = d->screen_rect();
  const bool off = !visible_ || (abs_x_ < 0 && abs_x_ + width_ < 0) || abs_x_ > screen.right ||
                   (abs_y_ < 0 && abs_y_ + height_ < 0) || abs_y_ > screen.bottom;
  if (off) ReleaseSurfaces();
  return off;
}

void View::Update() {
  if (ReleaseIfOffscreen()) return;
  if (dirty_ && draws_itself_ && width_ > 0 && height_ > 0) {
    if (!surface_) {
      auto made = Bitmap::Create(width_, height_);
      if (made) surface_.emplace(std::move(made.value()));
    }
    if (surface_) {
      const bool image_covers = background_image_on_ && image_ && image_->bitmap().opaque();
      surface_->set_opaque(opaque_ || AlphaOf(background_) == 255 || image_covers);
      Canvas canvas(*surface_);
      // One fill at most: the background colour replaces every pixel, and so does an opaque picture.
      if (background_ != 0) {
        canvas.Clear(background_);
      } else if (!image_covers) {
        surface_->Fill(0);
      }
      if (background_image_on_ && image_) {
        canvas.DrawBitmapRect(image_->bitmap(), nullptr,
                              Rect::FromSize(0, 0, static_cast<float>(width_), static_cast<float>(height_)));
      }
      if (owner_) {
        Ref<Element> keep(owner_);
        keep->Paint(canvas);
      }
      content_ = canvas.touched().Intersect(surface_->bounds());
      AddDirtyRect();
      dirty_ = false;
    }
  }
  for (Ref<View> c(first_child()); c; c = Ref<View>(c->next())) c->Update();
}

void View::CompositeSelf(Canvas& canvas, const IRect& clip) {
  if (!surface_) return;
  const uint8_t alpha = EffectiveAlpha();
  Paint paint;
  paint.alpha = alpha;
  paint.color_matrix = color_matrix_ ? &*color_matrix_ : nullptr;
  // Only the painted part: a label's surface is mostly clear, and skipping it costs a pass over its pixels.
  if (content_.empty()) return;
  canvas.DrawBitmapRect(
      *surface_, &content_,
      Rect::FromSize(static_cast<float>(abs_x_ + content_.left), static_cast<float>(abs_y_ + content_.top),
                     static_cast<float>(content_.width()), static_cast<float>(content_.height())),
      (alpha == 255 && !color_matrix_) ? nullptr : &paint);
}

void View::Composite(Canvas& canvas) {
  if (!visible_) return;
  const IRect clip = canvas.clip_bounds();
  if (clip.empty()) return;
  // Cull by what the subtree can touch: its own area, or everything below when children may stick out.
  if (clip_children_ && !ScreenBounds().Intersects(clip)) return;
  canvas.Save();
  if (rotation_ != 0)
    canvas.Rotate(static_cast<float>(rotation_), static_cast<float>(abs_x_ + pivot_x_),
                  static_cast<float>(abs_y_ + pivot_y_));
  if (clip_children_) canvas.ClipRect(Rect::From(rect()));
  if (ScreenBounds().Intersects(clip)) CompositeSelf(canvas, clip);
  for (View* c = first_child(); c; c = c->next()) c->Composite(canvas);
  canvas.Restore();
}

// ---- Layout ----

void View::SetLayout(Layout* layout) {
  if (layout == nullptr) return;
  layout_ = layout;
  layout->Arrange(*this);
}

void View::Relayout() {
  if (layout_) Ref<Layout>(layout_)->Arrange(*this);
  Notify(view_event::kRelaidOut);
}

// ---- Handlers and notices ----

void View::AddHandler(DeferredHandler* handler, uint64_t mask) {
  if (handler == nullptr) return;
  handlers_.push_back({Ref<DeferredHandler>(handler), mask});
}

void View::RemoveHandler(DeferredHandler* handler) {
  std::erase_if(handlers_, [handler](const HandlerEntry& e) { return e.handler.get() == handler; });
}

void View::Notify(uint32_t event) {
  for (HandlerEntry& e : handlers_) {
    if ((e.mask & event) != 0) e.handler->MarkPending();
  }
}

void View::NotifyOwner(WidgetMessage message) {
  if (owner_) Ref<Element>(owner_)->OnNotify(message);
}

void View::NotifyAncestors(WidgetMessage message) {
  for (View* v = parent_; v; v = v->parent_) {
    if (v->owner_) {
      Ref<View> keep(v);
      v->NotifyOwner(message);
      return;
    }
  }
}

void View::BroadcastNotify(WidgetMessage message) {
  Ref<View> keep(this);
  NotifyOwner(message);
  for (Ref<View> c(first_child()); c; c = Ref<View>(c->next())) c->BroadcastNotify(message);
}

// ---- Input ----

View* View::HitTest(int32_t x, int32_t y, bool only_accepting) {
  if (!visible_) return nullptr;
  if (!clip_children_ || Contains(x, y)) {
    for (View* c = last_child_; c; c = c->prev_) {
      View* found = c->HitTest(x, y, only_accepting);
      if (found && (!only_accepting || found->accepts_pointer_)) return found;
    }
  }
  return Contains(x, y) ? this : nullptr;
}

bool View::OnKey(KeyActionCode action) {
  if (!owner_) return false;
  Ref<View> keep_view(this);
  Ref<Element> keep(owner_);
  return keep->OnKey(action);
}

#define GUI_BUBBLING_EVENT(Name)           \
  void View::Name(const PointerEvent& e) { \
    Ref<View> keep_view(this);             \
    if (owner_) {                          \
      Ref<Element>(owner_)->Name(e);       \
    } else if (parent_) {                  \
      parent_->Name(e);                    \
    }                                      \
  }
GUI_BUBBLING_EVENT(OnLeftDown)
GUI_BUBBLING_EVENT(OnLeftUp)
GUI_BUBBLING_EVENT(OnLeftUpElsewhere)
GUI_BUBBLING_EVENT(OnPointerEnter)
GUI_BUBBLING_EVENT(OnPointerLeave)
#undef GUI_BUBBLING_EVENT

#define GUI_OWNER_EVENT(Name)                  \
  void View::Name(const PointerEvent& e) {     \
    Ref<View> keep_view(this);                 \
    if (owner_) Ref<Element>(owner_)->Name(e); \
  }
GUI_OWNER_EVENT(OnClick)
GUI_OWNER_EVENT(OnThirdButton)
GUI_OWNER_EVENT(OnDragMove)
#undef GUI_OWNER_EVENT

void View::OnFocusIn() {
  Ref<View> keep_view(this);
  if (owner_) Ref<Element>(owner_)->OnFocusIn();
}

void View::OnFocusOut() {
  Ref<View> keep_view(this);
  if (owner_) Ref<Element>(owner_)->OnFocusOut();
}

void View::OnTimer(uint32_t id) {
  Ref<View> keep_view(this);
  if (owner_) Ref<Element>(owner_)->OnTimer(id);
}

// ---- Focus ----

View* View::FindNextFocusable(View* start) {
  for (View* v = start; v; v = v->next()) {
    if (!v->visible_) continue;
    if (v->owner_ && v->focusable_ && v->enabled_) return v;
    if (View* d = v->focus_delegate(); d && d != v) {
      if (View* found = FindNextFocusable(d)) return found;
    }
    if (View* found = FindNextFocusable(v->first_child())) return found;
  }
  return nullptr;
}

View* View::FindPrevFocusable(View* start) {
  for (View* v = start; v; v = v->prev()) {
    if (!v->visible_) continue;
    if (v->owner_ && v->focusable_ && v->enabled_) return v;
    if (View* d = v->focus_delegate(); d && d != v) {
      if (View* found = FindPrevFocusable(d)) return found;
    }
    if (View* found = FindPrevFocusable(v->last_child())) return found;
  }
  return nullptr;
}

void View::UpdateFocusHighlight() {
  if (!tracks_focus_) return;
  if (View* old = focus_holder_.get()) {
    old->focus_highlighted_ = false;
    if (old->owner_) Ref<Element>(old->owner_)->OnFocusHighlightChanged();
    focus_holder_.reset();
  }
  View* end = this;
  for (int guard = 0; end->focus_delegate() && guard < 64; ++guard) end = end->focus_delegate();
  focus_holder_ = end;
  end->focus_highlighted_ = true;
  if (end->owner_) Ref<Element>(end->owner_)->OnFocusHighlightChanged();
}

}  // namespace gui
