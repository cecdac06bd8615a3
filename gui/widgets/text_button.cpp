/*
 * Runs a button made of an icon and a holder with the label inside it. Pointer, key and focus
 * events become reports to the callback, and most of them end in a recolouring that UpdateColors
 * does from the current fields. A value or a caller's text goes through Layout, which measures the
 * label and places the views around it. Methods that report hold a reference to the button for the
 * length of the call and stop when Fire returns false. Attributes should be applied before a text
 * is set, since Layout reads the mode and width they leave.
 */
#include "gui/widgets/text_button.h"

#include "gui/widgets/state_look.h"
#include "gui/widgets/widget_env.h"

namespace gui {
namespace {
// Zero and the all-ones value both mean that there is no context, and Activate then reports
// nothing.
bool HasContext(uint64_t c) { return c != 0 && c != UINT64_MAX; }
}  // namespace

TextButton::TextButton(View* parent) : Widget(parent) {
  icon_ = View::Create(inner_);
  holder_ = View::Create(inner_);
  label_ = TextElement::Create(holder_);
  label_->font_size = static_cast<int32_t>(Host().ScaleY() * 20.0f);
  label_->v_align = 1;
  View* l = label_->view();
  l->SetForegroundColor(0xff404040);
  l->SetAutoSizeOn(true);
  l->SetAutoHeight(true);
  view()->SetFocusable(true);
  // Kept so that UpdateColors can hand the holder's own opacity to the look; ApplyAttributes reads
  // it again at its end.
  holder_alpha_ = holder_->alpha();
}

// ---- Reports ----

void TextButton::ReportPointer(uint32_t code, uint32_t detail) {
  if (report_pointer && reports_activation()) Fire(code, &detail);
}

// Reports only with a callback, a real context and a view that is focusable, unless
// activate_unfocusable lifts that last condition. With report_pointer, a pointer-out report goes
// first, and a false from either Fire ends the call before the colours are touched. When the
// conditions fail, the colours are still refreshed.
void TextButton::Activate() {
  Ref<TextButton> keep(this);
  if (callback() && HasContext(callback_context()) && view() && (view()->focusable() || activate_unfocusable)) {
    uint32_t left = 1;
    if (report_pointer && !Fire(cb::kPointerOut, &left)) return;
    if (!Fire(cb::kActivated, nullptr)) return;
  }
  UpdateColors();
}

void TextButton::OnClick(const PointerEvent&) {
  // With activate_on_focus, activation belongs to OnFocusIn, so a click does nothing here.
  if (state() != WidgetState::kNormal || activate_on_focus) return;
  Activate();
}

bool TextButton::OnKey(KeyActionCode action) {
  if (action == key::kEnter) {
    // A disabled button takes no Enter, as it takes no click.
    if (state() == WidgetState::kNormal) Activate();
    return true;
  }
  return Widget::OnKey(action);
}

void TextButton::OnPointerEnter(const PointerEvent& e) {
  Ref<TextButton> keep(this);
  if (!HoverAndRecolour(e)) return;
  // The parent is told by hand, after the recolouring and before the report. The view is tested
  // again because the recolouring has already run.
  if (view() && view()->parent()) view()->parent()->OnPointerEnter(e);
  ReportPointer(cb::kPointerIn, 0);
}

void TextButton::OnPointerLeave(const PointerEvent& e) {
  Ref<TextButton> keep(this);
  if (!UnhoverAndRecolour(e)) return;
  if (view() && view()->parent()) view()->parent()->OnPointerLeave(e);
  ReportPointer(cb::kPointerOut, 1);
}

// Taking the focus either activates the button or reports the gain, not both. Activate returns
// nothing, so the Attached test is what stops the recolouring if the callback took the view away.
void TextButton::OnFocusIn() {
  Ref<TextButton> keep(this);
  Widget::OnFocusIn();
  if (activate_on_focus) {
    if (state() == WidgetState::kNormal) Activate();
  } else if (reports_activation()) {
    uint32_t one = 1;
    if (!Fire(cb::kFocusGained, &one)) return;
  }
  if (Attached()) UpdateColors();
}

// Losing the focus also ends the hover, even if the pointer is still over the button. The
// pointer-out report, with detail 1, comes before the focus-lost report, with detail 0, and a
// refused report skips the rest.
void TextButton::OnFocusOut() {
  Ref<TextButton> keep(this);
  Widget::OnFocusOut();
  SetHover(false);
  if (report_pointer && reports_activation()) {
    uint32_t one = 1;
    if (!Fire(cb::kPointerOut, &one)) return;
  }
  if (reports_activation()) {
    uint32_t zero = 0;
    if (!Fire(cb::kFocusLost, &zero)) return;
  }
  UpdateColors();
}

void TextButton::OnFocusHighlightChanged() {
  Widget::OnFocusHighlightChanged();
  UpdateColors();
}

// The holder gets the whole inner width here, so when Layout places an icon it sizes the holder
// after the view.
void TextButton::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  holder_->SetWidth(inner_->width());
}

