// The styled element: an element with a view of its own, an inner view for its content, a painted rounded
// rectangle (glow, border, fill) and three pointer behaviours for the left button, tried in the order drag to
// move, drag to resize, drag with fling. At most one runs for a press.
#pragma once

#include <cstdint>

#include "gui/graphics/color.h"
#include "gui/widgets/drag.h"
#include "gui/widgets/element.h"
#include "gui/widgets/view.h"

namespace gui {

class Widget;

class StyledElement : public Element {
 public:
  virtual Widget* AsWidget() { return nullptr; }
  // Null once the view is gone: the inner view goes with it.
  View* inner() const { return view() ? inner_ : nullptr; }

  StyledElement* AsStyled() override { return this; }
  void Paint(Canvas& canvas) override;
  void OnLeftDown(const PointerEvent& e) override;
  void OnLeftUp(const PointerEvent& e) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;

  // Whether a drag to move is under way (the fan curve shows its tooltip then).
  bool dragging() const { return tracker.listening(); }

  int32_t h_padding = 30;
  int32_t v_padding = 30;
  Color fill_color = 0x80ffffff;
  Color border_color = 0xff404040;
  Color glow_color = 0xff000000;
  int32_t corner_radius = 5;
  int32_t inset = 10;
  bool drag_to_move = false;
  bool drag_to_resize = false;
  bool kinetic_drag = false;
  DragTracker tracker;
  DragResizer resizer;
  KineticScroller scroller{DragAxes::kBoth};

  // The element's view goes under the parent, which holds it; the view holds the element. Use Make<T>().
  explicit StyledElement(View* parent);

 protected:
  View* inner_ = nullptr;
};

// Makes an element whose view belongs to the parent and returns it borrowed from that view.
template <typename T, typename... Args>
T* Make(Args&&... args) {
  Ref<T> made = Ref<T>::Adopt(new T(std::forward<Args>(args)...));
  return made.get();
}

}  // namespace gui
