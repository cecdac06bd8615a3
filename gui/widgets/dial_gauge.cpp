#include "gui/widgets/dial_gauge.h"

#include <cmath>
#include <cstring>

#include "gui/graphics/canvas.h"
#include "gui/runtime/font_table.h"
#include "gui/widgets/widget_env.h"

namespace gui {
namespace {

constexpr int32_t kMajorWidth = 3, kMajorLength = 8, kMinorWidth = 2, kMinorLength = 5;
constexpr float kMajorSpacing = 30.0f, kMinorSpacing = 6.0f, kRadiusFactor = 0.8f;
constexpr uint32_t kNumberSize = 10;
constexpr Color kMajorColor = 0xffd06515, kMinorColor = 0xff404040, kNumberColor = 0xff404040;

std::u16string Digits(int64_t v) { return v == 0 ? std::u16string() : value_format::DecimalText(v, false); }

}  // namespace

DialGauge::DialGauge(View* parent) : Widget(parent) {
  needle1_ = View::Create(inner_);
  needle2_ = View::Create(inner_);
  label_ = TextElement::Create(inner_);
  label_->font_size = 18;
  View* l = label_->view();
  l->SetAutoSizeOn(true);
  l->SetForegroundColor(0xff404040);
  label_->SetText(text_);
  l->SetHAlign(Align::kCentre);
}

void DialGauge::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  for (const WidgetAttribute& a : list) {
    View* target = a.id == attr::kDialPicture      ? v
                   : a.id == attr::kNeedle1Picture ? needle1_
                   : a.id == attr::kNeedle2Picture ? needle2_
                                                   : nullptr;
    if (target) {
      target->SetBackgroundImageOn(true);
      ShowFile(target, a.Guid());
    }
    if (a.id == attr::kStartAngle) start_angle = static_cast<float>(a.U32());
    if (a.id == attr::kEndAngle) end_angle = static_cast<float>(a.U32());
  }
}

void DialGauge::SetData(std::unique_ptr<DataRecord> data) {
  Widget::SetData(std::move(data));
  if (data_ && data_->format >= ValueFormat::kSigned8 && data_->format <= ValueFormat::kUnsigned64 &&
      IsSigned(value_type())) {
    base_ = static_cast<const NumericLimits*>(data_.get())->base;
  }
}

void DialGauge::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  View* v = view();
  if (v == nullptr) return;
  uint16_t raw = 0;
  if (value_.size() >= 2) std::memcpy(&raw, value_.data(), 2);
  const auto angle = static_cast<int32_t>(start_angle + 90.0 + (end_angle - start_angle) * raw / (kScaleMax - 0.0));
  for (View* n : {needle1_, needle2_}) {
    n->SetPivot(kPivot, kPivot);
    n->SetRotation(angle);
  }
  // The text is made from a 32-bit copy of the value, whatever the value type's width.
  const uint32_t wide = raw;
  const ValueType t =
      NumberWidth(value_type()) > 4 ? (IsSigned(value_type()) ? ValueType::kI32 : ValueType::kU32) : value_type();
  std::optional<std::u16string> s =
      value_format::ValueToText({reinterpret_cast<const uint8_t*>(&wide), 4}, t, base_);  // NOLINT
  if (s) {
    std::u16string previous;
    previous.swap(text_);
    text_ = std::move(*s);
    label_->SetText(text_);
  }
}

void DialGauge::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  for (View* n : {needle1_, needle2_}) {
    n->SetWidth(inner_->width());
    n->SetPivot(kPivot, kPivot);
  }
  label_->view()->SetX(static_cast<int32_t>(0.57 * inner_->width()));
}

void DialGauge::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  for (View* n : {needle1_, needle2_}) {
    n->SetHeight(inner_->height());
    n->SetPivot(kPivot, kPivot);
  }
  label_->view()->SetY(static_cast<int32_t>(0.57 * inner_->height()));
}

std::vector<std::u16string> DialGauge::ScaleNumbers() const {
  std::vector<std::u16string> out;
  const float span = end_angle - start_angle;
  const double step = span == 0 ? 0 : kScaleMax * kMajorSpacing / span;
  double number = 0;
  for (float a = start_angle; a <= end_angle; a += kMinorSpacing) {
    const float d = a - start_angle;
    if (static_cast<float>(static_cast<int32_t>(d / kMajorSpacing)) * kMajorSpacing != d) continue;
    if (a == end_angle && span == 360.0f) continue;
    out.push_back(Digits(static_cast<int64_t>(number)));
    number += step;
  }
  return out;
}

void DialGauge::Paint(Canvas& canvas) {
  View* v = view();
  if (v == nullptr) return;
  const int32_t w = v->width(), h = v->height();
  const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
  const float span = end_angle - start_angle;
  const double step = span == 0 ? 0 : kScaleMax * kMajorSpacing / span;
  double number = 0;
  const float y0 = static_cast<float>(h) * (1.0f - kRadiusFactor) * 0.5f;
  GuiFonts& fonts = CurrentFonts();
  TextStyle style;
  style.host = fonts.host;
  style.face = fonts.table ? fonts.table->Find(nullptr) : nullptr;
  style.size = kNumberSize;
  struct Number {
    std::u16string digits;
    float angle;
  };
  std::vector<Number> numbers;
  canvas.Save();
  canvas.Rotate(90.0f, cx, cy);
  canvas.Rotate(start_angle, cx, cy);
  for (float a = start_angle; a <= end_angle; a += kMinorSpacing) {
    const float d = a - start_angle;
    gui::Paint p;
    p.style = PaintStyle::kStroke;
    if (static_cast<float>(static_cast<int32_t>(d / kMajorSpacing)) * kMajorSpacing == d) {
      p.stroke_width = kMajorWidth;
      p.color = kMajorColor;
      canvas.DrawLine(static_cast<float>(w / 2), y0, static_cast<float>(w / 2), y0 + kMajorLength, p);
      if (!(a == end_angle && span == 360.0f)) {
        numbers.push_back({Digits(static_cast<int64_t>(number)), a});
        number += step;
      }
    }
    p.stroke_width = kMinorWidth;
    p.color = kMinorColor;
    canvas.DrawLine(static_cast<float>(w / 2), y0, static_cast<float>(w / 2), y0 + kMinorLength, p);
    canvas.Rotate(kMinorSpacing, cx, cy);
  }
  canvas.Restore();
  // The numbers stand upright inside the ring, each where its tick points.
  if (style.host == nullptr) return;
  gui::Paint np;
  np.color = kNumberColor;
  const float radius = cy - (y0 + kMajorLength + 14.0f);
  for (const Number& n : numbers) {
    if (n.digits.empty()) continue;
    const float rad = (n.angle + 90.0f - 90.0f) * 3.14159265f / 180.0f;
    const float x = cx + radius * std::cos(rad), y = cy + radius * std::sin(rad);
    const float half = static_cast<float>(kNumberSize * n.digits.size()) / 4.0f;
    canvas.DrawText(n.digits, x - half, y + kNumberSize / 2.0f, style, np);
  }
}

}  // namespace gui
