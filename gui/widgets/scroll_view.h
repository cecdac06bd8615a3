// The scrolling viewport: an element that owns a clipping viewport view, holds one content view inside it and
// moves the content with a kinetic scroller (drag, fling, and on the vertical axis a scroll thumb). The content
// may move from its viewport's size minus its own size up to 0 on each axis.
//
// The list layout stacks the visible children of a view along one axis, and keeps the order they were added in.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/widgets/drag.h"
#include "gui/widgets/element.h"
#include "gui/widgets/layout.h"
#include "gui/widgets/view.h"

namespace gui {

class ScrollView : public Element {
 public:
  enum class Axis : uint32_t { kVertical = 1, kHorizontal = 2 };
  static constexpr Color kThumbColor = 0xFFFFFFFF;
  static constexpr int32_t kThumbInset = 10;  // the thumb's left edge, from the viewport's right edge
  static constexpr int32_t kThumbWidth = 3;
  static constexpr int32_t kMinThumbLength = 24;

  // The viewport goes under the parent, which holds it; the viewport holds the scroll view.
  static ScrollView* Create(View* parent, Axis axis);

  View* viewport() const { return view(); }
  View* content() const { return content_.get(); }
  void SetContent(View* content);
  void RecomputeLimits();
  KineticScroller& scroller() { return scroller_; }

  // The thumb along the viewport's right edge: none when the content fits.
  struct Thumb {
    int32_t top;
    int32_t length;
  };
  std::optional<Thumb> ThumbOf() const;
  Color thumb_color = kThumbColor;
  Color track_color = 0;  // the whole height of the bar under the thumb, while there is a thumb; none when 0

  void Paint(Canvas& canvas) override;
  void OnLeftDown(const PointerEvent& e) override;
  void OnLeftUp(const PointerEvent& e) override;
  bool OnKey(KeyActionCode) override { return false; }
  void OnWidthChanged() override { RecomputeAxis(true); }
  void OnHeightChanged() override { RecomputeAxis(false); }
  void OnNotify(WidgetMessage message) override;

  void RepaintViewport();

 private:
  explicit ScrollView(Axis axis);
  void RecomputeAxis(bool x);

  Axis axis_;
  KineticScroller scroller_;
  WeakPtr<View> content_;
};

class ListLayout : public Layout {
 public:
  enum class Orientation : int32_t { kHorizontal = 0, kVertical = 1 };

  void Arrange(View& view) override;
  void OnChildAdded(View& view, View& child) override;
  void OnChildRemoved(View& view, const View* child) override;
  void SetOrientation(int32_t o) override { orientation_ = o == 0 ? Orientation::kHorizontal : Orientation::kVertical; }
  void SetStartOffset(int32_t v) override { start_ = v; }
  void SetSpacing(int32_t v) override { spacing_ = v; }
  // Relinks the view's children in the order they were added, then arranges them.
  void ApplyOrder(View& view) override;

  void AddItem(View* v) { items_.push_back(v); }
  const std::vector<View*>& items() const { return items_; }
  std::vector<View*>& mutable_items() { return items_; }

 private:
  Orientation orientation_ = Orientation::kVertical;
  int32_t start_ = 0;
  int32_t spacing_ = 0;
  std::vector<View*> items_;  // the parent's children, which the parent owns
};

// Relinks a view's children in the given order (views that are not its children are passed over).
void RelinkChildren(View& parent, const std::vector<View*>& order);

}  // namespace gui