void TextButton::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  holder_->SetHeight(inner_->height());
}

void TextButton::SetState(WidgetState s) {
  Widget::SetState(s);
  if (s != WidgetState::kHidden) UpdateColors();
}

// ---- Attributes ----

void TextButton::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  View* l = label_->view();
  for (const WidgetAttribute& a : list) {
    // The label has first pick: an attribute it accepts does not reach the switch.
    if (ApplyLabelAttribute(*l, a)) continue;
    switch (a.id) {
      case attr::kAutoHeight:
        l->SetAutoSizeOn(false);
        holder_->SetAutoHeight(true);
        break;
      case attr::kHolderAutoSize:
        holder_->SetAutoSizeOn(a.Flag());
        break;
      case attr::kIconSize:
        icon_->SetWidth(a.I32());
        icon_->SetHeight(a.I32());
        break;
      case attr::kLabelWidth:
        v->SetWidth(a.I32());
        // Layout gives this width to the label before it measures a text, so the attribute sets
        // more than the button's present width.
        label_width = a.I32();
        break;
      case attr::kIconMode:
        icon_mode = static_cast<IconMode>(a.U8());
        break;
      case attr::kActivateOnFocus:
        activate_on_focus = a.Flag();
        break;
      case attr::kNormalTextBackground:
        normal_text_background = a.U32();
        break;
      case attr::kFocusedTextBackground:
        focused_text_background = a.U32();
        break;
      case attr::kActivateUnfocusable:
        activate_unfocusable = a.Flag();
        break;
      case attr::kReportPointer:
        report_pointer = a.Flag();
        break;
      case attr::kLabelAutoHeight:
        l->SetAutoSizeOn(false);
        l->SetAutoHeight(true);
        break;
      default:
        break;
    }
  }
  StateLook::SetPictureFlags(*this);
  GiveFontTo(*label_);
  // Zero means that no colour was given, so the colour the view or label has now is recorded as
  // its normal one.
  if (background_colors[kNormalSet] == 0) background_colors[kNormalSet] = v->background_color();
  if (normal_text_background == 0) normal_text_background = l->background_color();
  holder_alpha_ = holder_->alpha();
  // Done after the loop because the attributes may have changed the button's size.
  l->SetHeight(v->height());
  l->SetWidth(v->width() - l->x());
}

void TextButton::SetHoverImage(base::Bytes data, uint16_t id) {
  SetImageSlot(4, data, id);
  StateLook::SetPictureFlags(*this);
}

void TextButton::SetFocusedImage(base::Bytes data, uint16_t id) {
  SetImageSlot(2, data, id);
  StateLook::SetPictureFlags(*this);
}

// ---- Text and layout ----

bool TextButton::HasIconImages() const {
  // Slots 5 to 9 count as the icon's, and a non-zero id marks a filled one. The hover and focused
  // pictures set above go to slots 4 and 2 and do not count.
  for (int i = 5; i < 10; ++i) {
    if (image_refs[i].id != 0) return true;
  }
  return false;
}

