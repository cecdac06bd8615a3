// The element: the reference-counted object that owns what a view shows. It paints the view's surface and takes
// the view's pointer, key, focus, geometry, timer and notification events. The defaults pass pointer events on to
// the parent view, so that a container sees what its children do not take.
#pragma once

#include <cstdint>

#include "gui/runtime/ref.h"

namespace gui {

class Canvas;
class StyledElement;
class View;

// Pointer events carry the position relative to the view that the hit test found, and that view, unchanged while
// the event bubbles up.
struct PointerEvent {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t flags = 0;
  View* hit = nullptr;
};

// Messages passed up and down the view tree between widgets.
using WidgetMessage = uint32_t;

// The engine's key action codes, as the key map delivers them.
using KeyActionCode = uint8_t;

class Element : public RefCounted {
 public:
  Element() = default;

  View* view() const { return view_; }
  // Called by the view: with a view, remembers it; with null, the view is going and drops its reference.
  void AttachView(View* view);

  virtual void Paint(Canvas& canvas) {}
  virtual void OnLeftDown(const PointerEvent& e);
  virtual void OnLeftUp(const PointerEvent& e);
  virtual void OnLeftUpElsewhere(const PointerEvent& e);
  virtual void OnClick(const PointerEvent& e);
  virtual void OnThirdButton(const PointerEvent& e);
  virtual void OnDragMove(const PointerEvent& e) {}
  virtual void OnPointerEnter(const PointerEvent& e);
  virtual void OnPointerLeave(const PointerEvent& e);
  virtual bool OnKey(KeyActionCode action) { return false; }
  virtual void OnFocusIn() {}
  virtual void OnFocusOut() {}
  virtual void OnXChanged() {}
  virtual void OnYChanged() {}
  virtual void OnWidthChanged() {}
  virtual void OnHeightChanged() {}
  virtual void OnTimer(uint32_t timer_id) {}
  virtual void OnNotify(WidgetMessage message) {}
  virtual void OnFocusHighlightChanged() {}

  // Elements with a frame and pointer behaviours answer for themselves; the others are plain.
  virtual StyledElement* AsStyled() { return nullptr; }

  // Kinds are asked for by an identity cell; an element answers only for its own cell.
  bool IsKindOf(const void* cell) const { return cell != nullptr && class_info_ == cell; }
  void set_class_info(const void* cell) { class_info_ = cell; }
  const void* class_info() const { return class_info_; }

 private:
  View* view_ = nullptr;
  const void* class_info_ = nullptr;
};

}  // namespace gui
