#include "gui/widgets/list_item.h"

#include <cstring>

#include "gui/graphics/canvas.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/state_look.h"
#include "gui/widgets/widget_env.h"

namespace gui {

// ---- List item ----

ListItemButton::ListItemButton(View* parent) : Widget(parent) {
  icon_ = View::Create(inner_);
  text_ = View::Create(inner_);
  marker_ = View::Create(inner_);
  label_ = TextElement::Create(text_);
  label_->font_size = static_cast<int32_t>(Host().ScaleY() * 20.0f);
  label_->h_align = 1;
  View* l = label_->view();
  l->SetForegroundColor(0xFF404040);
  l->SetAutoSizeOn(true);
  l->SetAutoHeight(true);
  view()->SetFocusable(true);
  captured_alpha_ = text_->alpha();
}

void ListItemButton::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  View* l = label_->view();
  for (const WidgetAttribute& a : list) {
    if (ApplyLabelAttribute(*l, a)) continue;
    switch (a.id) {
      case attr::kAutoHeight:
        l->SetAutoHeight(a.Flag());
        break;
      case 349:
        text_->SetAutoSizeOn(a.Flag());
        break;
      case 350:
        icon_->SetWidth(a.I32());
        icon_->SetHeight(a.I32());
        break;
      case attr::kItemWidth:
        v->SetWidth(a.I32());
        item_width_ = a.I32();
        break;
      case attr::kItemIconPlacement:
        placement_ = a.U32();
        break;
      case attr::kItemFocusedBackground:
        focused_label_bg_ = a.U32();
        break;
      case attr::kMarkerImage:
        marker_id_ = a.U16();
        break;
      case attr::kMarkerHoverImage:
        marker_hover_id_ = a.U16();
        marker_->SetWidth(10);
        marker_->SetHeight(10);
        break;
      default:
        break;
    }
  }
  StateLook::SetPictureFlags(*this);
  GiveFontTo(*label_);
  if (background_colors[kNormalSet] == 0) background_colors[kNormalSet] = v->background_color();
  if (normal_label_bg_ == 0) normal_label_bg_ = l->background_color();
  captured_alpha_ = text_->alpha();
  l->SetHeight(v->height());
  l->SetWidth(v->width());
}

void ListItemButton::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  View* v = view();
  if (v == nullptr) return;
  if (!value_.empty()) {
    if (std::optional<std::u16string> t =
            value_format::ValueToText(value_.span(), value_type(), DisplayBase::kSigned)) {
      std::u16string previous;
      previous.swap(value_text_);
      value_text_ = std::move(*t);
    }
  }
  View* l = label_->view();
  if (text_->auto_size()) l->SetWidth(item_width_);
  label_->SetText(value_text_);
  const bool icon_layout = placement_ == kIconLeft || placement_ == kIconRight;
  if (text_->auto_size() && icon_layout) {
    // Normal, focused, hover and disabled icons.
    const bool has_icon =
        image_refs[5].id != 0 || image_refs[6].id != 0 || image_refs[7].id != 0 || image_refs[9].id != 0;
    if (has_icon) {
      v->SetWidth(l->width() + icon_->width() + 9);
      text_->SetWidth(l->width());
      if (placement_ == kIconLeft) {
        icon_->SetX(2);
        text_->SetX(icon_->width() + 5);
      } else {
        text_->SetX(2);
        icon_->SetX(text_->width() + 5);
      }
      l->SetY(v->height() / 2 - l->height() / 2);
      if (icon_->height() < v->height()) icon_->SetY(v->height() / 2 - icon_->height() / 2);
    } else {
      v->SetWidth(l->width());
    }
  } else if (text_->auto_size()) {
    text_->SetWidth(l->width());
    v->SetWidth(l->width());
  }
  marker_->SetX(inner_->width() - marker_->width() - 5);
  marker_->SetY(inner_->height() / 2 - marker_->height() / 2);
}

