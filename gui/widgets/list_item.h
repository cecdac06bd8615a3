// A row of the setup's lists: a text with an optional icon and an optional marker at the right edge, whose
// right-most 23 pixels are an action zone; and the chart that draws one of five fan curves, or an area of samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kItemIconPlacement = 352;
inline constexpr uint32_t kItemWidth = 351;
inline constexpr uint32_t kItemFocusedBackground = 397;
inline constexpr uint32_t kMarkerImage = 604;
inline constexpr uint32_t kMarkerHoverImage = 605;
inline constexpr uint32_t kChartCurves = 361;
inline constexpr uint32_t kChartOffsetX = 364;
inline constexpr uint32_t kChartOffsetY = 365;
inline constexpr uint32_t kChartRecord = 387;
inline constexpr uint32_t kChartLineColor = 389;
}  // namespace attr

class ListItemButton : public Widget {
 public:
  static constexpr uint32_t kIconLeft = 1, kIconRight = 2;
  static constexpr int32_t kActionZone = 23;
  static constexpr uint16_t kF4 = 0x0E;
  static constexpr uint16_t kDelete = 0x08;
  static constexpr uint32_t kBody = 3;    // the detail of a press on the body, and of F4
  static constexpr uint32_t kAction = 0;  // the detail of a press in the action zone, and of Delete
  static ListItemButton* Create(View* parent) { return Make<ListItemButton>(parent); }
  explicit ListItemButton(View* parent);

  void OnClick(const PointerEvent& e) override;
  void OnThirdButton(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnFocusHighlightChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Activate() override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return text_; }
  View* icon() const { return icon_; }
  void UpdateColors() override;
  TextElement* label() const { return label_; }

 private:
  bool InActionZone(const PointerEvent& e) const;
  void Report(uint32_t detail);

  TextElement* label_ = nullptr;
  View* icon_ = nullptr;
  View* text_ = nullptr;
  View* marker_ = nullptr;
  std::u16string value_text_;
  int32_t item_width_ = 200;
  uint32_t placement_ = 0;
  Color focused_label_bg_ = 0, normal_label_bg_ = 0;
  // The text view's opacity while the item is only focus-highlighted.
  static constexpr uint8_t kHighlightAlpha = 100;
  uint8_t captured_alpha_ = 255;
  uint16_t marker_id_ = 0, marker_hover_id_ = 0;
  bool on_marker_ = false;
};

class CurveChart : public Widget {
 public:
  static CurveChart* Create(View* parent) { return Make<CurveChart>(parent); }
  // The image id of the picture that fills the area under the samples.
  static constexpr uint16_t kAreaPicture = 1838;
  explicit CurveChart(View* parent) : Widget(parent) {}
  void Paint(Canvas& canvas) override;
  void ApplyAttributes(AttributeList list) override;
  void SetState(WidgetState s) override;
  void SetSample(size_t column, uint16_t v);

  struct Curve {
    std::array<int32_t, 5> x{}, y{};
  };
  std::array<Curve, 5> curves{};
  uint32_t choice = 0;
  bool polyline = false;
  uint16_t maximum = 0;
  int32_t offset_x = 0, offset_y = 0;
  Color line_color = 0xFFF2B700;

 private:
  std::vector<uint16_t> samples_;
};

}  // namespace gui
