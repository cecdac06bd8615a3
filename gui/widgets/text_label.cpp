/*
 * Shows a value as text and builds two labels on top of that, one that runs a command and one
 * whose command reports activation. SetValue converts the value, hands the text to the inner
 * element, which measures it, and then fits the view to the result. Attributes should come before
 * the value, because the minimum height and automatic sizes they set steer that fitting. State,
 * focus and pointer changes end in a recolouring from the colour set then chosen.
 */
#include "gui/widgets/text_label.h"

#include "gui/widgets/widget_env.h"

namespace gui {

TextLabel::TextLabel(View* parent) : Widget(parent) {
  label_ = TextElement::Create(inner_);
  label_->font_size = static_cast<int32_t>(20.0f * Host().ScaleY());
  label_->v_align = 0;
  View* t = label_->view();
  t->SetAutoHeight(true);
  t->SetWidth(300);
  t->SetForegroundColor(0xff404040);
}

void TextLabel::OnClick(const PointerEvent&) {
  if (state() != WidgetState::kNormal) return;
  UpdateColors();
  Fire(cb::kLabelClicked, nullptr);
}

bool TextLabel::OnKey(KeyActionCode action) {
  // An Enter the label cannot act on goes to the base class instead of being swallowed.
  if (action != key::kEnter || !reports_activation() || state() != WidgetState::kNormal) return Widget::OnKey(action);
  FireActivated();
  return true;
}

void TextLabel::OnPointerEnter(const PointerEvent& e) { HoverAndRecolour(e); }

void TextLabel::OnPointerLeave(const PointerEvent& e) { UnhoverAndRecolour(e); }

void TextLabel::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void TextLabel::OnFocusOut() {
  Widget::OnFocusOut();
  UpdateColors();
}

void TextLabel::OnWidthChanged() {
  View* v = view();
  if (v == nullptr) return;
  inner_->SetWidth(v->width() - 2 * h_padding);
  // An automatic width belongs to the text element, which sets it from the text, so the view must
  // not overwrite it. The height below follows the same rule.
  if (!label_->view()->auto_width()) label_->view()->SetWidth(inner_->width());
}

void TextLabel::OnHeightChanged() {
  View* v = view();
  if (v == nullptr) return;
  inner_->SetHeight(v->height() - 2 * v_padding);
  if (!label_->view()->auto_height()) label_->view()->SetHeight(inner_->height());
}

void TextLabel::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  View* t = label_->view();
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kClassValue) {
      label_->h_align = a.U8();
      t->Invalidate();
    } else if (a.id == attr::kVAlign) {
      label_->v_align = a.U8();
      t->Invalidate();
    } else if (a.id == attr::kMinimumHeight) {
      minimum_height_ = a.U16();
    }
  }
  GiveFontTo(*label_);
  // A given normal background is put on the text's view too. Otherwise the view's present colour
  // is recorded, so that ApplyTextColors can return to it.
  if (background_colors[kNormalSet] != 0) {
    t->SetBackgroundColor(background_colors[kNormalSet]);
  } else {
    background_colors[kNormalSet] = v->background_color();
  }
  if (v->auto_height()) t->SetAutoHeight(true);
  if (v->auto_width()) t->SetAutoWidth(true);
  // For a text of fixed height, the view's height replaces any minimum that the attributes gave.
  if (!t->auto_height()) minimum_height_ = static_cast<uint16_t>(v->height());
}

