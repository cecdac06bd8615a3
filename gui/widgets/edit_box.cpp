#include "gui/widgets/edit_box.h"

#include <algorithm>
#include <cstring>

#include "gui/widgets/widget_env.h"

namespace gui {
namespace {

uint64_t event_flags = 0;

uint16_t DigitsOf(DisplayBase base, int64_t v, bool is_signed) {
  if (!is_signed && base == DisplayBase::kSigned) base = DisplayBase::kUnsigned;
  return value_format::CountDigitsOf(base, v);
}

std::optional<uint64_t> Parse(std::u16string_view text, ValueType type, DisplayBase base) {
  std::optional<base::Buffer> v = value_format::TextToValue(text, type, base);
  if (!v || v->size() != 8) return std::nullopt;
  uint64_t n;
  std::memcpy(&n, v->data(), 8);
  return n;
}

}  // namespace

uint64_t EditBoxEventFlags() { return event_flags; }

EditBox::EditBox(View* parent) : Widget(parent) {
  label_ = TextElement::Create(inner_);
  label_->font_size = static_cast<int32_t>(20.0f * Host().ScaleY());
  label_->v_align = 0;
  label_->multi_line = false;
  label_->word_wrap = false;
  label_->view()->SetForegroundColor(text_colors[kNormalSet]);
  border_color = border_colors[kNormalSet];
  fill_color = 0x33ffffff;
  View* v = view();
  v->SetBorderOn(true);
  v->SetFillOn(true);
  v->SetGlowOn(true);
}

EditBox::~EditBox() { ClearBuffers(); }

const NumericLimits* EditBox::limits() const {
  if (!data_ || data_->format < ValueFormat::kSigned8 || data_->format > ValueFormat::kUnsigned64) return nullptr;
  return static_cast<const NumericLimits*>(data_.get());
}

void EditBox::ClearBuffers() {
  // A password leaves nothing behind in freed memory.
  std::fill(edit_.begin(), edit_.end(), u'\0');
  std::fill(saved_.begin(), saved_.end(), u'\0');
  edit_.clear();
  mask_.clear();
  has_buffer_ = false;
}

// ---- Geometry and attributes ----

void EditBox::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  if (!label_->view()->auto_width()) label_->view()->SetWidth(inner_->width() - label_->view()->x());
}

void EditBox::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  View* t = label_->view();
  if (t->auto_height()) return;
  if (text_v_align_ != 1) {
    t->SetHeight(inner_->height());
    return;
  }
  // Centred: the text's line, placed from its top, sits in the middle of the field.
  TextLayout line;
  line.SetText(u"0", label_->Font(), 0);
  const auto height = std::min(static_cast<int32_t>(line.LineHeight() + 0.5f), inner_->height());
  t->SetHeight(height);
  t->SetY((inner_->height() - height) / 2);
}

void EditBox::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  View* t = label_->view();
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kClassValue) {
      text_v_align_ = a.U8();
      label_->v_align = text_v_align_ == 1 ? 0 : text_v_align_;
      t->Invalidate();
    } else if (a.id == attr::kContentX) {
      t->SetX(a.I32());
    } else if (a.id == attr::kReplaceMode) {
      replace_mode = true;
    }
  }
  GiveFontTo(*label_);
  if (text_colors[kNormalSet] != 0) t->SetForegroundColor(text_colors[kNormalSet]);
  if (background_colors[kNormalSet] == 0) background_colors[kNormalSet] = v->background_color();
  OnWidthChanged();
  OnHeightChanged();
  // The frame and fill of the attributes show at once, not only from the first change of state.
  UpdateColors();
}

