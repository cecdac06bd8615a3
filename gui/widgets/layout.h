// The layout manager a view may hold: it places the view's children when they come, go or change.
#pragma once

#include <cstdint>

#include "gui/runtime/ref.h"

namespace gui {

class View;

class Layout : public RefCounted {
 public:
  virtual void Arrange(View& view) = 0;
  virtual void OnChildAdded(View& view, View& child) {}
  // The child is already unlinked; compare it, but do not use it.
  virtual void OnChildRemoved(View& view, const View* child) {}
  virtual void SetLeftMargin(int32_t) {}
  virtual void SetTopMargin(int32_t) {}
  virtual void SetColumnSpacing(int32_t) {}
  virtual void SetRowSpacing(int32_t) {}
  virtual void SetOrientation(int32_t) {}
  virtual void SetStartOffset(int32_t) {}
  virtual void SetSpacing(int32_t) {}
  // Relinks the view's children in the order the layout keeps, then arranges them.
  virtual void ApplyOrder(View& view) { Arrange(view); }
};

}  // namespace gui