void TextButton::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  if (value_.empty() || view() == nullptr) return;
  std::optional<std::u16string> t = value_format::ValueToText(value_.span(), value_type(), DisplayBase::kSigned);
  if (!t) return;
  // The label only points at text_, so the old string is moved aside and lives until Layout has
  // set the new one.
  std::u16string previous;
  previous.swap(text_);
  text_ = std::move(*t);
  Layout(true);
}

void TextButton::SetLabelText(std::u16string_view text) {
  if (view() == nullptr) return;
  std::u16string previous;
  previous.swap(text_);
  text_ = std::u16string(text);
  Layout(false);
}

// SetText may resize the label, so each mode that needs a given width sets it before the text and
// reads the label's size only afterwards.
void TextButton::Layout(bool from_value) {
  View* v = view();
  View* l = label_->view();
  IconMode mode = icon_mode;
  // The icon-above arrangement is used for values only; a caller's text in that mode is laid out
  // as if there were no icon.
  if (!from_value && mode == IconMode::kAbove) mode = IconMode::kNone;
  const bool icons = HasIconImages();
  auto side_by_side = [&] {
    holder_->SetWidth(l->width());
    if (mode == IconMode::kLeft) {
      icon_->SetX(2);
      holder_->SetX(icon_->width() + 5);
    } else {
      holder_->SetX(2);
      icon_->SetX(holder_->width() + 5);
    }
    // Centres the label: a view 40 high and a label 24 high give 20 - 12 = 8. An icon as tall as
    // the view or taller keeps its position.
    l->SetY(v->height() / 2 - l->height() / 2);
    if (icon_->height() < v->height()) icon_->SetY(v->height() / 2 - icon_->height() / 2);
  };
  switch (mode) {
    case IconMode::kAbove:
      l->SetWidth(label_width);
      label_->SetText(text_);
      if (!icons) return;
      v->SetWidth(label_width);
      v->SetHeight(icon_->height() + l->height());
      icon_->SetX(static_cast<int32_t>(static_cast<uint32_t>(label_width) / 2) - icon_->width() / 2);
      icon_->SetY(0);
      holder_->SetBounds(0, icon_->height(), label_width, l->height());
      l->SetX(label_width / 2 - l->width() / 2);
      l->SetY(0);
      return;
    case IconMode::kLeft:
    case IconMode::kRight:
      if (holder_->auto_size()) {
        l->SetWidth(label_width);
        label_->SetText(text_);
        if (!icons) {
          v->SetWidth(l->width());
          return;
        }
        // The 9 covers the gaps: an icon 32 wide and a label 100 wide give 141, and with the icon
        // on the left the holder spans 37 to 137 in the inner view.
        v->SetWidth(icon_->width() + l->width() + 9);
      } else {
        // A caller's text is set here as a value's is: the label must never be left on the text just replaced.
        holder_->SetWidth(v->width() - 5 - icon_->width());
        l->SetWidth(v->width() - 5 - icon_->width());
        label_->SetText(text_);
        if (!icons) {
          v->SetWidth(l->width());
          return;
        }
      }
      side_by_side();
      return;
    default:
      if (holder_->auto_size()) {
        l->SetWidth(label_width);
        label_->SetText(text_);
        holder_->SetWidth(l->width());
        v->SetWidth(l->width());
      } else {
        label_->SetText(text_);
        // Without auto height a taller label leaves the button's size alone. With it, a label 50
        // high in a button 40 high makes both holder and button 54.
        if (v->auto_height() && l->height() > v->height()) {
          holder_->SetHeight(l->height() + 4);
          v->SetHeight(l->height() + 4);
        }
      }
      return;
  }
}

// ---- Looks ----

void TextButton::UpdateColors() {
  Widget::UpdateColors();
  if (view() == nullptr) return;
  StateLook look;
  look.picture = holder_;
  look.text = label_->view();
  // Without an icon mode the look is given no icon view at all.
  look.icon = icon_mode == IconMode::kNone ? nullptr : icon_;
  look.normal_text_background = normal_text_background;
  look.focused_text_background = focused_text_background;
  look.highlighted_text = plain_text_color;
  look.picture_alpha = holder_alpha_;
  look.Apply(*this, StateLook::Choose(*this, true));
}

}  // namespace gui
