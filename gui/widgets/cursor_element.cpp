#include "gui/widgets/cursor_element.h"

#include "gui/widgets/view.h"
#include "protocols/image_resource.h"

namespace gui {

View* InitCursorElement(View* parent, ImageCache* images) {
  Ref<Element> element = MakeRef<Element>();
  View* view = View::Create(parent);
  view->SetOwner(element.get());
  view->SetWidth(32);
  view->SetHeight(32);
  if (images) view->SetImage(images->GetById(protocols::kCursorImagePackage, protocols::kCursorArrow));
  view->SetBackgroundImageOn(true);
  return view;
}

}  // namespace gui