void TextLabel::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  View* v = view();
  if (v == nullptr) return;
  View* t = label_->view();
  if (!value_.empty()) {
    std::optional<std::u16string> s = value_format::ValueToText(value_.span(), value_type(), DisplayBase::kSigned);
    if (s && !s->empty()) {
      // The element points at the text it shows: the old text goes only after the new one is set.
      std::u16string previous;
      previous.swap(display_text_);
      display_text_ = std::move(*s);
      // The length stops at 65535: a text of 65536 units cut to 16 bits would count as 0 and pass
      // for no text.
      text_length_ = static_cast<uint16_t>(std::min<size_t>(display_text_.size(), UINT16_MAX));
      if (minimum_height_ != 0) {
        if (!t->auto_height()) t->SetHeight(minimum_height_);
        v->SetHeight(minimum_height_);
      }
      label_->SetText(display_text_);
    } else {
      // No text to show: the sizes collapse below, and the element keeps showing the text it has, which the label
      // keeps for it.
      text_length_ = 0;
    }
  }
  // An empty value leaves text_length_ as it was, so the view keeps being sized for the text it
  // still shows.
  const bool has_text = text_length_ != 0;
  if (t->auto_height()) {
    // A text 24 high with v_padding 5 needs 34, and a minimum of 40 raises that to 40. Without
    // text the height is 0, whatever the minimum.
    const int32_t h = t->height() + 2 * v_padding;
    v->SetHeight(!has_text ? 0 : (h > minimum_height_ ? h : minimum_height_));
  }
  if (t->auto_width()) v->SetWidth(has_text ? t->width() + 2 * h_padding : 0);
}

void TextLabel::SetState(WidgetState s) {
  Widget::SetState(s);
  if (s != WidgetState::kHidden) UpdateColors();
}

// A zero text colour means unset and leaves the present one. A zero background is applied only for
// the normal set, so that going back to normal can clear a colour left by another set.
void TextLabel::ApplyTextColors() {
  View* v = view();
  if (v == nullptr) return;
  const int s = ChosenSet();
  View* t = label_->view();
  if (text_colors[s] != 0 && text_colors[s] != t->foreground_color()) t->SetForegroundColor(text_colors[s]);
  const Color bg = background_colors[s];
  if (bg != v->background_color() && (s == kNormalSet || bg != 0)) v->SetBackgroundColor(bg);
}

void TextLabel::UpdateColors() { ApplyTextColors(); }

// ---- Fixed label ----

FixedLabel::FixedLabel(View* parent, int32_t width) : TextLabel(parent) {
  View* v = view();
  // The height starts at 0; SetValue sets it once there is a text to measure.
  v->SetBounds(0, 0, width, 0);
  inner_->SetHMargin(0);
  inner_->SetVMargin(0);
  label_->word_wrap = false;
  label_->right_reserve = 10;
  label_->view()->SetForegroundColor(0xffffffff);
  v->SetDrawsItself(false);
  v->SetAcceptsPointer(true);
  v->SetFocusable(true);
}

void FixedLabel::OnClick(const PointerEvent&) { Activate(); }

void FixedLabel::OnFocusIn() {
  SetFocused(true);
  UpdateColors();
}

void FixedLabel::OnFocusOut() {
  SetFocused(false);
  UpdateColors();
}

void FixedLabel::Activate() {
  if (!command_) return;
  // The command may drop the label or set another command while it runs, so the label is held and
  // the command is copied before the call.
  Ref<FixedLabel> keep(this);
  Command c = command_;
  c(argument_);
}

void FixedLabel::ApplyAttributes(AttributeList list) {
  TextLabel::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  // Set after the base has applied its attributes, so the parent's width replaces whatever width
  // the text had from them.
  label_->view()->SetAutoHeight(true);
  if (v->parent()) label_->view()->SetWidth(v->parent()->width());
}

// ---- Full-width label ----

FullWidthLabel* FullWidthLabel::Create(View* parent) {
  FullWidthLabel* l = Make<FullWidthLabel>(parent, parent ? parent->width() : 0);
  // The label stores this command itself, so it captures a plain pointer; a counted reference
  // would keep the label alive for good.
  l->SetCommand([l](uint32_t) { l->FireActivated(); }, 0);
  return l;
}

bool FullWidthLabel::OnKey(KeyActionCode action) {
  // Tab is turned down before the base class can see it, which leaves it to the caller.
  if (action == key::kTab) return false;
  if (action == key::kEnter) {
    Activate();
    return true;
  }
  return TextLabel::OnKey(action);
}

void FullWidthLabel::OnFocusIn() {
  SetFocused(true);
  // Unlike a list row, a full-width label tells its ancestors that it took the focus.
  Widget::OnFocusIn();  // NOLINT(bugprone-parent-virtual-call)
  UpdateColors();
}

void FullWidthLabel::OnFocusOut() {
  SetFocused(false);
  Widget::OnFocusOut();  // NOLINT(bugprone-parent-virtual-call)
  UpdateColors();
}

}  // namespace gui
