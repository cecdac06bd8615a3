// A round gauge: a circular scale of ticks with numbers between a start and an end angle, two needle pictures
// turned to the angle of the value, and the value as text. The value scale runs from 0 to 900.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kDialPicture = 514;
inline constexpr uint32_t kNeedle1Picture = 515;
inline constexpr uint32_t kNeedle2Picture = 516;
inline constexpr uint32_t kStartAngle = 517;
inline constexpr uint32_t kEndAngle = 518;
}  // namespace attr

class DialGauge : public Widget {
 public:
  static constexpr double kScaleMax = 900.0;
  static constexpr int32_t kPivot = 100;
  static DialGauge* Create(View* parent) { return Make<DialGauge>(parent); }
  explicit DialGauge(View* parent);

  void Paint(Canvas& canvas) override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetData(std::unique_ptr<DataRecord> data) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  View* GetContentView() override { return view(); }

  View* needle(int i) const { return view() ? (i == 0 ? needle1_ : needle2_) : nullptr; }
  std::u16string_view value_text() const { return text_; }
  float start_angle = 0, end_angle = 0;

  // The numbers the scale shows at its major ticks, in order (the first is empty).
  std::vector<std::u16string> ScaleNumbers() const;

 private:
  View* needle1_ = nullptr;
  View* needle2_ = nullptr;
  TextElement* label_ = nullptr;
  std::u16string text_ = u"0";
  DisplayBase base_ = DisplayBase::kSigned;
};

}  // namespace gui
