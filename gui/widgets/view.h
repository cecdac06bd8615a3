// A node of the visual tree: geometry, children, alignment, colours, flags, a cached surface, a layout manager and
// deferred handlers. It knows nothing of what it shows; its owner element paints the surface and takes the events.
// The parent holds a view's only lasting reference, so removing a view from its parent destroys it unless an
// event is being delivered to it, in which case it goes when the delivery returns.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gui/graphics/bitmap.h"
#include "gui/graphics/geometry.h"
#include "gui/graphics/paint.h"
#include "gui/runtime/picture.h"
#include "gui/runtime/ref.h"
#include "gui/widgets/element.h"
#include "gui/widgets/layout.h"

namespace gui {

class Canvas;
class DeferredHandler;

enum class Align : uint8_t { kStart = 0, kCentre = 1, kEnd = 2, kNone = 3 };

// What Notify tells the attached deferred handlers; the masks are matched with a bitwise AND.
namespace view_event {
inline constexpr uint32_t kX = 1;
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kWidth = 4;
inline constexpr uint32_t kHeight = 8;
inline constexpr uint32_t kMarkedDirty = 16;
inline constexpr uint32_t kBroughtToFront = 17;
inline constexpr uint32_t kRelaidOut = 18;
}  // namespace view_event

class View : public RefCounted {
 public:
  // A view under a parent belongs to it; the returned pointer is borrowed. Without a parent the caller owns it.
  static View* Create(View* parent);
  static Ref<View> CreateRoot();

  // Tree.
  View* parent() const { return parent_; }
  View* first_child() const { return first_child_.get(); }
  View* last_child() const { return last_child_; }
  View* next() const { return next_.get(); }
  View* prev() const { return prev_; }
  View* AddChild(View* child);    // takes a reference
  void RemoveChild(View* child);  // drops it
  void ChildAdded();
  void MoveChildToEnd(View* child);
  void MoveChildToStart(View* child);
  void BringToFront();
  void SendToBack();
  View* FindById(int32_t id);
  bool IsAncestorOf(const View* other) const;

  Element* owner() const { return owner_.get(); }
  void SetOwner(Element* element);

  // Geometry. Setters mark the old and new areas dirty and tell the owner and the parent's layout.
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t abs_x() const { return abs_x_; }
  int32_t abs_y() const { return abs_y_; }
  void SetX(int32_t x);
  void SetY(int32_t y);
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height);
  IRect rect() const { return IRect::FromSize(abs_x_, abs_y_, width_, height_); }
  bool Contains(int32_t x, int32_t y) const { return rect().Contains(x, y); }
  int32_t OffsetXOf(const View& other) const { return other.abs_x_ - abs_x_; }
  int32_t OffsetYOf(const View& other) const { return other.abs_y_ - abs_y_; }
  // Screen pixels this view covers, with the rotations of it and its ancestors applied.
  IRect ScreenBounds() const;
  // The same for the view and every visible descendant.
  IRect SubtreeScreenBounds() const;

  int32_t rotation() const { return rotation_; }
  void SetRotation(int32_t degrees);
  void SetPivot(int32_t x, int32_t y);

  uint8_t alpha() const { return alpha_; }
  void SetAlpha(uint8_t alpha);
  uint8_t EffectiveAlpha() const;

  Color background_color() const { return background_; }
  Color foreground_color() const { return foreground_; }
  void SetBackgroundColor(Color color);
  void SetForegroundColor(Color color);

  bool visible() const { return visible_; }
  void SetVisible(bool visible);
  // Visible and so are all ancestors.
  bool IsShown() const;