bool ListItemButton::InActionZone(const PointerEvent& e) const {
  const View* v = view();
  const int32_t x = e.hit ? e.x + inner_->OffsetXOf(*e.hit) : e.x - inner_->x();
  const int32_t y = e.hit ? e.y + inner_->OffsetYOf(*e.hit) : e.y - inner_->y();
  (void)v;
  return inner_->width() - kActionZone < x && x <= inner_->width() && 0 < y && y <= inner_->height();
}

void ListItemButton::Report(uint32_t detail) {
  if (!reports_activation()) return;
  Fire(cb::kActivated, &detail);
}

void ListItemButton::OnClick(const PointerEvent& e) {
  if (state() != WidgetState::kNormal) return;
  if (InActionZone(e)) Report(kAction);
}

void ListItemButton::OnThirdButton(const PointerEvent& e) {
  if (state() != WidgetState::kNormal) return;
  Ref<ListItemButton> keep(this);
  if (!InActionZone(e)) Report(kBody);
  if (Attached()) UpdateColors();
}

void ListItemButton::Activate() {
  Ref<ListItemButton> keep(this);
  Report(kBody);
  if (Attached()) UpdateColors();
}

bool ListItemButton::OnKey(KeyActionCode action) {
  if (action == key::kEnter) return true;
  const uint16_t scan = KeyScanCode();
  if (scan == kF4 || scan == kDelete) {
    Report(scan == kF4 ? kBody : kAction);
    return true;
  }
  return Widget::OnKey(action);
}

void ListItemButton::OnPointerEnter(const PointerEvent& e) {
  if (state() != WidgetState::kNormal || view() == nullptr) return;
  const int32_t x = e.hit ? e.x + inner_->OffsetXOf(*e.hit) : e.x;
  const int32_t y = e.hit ? e.y + inner_->OffsetYOf(*e.hit) : e.y;
  const int32_t w = inner_->width(), h = inner_->height();
  const bool on = w - 15 < x && x <= w - 5 && h / 2 - 5 < y && y <= h / 2 + 10;
  if (on == on_marker_ && hovered()) return;
  on_marker_ = on;
  Ref<ListItemButton> keep(this);
  Widget::OnPointerEnter(e);
  UpdateColors();
  if (view()->parent()) view()->parent()->OnPointerEnter(e);
}

void ListItemButton::OnPointerLeave(const PointerEvent& e) {
  if (state() != WidgetState::kNormal || view() == nullptr) return;
  Ref<ListItemButton> keep(this);
  Widget::OnPointerLeave(e);
  on_marker_ = false;
  UpdateColors();
  if (view()->parent()) view()->parent()->OnPointerLeave(e);
}

void ListItemButton::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void ListItemButton::OnFocusOut() {
  Widget::OnFocusOut();
  on_marker_ = false;
  UpdateColors();
}

void ListItemButton::OnFocusHighlightChanged() {
  Widget::OnFocusHighlightChanged();
  UpdateColors();
}

void ListItemButton::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  text_->SetWidth(inner_->width());
}

void ListItemButton::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  text_->SetHeight(inner_->height());
}

void ListItemButton::SetState(WidgetState s) {
  Widget::SetState(s);
  if (view() == nullptr) return;
  if (s != WidgetState::kHidden) UpdateColors();
}

void ListItemButton::UpdateColors() {
  View* v = view();
  if (v == nullptr) return;
  StateLook look;
  look.picture = text_;
  look.text = label_->view();
  look.icon = placement_ == kIconLeft || placement_ == kIconRight ? icon_ : nullptr;
  look.normal_text_background = normal_label_bg_;
  look.focused_text_background = focused_label_bg_;
  look.highlighted_text = text_colors[kFocusedSet];
  look.picture_alpha = captured_alpha_;
  look.highlighted_alpha = kHighlightAlpha;
  look.hover_focused_icon = 7;  // the hover icon
  const StateLook::Kind kind = StateLook::Choose(*this, false);
  look.Apply(*this, kind);
  if (kind == StateLook::Kind::kDisabled || marker_id_ == 0 || marker_hover_id_ == 0) return;
  const bool on = kind == StateLook::Kind::kHover || kind == StateLook::Kind::kHoverFocused;
  marker_->SetBackgroundImageOn(on);
  if (on) ShowImage(marker_, ImageRef{on_marker_ ? marker_hover_id_ : marker_id_, image_refs[7].package});
}

