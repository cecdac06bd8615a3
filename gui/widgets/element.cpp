#include "gui/widgets/element.h"

#include "gui/widgets/view.h"

namespace gui {

void Element::AttachView(View* view) { view_ = view; }

#define GUI_TO_PARENT(Name)                                 \
  void Element::Name(const PointerEvent& e) {               \
    if (view_ && view_->parent()) view_->parent()->Name(e); \
  }
GUI_TO_PARENT(OnLeftDown)
GUI_TO_PARENT(OnLeftUp)
GUI_TO_PARENT(OnLeftUpElsewhere)
GUI_TO_PARENT(OnClick)
GUI_TO_PARENT(OnThirdButton)
GUI_TO_PARENT(OnPointerEnter)
GUI_TO_PARENT(OnPointerLeave)
#undef GUI_TO_PARENT

}  // namespace gui