  bool focusable() const { return focusable_; }
  void SetFocusable(bool v) { focusable_ = v; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }
  bool keys_to_previous() const { return keys_to_previous_; }
  void SetKeysToPrevious(bool v) { keys_to_previous_ = v; }
  bool clip_children() const { return clip_children_; }
  void SetClipChildren(bool v);
  bool accepts_pointer() const { return accepts_pointer_; }
  void SetAcceptsPointer(bool v) { accepts_pointer_ = v; }
  bool no_layout() const { return no_layout_; }
  void SetNoLayout(bool v) { no_layout_ = v; }
  bool glow_on() const { return glow_on_; }
  bool border_on() const { return border_on_; }
  bool fill_on() const { return fill_on_; }
  void SetGlowOn(bool v);
  void SetBorderOn(bool v);
  void SetFillOn(bool v);
  int32_t id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }

  Align h_align() const { return h_align_; }
  Align v_align() const { return v_align_; }
  void SetHAlign(Align a);
  void SetVAlign(Align a);
  void SetHMargin(int32_t m) { h_margin_ = m; }
  void SetVMargin(int32_t m) { v_margin_ = m; }
  int32_t h_margin() const { return h_margin_; }
  int32_t v_margin() const { return v_margin_; }
  void ApplyAlignment();

  bool auto_size() const { return auto_size_; }
  bool auto_width() const { return auto_width_; }
  bool auto_height() const { return auto_height_; }
  void SetAutoSizeOn(bool v) { auto_size_ = v; }
  void SetAutoWidth(bool v) { auto_width_ = v; }
  void SetAutoHeight(bool v) { auto_height_ = v; }
  void SetExtraWidths(int32_t a, int32_t b) { extra_width_1_ = a, extra_width_2_ = b; }
  void AutoSize();
  void AutoSizeAndRelayout(bool relayout);
  bool keep_inside() const { return keep_inside_; }
  void SetKeepInside(bool v) { keep_inside_ = v; }
  View* ClipAncestor() const;
  void KeepInsideClipAncestor();

  // Content.
  bool draws_itself() const { return draws_itself_; }
  void SetDrawsItself(bool v);
  void SetOpaque(bool v) { opaque_ = v; }
  bool opaque() const { return opaque_; }
  void SetImage(Ref<Picture> picture);
  Picture* image() const { return image_.get(); }
  void SetBackgroundImageOn(bool v);
  bool background_image_on() const { return background_image_on_; }
  void SetColorMatrix(const ColorMatrix& m);
  void ClearColorMatrix();
  // For content that writes pixels itself: the surface, made when missing.
  Bitmap* GetPixels();
  const Bitmap* surface() const { return surface_ ? &*surface_ : nullptr; }

  // Repainting. Invalidate: repaint the surface. MarkDirty: the same, without asking for a repaint pass.
  bool dirty() const { return dirty_; }
  void Invalidate();
  void MarkDirty();
  void AddDirtyRect();
  void ReleaseSurfaces();
  bool ReleaseIfOffscreen();
  // The repaint stage: surfaces of dirty views that draw themselves, the whole subtree.
  void Update();
  // Draws this subtree onto a canvas whose device space is the screen, inside the canvas's clip.
  void Composite(Canvas& canvas);

  // Layout.
  Layout* layout() const { return layout_.get(); }
  void SetLayout(Layout* layout);
  void Relayout();

  // Deferred handlers and notices.
  void AddHandler(DeferredHandler* handler, uint64_t mask);
  void RemoveHandler(DeferredHandler* handler);
  void Notify(uint32_t event);
  void NotifyOwner(WidgetMessage message);
  void NotifyAncestors(WidgetMessage message);
  void BroadcastNotify(WidgetMessage message);

  // Input. Events go to the owner; without one, pointer events go on to the parent.
  View* HitTest(int32_t x, int32_t y, bool only_accepting);
  bool OnKey(KeyActionCode action);
  void OnLeftDown(const PointerEvent& e);
  void OnLeftUp(const PointerEvent& e);
  void OnLeftUpElsewhere(const PointerEvent& e);
  void OnClick(const PointerEvent& e);
  void OnThirdButton(const PointerEvent& e);
  void OnDragMove(const PointerEvent& e);
  void OnPointerEnter(const PointerEvent& e);
  void OnPointerLeave(const PointerEvent& e);
  void OnFocusIn();
  void OnFocusOut();
  void OnTimer(uint32_t id);

  // Focus candidates and the focus highlight.
  View* focus_delegate() const { return focus_delegate_.get(); }
  void SetFocusDelegate(View* v) { focus_delegate_ = v; }
  static View* FindNextFocusable(View* start);
  static View* FindPrevFocusable(View* start);
  bool tracks_focus() const { return tracks_focus_; }
  void SetTracksFocus(bool v) { tracks_focus_ = v; }
  bool focus_highlighted() const { return focus_highlighted_; }
  View* focus_holder() const { return focus_holder_.get(); }
  void UpdateFocusHighlight();

 protected:
  View();
  ~View() override;

 private:
  enum class Axis { kX, kY };
  void MoveAlong(Axis axis, int32_t to);
  struct HandlerEntry {
    Ref<DeferredHandler> handler;
    uint64_t mask;
  };

  void SetParent(View* parent);
  void UpdateAbsolute();
  void InvalidateSurfacesAfterMove();
  void DirtyScreenArea(const IRect& r);
  void RequestRepaint();
  Matrix ScreenMatrix() const;  // rotations of the ancestors and this view
  void CompositeSelf(Canvas& canvas, const IRect& clip);

  View* parent_ = nullptr;
  Ref<View> first_child_;
  View* last_child_ = nullptr;
  Ref<View> next_;
  View* prev_ = nullptr;
  Ref<Element> owner_;
  std::optional<Bitmap> surface_;
  IRect content_;  // the part of the surface that the last paint drew on; the rest is clear
  Ref<Layout> layout_;
  WeakPtr<View> focus_delegate_;
  WeakPtr<View> focus_holder_;
  std::vector<HandlerEntry> handlers_;
  Ref<Picture> image_;
  std::optional<ColorMatrix> color_matrix_;

  int32_t id_ = 0;
  int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  int32_t abs_x_ = 0, abs_y_ = 0;
  int32_t rotation_ = 0, pivot_x_ = 0, pivot_y_ = 0;
  int32_t h_margin_ = 0, v_margin_ = 0;
  int32_t extra_width_1_ = 0, extra_width_2_ = 0;
  Color background_ = 0;
  Color foreground_ = 0;
  Align h_align_ = Align::kNone, v_align_ = Align::kNone;
  uint8_t alpha_ = 255;
  bool dirty_ = false;
  bool focusable_ = false;
  bool keys_to_previous_ = false;
  bool clip_children_ = false;
  bool enabled_ = false;
  bool glow_on_ = false;
  bool border_on_ = true;
  bool fill_on_ = true;
  bool visible_ = true;
  bool accepts_pointer_ = false;
  bool background_image_on_ = false;
  bool draws_itself_ = false;
  bool opaque_ = false;
  bool no_layout_ = false;
  bool auto_size_ = false, auto_width_ = false, auto_height_ = false;
  bool keep_inside_ = false;
  bool tracks_focus_ = false;
  bool focus_highlighted_ = false;
};

}  // namespace gui