void EditBox::SetValueType(ValueType t) {
  Widget::SetValueType(t);
  if (!data_) return;
  if (IsNumber(t)) {
    const NumericLimits* l = limits();
    if (l == nullptr) return;
    base_ = l->base;
    if (base_ != DisplayBase::kSigned && base_ != DisplayBase::kUnsigned && base_ != DisplayBase::kHex) return;
    // The field takes the longer of the two limits, at least one character; whether a number fits is judged by
    // its value, so -100..100 takes "5" as well as "-100".
    const bool s = IsSigned(t);
    max_length_ = std::max<uint16_t>({DigitsOf(base_, l->minimum, s), DigitsOf(base_, l->maximum, s), 1});
    min_length_ = 0;
  } else if (t == ValueType::kText || t == ValueType::kPassword) {
    if (data_->format != ValueFormat::kTextLengths) return;
    const auto* l = static_cast<const TextLimits*>(data_.get());
    min_length_ = l->min_length;
    max_length_ = l->max_length;
  } else {
    min_length_ = max_length_ = 0;
  }
}

// ---- Value ----

void EditBox::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  ClearBuffers();
  View* v = view();
  if (v == nullptr) return;
  if (!value_.empty()) {
    std::optional<std::u16string> t = value_format::ValueToText(value_.span(), value_type(), base_);
    std::fill(saved_.begin(), saved_.end(), u'\0');
    saved_ = t.value_or(u"");
    if (max_length_ != 0) {
      edit_.reserve(static_cast<size_t>(max_length_) + 1);
      if (is_password()) mask_.reserve(static_cast<size_t>(max_length_) + 1);
      has_buffer_ = true;
    }
  }
  if (has_buffer_) {
    edit_.assign(saved_, 0, std::min<size_t>(saved_.size(), max_length_));
    if (is_password()) mask_.assign(edit_.size(), kMask);
  }
  // Without a buffer the box shows nothing rather than what its old buffer held.
  Show();
  View* t = label_->view();
  if (t->auto_height()) v->SetHeight(t->height() + 2 * v_padding);
  if (t->auto_width()) v->SetWidth(t->width() + 2 * h_padding);
}

void EditBox::Show() {
  if (label_ == nullptr || view() == nullptr) return;
  label_->SetText(is_password() ? std::u16string_view(mask_) : std::u16string_view(edit_));
  label_->view()->Invalidate();
}

void EditBox::Restore() {
  if (!has_buffer_) return;
  edit_.assign(saved_, 0, std::min<size_t>(saved_.size(), max_length_));
  if (is_password()) mask_.assign(edit_.size(), kMask);
  Show();
}

void EditBox::KeepLength() {
  if (edit_.size() > max_length_) edit_.resize(max_length_);
  if (is_password()) mask_.resize(edit_.size(), kMask);
}

// ---- Keys ----

bool EditBox::OfferPasswordChar(KeyActionCode action, char16_t& c) {
  uint32_t detail = c;
  if (callback() && !Fire(action, &detail)) return false;
  c = static_cast<char16_t>(detail);
  return c != 0 && c != kCancelChar;
}

bool EditBox::Step(bool up) {
  const NumericLimits* l = limits();
  if (saved_.empty() || l == nullptr) return false;
  if (!Fire(cb::kBeforeEdit, nullptr)) return true;
  const std::optional<uint64_t> parsed = Parse(saved_, value_type(), base_);
  if (!parsed) return false;
  uint64_t v = *parsed;
  const uint64_t step = l->step;
  if (IsSigned(value_type())) {
    const auto sv = static_cast<int64_t>(v);
    const auto st = static_cast<int64_t>(step);
    if (up && sv <= l->maximum - st) v = static_cast<uint64_t>(sv + st);
    if (!up && sv >= l->minimum + st) v = static_cast<uint64_t>(sv - st);
  } else {
    const auto max = static_cast<uint64_t>(l->maximum), min = static_cast<uint64_t>(l->minimum);
    if (up && v <= max && max - v >= step) v += step;
    if (!up && v >= step && v - step >= min) v -= step;
  }
  const uint64_t copy = v;
  const std::optional<std::u16string> text =
      value_format::ValueToText({reinterpret_cast<const uint8_t*>(&copy), 8},  // NOLINT
                                IsSigned(value_type()) ? ValueType::kI64 : ValueType::kU64, base_);
  if (text && text->size() <= max_length_) {
    saved_ = *text;
    edit_.assign(saved_);
    Show();
  }
  if (replace_mode) Enter();
  return false;
}

