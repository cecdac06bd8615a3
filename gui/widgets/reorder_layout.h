// The layouts of the containers whose items the user drags into a new order: the flow (rows, left to right) and
// the stack (one axis). The item being dragged is the top item (drag to move brings it to the end of the child
// list); when it passes the middle of a neighbour along the axis the two exchange their slots, and the drop puts it
// into the last slot it took. Every item carries its own view id; the order reported at a drop lists them all.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/widgets/layout.h"
#include "gui/widgets/view.h"

namespace gui {

class ReorderLayout : public Layout {
 public:
  enum class Kind : uint8_t { kFlow, kStackVertical, kStackHorizontal };
  explicit ReorderLayout(Kind kind) : kind_(kind) {}

  void Arrange(View& view) override;
  void OnChildAdded(View& view, View& child) override;
  void OnChildRemoved(View& view, const View* child) override;
  void SetLeftMargin(int32_t v) override { left_ = v; }
  void SetTopMargin(int32_t v) override { top_ = v; }
  void SetColumnSpacing(int32_t v) override { column_spacing_ = v; }
  void SetRowSpacing(int32_t v) override { row_spacing_ = v; }
  void SetOrientation(int32_t o) override {
    if (kind_ != Kind::kFlow) kind_ = o == 1 ? Kind::kStackVertical : Kind::kStackHorizontal;
  }
  void SetStartOffset(int32_t v) override { start_ = v; }
  void SetSpacing(int32_t v) override { spacing_ = v; }

  // The deferred work after an item moved: follow the top item, keep it inside, exchange slots.
  void Track();
  // Puts the top item into its slot and relinks the children by position; returns them in their new order.
  std::vector<View*> Drop();
  // The children by position along the axis (ties keep child order).
  std::vector<View*> ByPosition() const;

  Kind kind() const { return kind_; }
  // The stack's extent along its axis, measured to the last visible child; -1 before the first arrangement.
  int32_t extent() const { return extent_; }
  View* top_item() const { return top_item_.get(); }

 private:
  bool vertical() const { return kind_ == Kind::kStackVertical; }
  void RecordHome();
  void Clamp(View& t, bool x_axis);
  void SwapSearch(View& t, bool forward, int32_t edge, bool x_axis);

  Kind kind_;
  WeakPtr<View> content_;
  WeakPtr<View> top_item_;
  int32_t home_x_ = 0, home_y_ = 0;
  int32_t slot_x_ = 0, slot_y_ = 0;
  int32_t last_x_ = 0, last_y_ = 0;  // where the top item was when the last rule ran
  bool swapped_ = false;
  int32_t left_ = 0;
  int32_t top_ = 0, column_spacing_ = 0, row_spacing_ = 0;
  int32_t start_ = 0, spacing_ = 0;
  int32_t extent_ = -1;
};

}  // namespace gui
