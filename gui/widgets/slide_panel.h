// A panel whose items stay hidden until the pointer touches its top-right corner: it then slides in from the right
// onto its home in 700 ms and its items become enabled focus items. When the pointer leaves it toward the left of
// its home it slides back out and disappears, and its items are disabled in the focus lists.
#pragma once

#include <cstdint>

#include "gui/widgets/scroll_view.h"
#include "gui/widgets/widget.h"

namespace gui {

class SlidePanel : public Widget {
 public:
  static constexpr uint32_t kSlideMs = 700;
  static constexpr int32_t kCorner = 20;
  static SlidePanel* Create(View* parent) { return Make<SlidePanel>(parent); }
  explicit SlidePanel(View* parent);

  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnNotify(WidgetMessage message) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  View* GetContentView() override { return items_; }
  void AnimationStep(uint32_t id, double eased) override;
  void AnimationEnded(uint32_t id) override;
  void AnimationStarted(uint32_t) override {}

  void SetItemsFocusable(bool enabled);
  bool open() const { return open_; }
  bool animating() const { return animating_; }
  View* items() const { return view() ? items_ : nullptr; }

 private:
  bool Search(bool forward);

  View* items_ = nullptr;
  ListLayout* layout_ = nullptr;
  WidgetAnimation slide_;
  bool opening_ = false, animating_ = false, open_ = false, record_home_ = true;
  int32_t start_x_ = 0, start_y_ = 0, end_x_ = 0, end_y_ = 0, home_x_ = 0, home_y_ = 0;
};

}  // namespace gui