bool EditBox::TypeChar(KeyActionCode action) {
  if (KeyScanCode() != 0) return Widget::OnKey(action);
  if (!(replace_mode && !editing_) && edit_.size() >= max_length_) return Widget::OnKey(action);
  char16_t c = KeyChar();
  if (c == 0) return false;
  Ref<EditBox> keep(this);
  if (!Fire(cb::kBeforeEdit, nullptr)) return true;
  if (replace_mode && !editing_) {
    edit_.clear();
    mask_.clear();
  }
  editing_ = true;
  if (!has_buffer_) return true;
  if (is_password()) {
    if (!OfferPasswordChar(action, c)) return false;
    if (!Attached()) return true;
  }
  if (edit_.size() >= max_length_) return true;
  if (is_text() || is_password()) {
    edit_.push_back(c);
    if (is_password()) mask_.push_back(kMask);
  } else if (base_ == DisplayBase::kSigned || base_ == DisplayBase::kUnsigned) {
    if (c >= u'0' && c <= u'9') edit_.push_back(c);
  } else if (base_ == DisplayBase::kHex) {
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) edit_.push_back(c);
  }
  return true;
}

bool EditBox::OnKey(KeyActionCode action) {
  Ref<EditBox> keep(this);
  bool handled;
  switch (action) {
    case key::kLeft:
    case key::kRight:
    case key::kUp:
    case key::kDown:
    case key::kTab:
      return Widget::OnKey(action);
    case key::kSpace:
      if (!is_text() || edit_.size() >= max_length_ || !has_buffer_) return false;
      editing_ = true;
      edit_.push_back(u' ');
      handled = true;
      break;
    case key::kBackspace:
      if (edit_.empty()) return false;
      if (!editing_ && !Fire(cb::kBeforeEdit, nullptr)) return true;
      edit_.pop_back();
      if (is_password()) {
        mask_.pop_back();
        uint32_t c = KeyChar();
        if (callback() && !Fire(key::kBackspace, &c)) return true;
      }
      editing_ = true;
      handled = true;
      break;
    case key::kPlus:
    case key::kMinus:
      if (is_password()) {
        if (KeyScanCode() != 0 || edit_.size() >= max_length_ || !has_buffer_) return false;
        char16_t c = KeyChar();
        if (!OfferPasswordChar(action, c) || !Attached()) return true;
        edit_.push_back(c);
        mask_.push_back(kMask);
        handled = true;
        break;
      }
      if (IsNumber(value_type())) return Step(action == key::kPlus);
      if (is_text()) {
        if (replace_mode) {
          event_flags = action == key::kPlus ? edit_event::kPlus : edit_event::kMinus;
          Enter();
          event_flags = 0;
          return false;
        }
        TypeChar(key::kLetter);
        KeepLength();
        Show();
        return false;
      }
      return false;
    case key::kEnter:
      return Enter();
    default:
      handled = TypeChar(action);
      if (!Attached()) return true;
      break;
  }
  if (handled) {
    KeepLength();
    Show();
  }
  return handled;
}

bool EditBox::Enter() {
  if (!has_buffer_) return false;
  Ref<EditBox> keep(this);
  bool result = true;
  if (is_password()) {
    result = false;
    for (Ref<View> v(view()->parent()); v && !result; v = Ref<View>(v->parent())) result = v->OnKey(key::kDown);
    if (!Attached()) return result;
    if (Host().ItemKindOf(callback_context()) == kReportingPasswordItem && callback()) {
      std::u16string copy = edit_;
      Fire(cb::kActivated, copy.data());
      std::fill(copy.begin(), copy.end(), u'\0');
      if (!Attached()) return result;
    }
  } else if (is_text()) {
    if (edit_.size() >= min_length_ && edit_.size() <= max_length_) {
      std::u16string copy = edit_;
      if (!Fire(cb::kActivated, copy.data())) return true;
    } else {
      Restore();
    }
  } else if (IsNumber(value_type())) {
    if (!EnterNumber()) return true;
  }
  Host().HideKeypad();
  editing_ = false;
  return result;
}

