// The two containers whose items are dragged into a new order. The flow lays its items out in rows and rebuilds
// the focus order from left to right at a drop. The stack stacks them along one axis inside a scrolling viewport,
// keeps the focused item in sight, and reports the new order of its items' ids to the page at a drop.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/widgets/reorder_layout.h"
#include "gui/widgets/scroll_view.h"
#include "gui/widgets/widget.h"

namespace gui {

class FlowContainer : public Widget {
 public:
  static FlowContainer* Create(View* parent) { return Make<FlowContainer>(parent); }
  explicit FlowContainer(View* parent);

  void OnLeftUp(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  View* GetContentView() override { return content_; }
  View* content() const { return view() ? content_ : nullptr; }
  ReorderLayout* layout() const { return layout_; }

 private:
  View* content_ = nullptr;
  ReorderLayout* layout_ = nullptr;
};

// What a drop reports (code 9): the ids of all the stack's items, in their new order.
struct StackOrder {
  uint32_t count;
  const uint16_t* ids;
};

class StackContainer : public Widget {
 public:
  static StackContainer* Create(View* parent) { return Make<StackContainer>(parent); }
  explicit StackContainer(View* parent);

  void OnLeftUp(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnNotify(WidgetMessage message) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  // An option list names the items: with one id per item, the items take them in order.
  void SetValue(base::Buffer value) override;
  void SetData(std::unique_ptr<DataRecord> data) override;
  View* GetContentView() override { return content_; }
  void ResetScroll();

  View* content() const { return view() ? content_ : nullptr; }
  ReorderLayout* layout() const { return layout_; }
  bool vertical() const { return layout_params[0] == 0; }

 private:
  void FollowExtent();
  bool MoveFocus(bool forward);
  // Home and End: the first or last item of the focus lists, the stack scrolled to show it.
  bool MoveFocusToEnd(bool end);

  ScrollView* scroll_ = nullptr;
  View* content_ = nullptr;
  ReorderLayout* layout_ = nullptr;
  int32_t cached_extent_ = -1;
  std::vector<uint16_t> ids_;
};

}  // namespace gui