// ---- Curve chart ----

namespace {
template <typename T>
T At(base::Bytes b, size_t o) {
  T v{};
  if (o + sizeof v <= b.size()) std::memcpy(&v, b.data() + o, sizeof v);
  return v;
}
}  // namespace

void CurveChart::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  for (const WidgetAttribute& a : list) {
    switch (a.id) {
      case attr::kWidth:
        samples_.assign(static_cast<size_t>(std::max(0, a.I32())) + 1, 0);
        break;
      case attr::kChartCurves:
        choice = At<uint32_t>(a.value, 4);
        for (size_t c = 0; c < 5; ++c) {
          for (size_t k = 0; k < 5; ++k) {
            curves[c].x[k] = At<int32_t>(a.value, 16 + 40 * c + 4 * k);
            curves[c].y[k] = At<int32_t>(a.value, 16 + 40 * c + 20 + 4 * k);
          }
        }
        break;
      case attr::kChartOffsetX:
        offset_x = a.I32();
        break;
      case attr::kChartOffsetY:
        offset_y = a.I32();
        break;
      case attr::kChartRecord:
        polyline = a.U8() != 0;
        maximum = At<uint16_t>(a.value, 6);
        break;
      case attr::kChartLineColor:
        line_color = a.U32();
        break;
      default:
        break;
    }
  }
  v->SetBackgroundImageOn(true);
}

void CurveChart::SetState(WidgetState s) {
  Widget::SetState(s);
  if (view()) view()->SetVisible(s != WidgetState::kHidden);
}

void CurveChart::SetSample(size_t column, uint16_t v) {
  if (column < samples_.size()) samples_[column] = v;
  if (view()) view()->Invalidate();
}

void CurveChart::Paint(Canvas& canvas) {
  Widget::Paint(canvas);
  View* v = view();
  if (v == nullptr) return;
  gui::Paint p;
  p.anti_alias = false;
  p.style = PaintStyle::kStroke;
  const auto H = static_cast<float>(v->height()), W = static_cast<float>(v->width());
  if (polyline) {
    static constexpr int kCurveOfChoice[5] = {0, 2, 1, 4, 3};
    if (choice > 4) return;
    Curve c = curves[static_cast<size_t>(kCurveOfChoice[choice])];
    if (choice == 3) c.y[0] = c.y[1];
    const auto ox = static_cast<float>(offset_x), oy = static_cast<float>(offset_y);
    Point pts[8];
    const float ih = static_cast<float>(inner_->height());
    pts[0] = {ox, ih - oy};
    pts[1] = {ox, static_cast<float>(c.y[0]) + oy};
    for (size_t k = 0; k < 5; ++k) pts[2 + k] = {static_cast<float>(c.x[k]) + ox, static_cast<float>(c.y[k]) + oy};
    pts[7] = {W - ox, static_cast<float>(c.y[4]) + oy};
    p.color = line_color;
    canvas.DrawPolyline(pts, 8, p);
    return;
  }
  if (maximum == 0 || samples_.empty()) return;
  const auto h = static_cast<int32_t>(H);
  std::vector<Point> pts;
  const size_t n = samples_.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    pts.push_back({static_cast<float>(i), static_cast<float>(h - h * samples_[i] / maximum)});
  }
  // The area under the samples shows the chart's background picture, scaled to the whole chart.
  if (!pts.empty() && Env().images != nullptr) {
    if (Ref<Picture> picture = Env().images->GetById(image_refs[0].package, kAreaPicture)) {
      Path area;
      area.MoveTo(0, H);
      for (const Point& q : pts) area.LineTo(q.x, q.y);
      area.LineTo(static_cast<float>(n - 1), H);
      area.LineTo(0, H);
      area.Close();
      canvas.Save();
      canvas.ClipPath(area);
      canvas.DrawBitmapRect(picture->bitmap(), nullptr, Rect{0, 0, W, H});
      canvas.Restore();
    }
  }
  p.color = 0x77FFFFFF;
  if (!pts.empty()) canvas.DrawPolyline(pts.data(), pts.size(), p);
}

}  // namespace gui