bool EditBox::EnterNumber() {
  const NumericLimits* l = limits();
  std::optional<uint64_t> v = edit_.size() >= min_length_ ? Parse(edit_, value_type(), base_) : std::nullopt;
  bool in_range = v.has_value();
  if (in_range && l) {
    if (IsSigned(value_type())) {
      const auto s = static_cast<int64_t>(*v);
      in_range = s >= l->minimum && s <= l->maximum;
    } else {
      in_range = *v >= static_cast<uint64_t>(l->minimum) && *v <= static_cast<uint64_t>(l->maximum);
    }
  }
  if (!in_range) {
    editing_ = false;
    Host().ShowError(kErrorText);
    if (!Attached()) return false;
    Restore();
    return true;
  }
  if (l && l->step != 0) {
    const uint64_t off = (*v - static_cast<uint64_t>(l->minimum)) % l->step;
    if (off != 0) {
      *v -= off;
      const uint64_t copy = *v;
      const std::optional<std::u16string> t =
          value_format::ValueToText({reinterpret_cast<const uint8_t*>(&copy), 8},  // NOLINT
                                    IsSigned(value_type()) ? ValueType::kI64 : ValueType::kU64, base_);
      if (t && t->size() <= max_length_) {
        saved_ = *t;
        edit_.assign(*t);
        Show();
      }
    }
  }
  editing_ = false;
  if (callback() && view()->focusable()) {
    const std::optional<uint64_t> reported = Parse(edit_, value_type(), base_);
    uint64_t value = reported.value_or(*v);
    saved_ = edit_;
    if (!Fire(cb::kActivated, &value)) return false;
  }
  return true;
}

// ---- Pointer and focus ----

void EditBox::OnLeftUpElsewhere(const PointerEvent&) {
  if (state() != WidgetState::kNormal) return;
  Ref<EditBox> keep(this);
  if (!Host().KeypadPressed()) Host().HideKeypad();
  if (replace_mode && editing_) {
    Enter();
    editing_ = false;
    if (!Attached()) return;
  }
  UpdateColors();
}

void EditBox::OnClick(const PointerEvent&) {
  if (state() != WidgetState::kNormal) return;
  if (is_text() || is_password() || base_ == DisplayBase::kHex) {
    Host().OpenKeypad(3);
  } else if (base_ == DisplayBase::kSigned || base_ == DisplayBase::kUnsigned) {
    Host().OpenKeypad(1);
  }
  UpdateColors();
}

void EditBox::OnPointerEnter(const PointerEvent& e) { HoverAndRecolour(e); }

void EditBox::OnPointerLeave(const PointerEvent& e) { UnhoverAndRecolour(e); }

void EditBox::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void EditBox::OnFocusOut() {
  Ref<EditBox> keep(this);
  Widget::OnFocusOut();
  if (edit_.empty() && !saved_.empty()) Restore();
  if (replace_mode && editing_) {
    Enter();
    editing_ = false;
    if (!Attached()) return;
  }
  UpdateColors();
  Host().HideKeypad();
}

void EditBox::UpdateColors() {
  View* v = view();
  if (v == nullptr) return;
  int s = kNormalSet, frame = kNormalSet;
  if (state() == WidgetState::kDisabled) {
    s = frame = kDisabledSet;
  } else if (hovered()) {
    s = kHoverSet;
    frame = focused() ? kHoverFocusedSet : kHoverSet;
  } else if (focused()) {
    s = frame = kFocusedSet;
  }
  const Color bg = background_colors[s];
  if (bg != v->background_color() && (bg != 0 || s == kNormalSet)) v->SetBackgroundColor(bg);
  View* t = label_->view();
  if (text_colors[s] != 0 && text_colors[s] != t->foreground_color()) t->SetForegroundColor(text_colors[s]);
  if (border_color != border_colors[frame] || fill_color != fill_colors[frame]) {
    border_color = border_colors[frame];
    fill_color = fill_colors[frame];
    v->Invalidate();
  }
}

}  // namespace gui
