#include "gui/widgets/date_time_editor.h"

#include <cstring>
#include <tuple>

#include "gui/runtime/focus.h"
#include "gui/widgets/deferred_call.h"
#include "gui/widgets/widget_env.h"
#include "protocols/image_resource.h"

namespace gui {
namespace {

constexpr int32_t kFirstYear = 1990, kLastYear = 2100;

// The button pictures' attributes, for the groups up arrows, down arrows, "Set", "Cancel", each by state (normal,
// hover, focused): a firmware file named by its GUID, or an image of a package named by a GUID and an id.
struct ImageAttributes {
  uint32_t file[3];
  uint32_t package[3];
  uint32_t id[3];
};
constexpr ImageAttributes kButtonImages[4] = {
    {{519, 521, 522}, {565, 567, 568}, {582, 584, 585}},
    {{523, 525, 526}, {569, 571, 573}, {586, 588, 589}},
    {{529, 531, 532}, {574, 576, 577}, {590, 592, 593}},
    {{533, 535, 536}, {578, 580, 581}, {594, 596, 597}},
};
constexpr Color kFieldColor = 0xff404040;

std::u16string Padded(int32_t v, int digits, bool blanks) {
  std::u16string s = value_format::DecimalText(v, false);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), u'0');
  return blanks ? u" " + s + u" " : s;
}

}  // namespace

int32_t DateTimeEditor::LastDay(int32_t month, int32_t year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2: {
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    default:
      return 31;
  }
}

DateTimeEditor::DateTimeEditor(View* parent, Kind kind) : Widget(parent), kind_(kind) {
  const int32_t size = static_cast<int32_t>(20.0f * Host().ScaleY());
  label_ = TextElement::Create(inner_);
  label_->font_size = size;
  label_->v_align = 1;
  label_->multi_line = false;
  label_->word_wrap = false;
  View* l = label_->view();
  l->SetAutoHeight(true);
  l->SetWidth(300);
  l->SetForegroundColor(kind == Kind::kDate ? 0xffffffff : 0xff404040);
  panel_ = View::Create(inner_);
  Ref<RowLayout> layout = MakeRef<RowLayout>();
  layout_ = layout.get();
  panel_->SetLayout(layout.get());
  panel_->SetVisible(false);
  auto button = [this](std::u16string_view text, int32_t w, int32_t h, int index) {
    TextButton* b = TextButton::Create(panel_);
    ButtonRole& role = roles_[static_cast<size_t>(index)];
    role = {this, index};
    b->view()->SetWidth(w);
    b->view()->SetHeight(h);
    b->label()->view()->SetHAlign(Align::kCentre);
    b->label()->view()->SetVAlign(Align::kCentre);
    b->SetLabelText(text);
    b->SetCallbackContext(reinterpret_cast<uint64_t>(&role));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    b->SetCallback(&DateTimeEditor::OnButton);
    b->view()->SetAcceptsPointer(true);
    b->text_colors = {0xffa0a8b4, 0xfff2b700, 0xff5a6270, 0xfff2b700, 0xfff2b700};
    b->SetState(WidgetState::kHidden);
    return b;
  };
  // The order of creation is the order of the rows: up arrows, fields, down arrows, then the two buttons.
  for (int i = 0; i < 3; ++i) up_[static_cast<size_t>(i)] = button(u"\u25B2", 70, 20, i);
  for (TextElement*& f : fields_) {
    f = TextElement::Create(panel_);
    f->font_size = size;
    f->v_align = 1;
    f->h_align = 1;
    f->multi_line = false;
    f->view()->SetBounds(0, 0, 70, 30);
    f->view()->SetForegroundColor(kFieldColor);
    f->view()->SetFocusable(true);
    f->view()->SetEnabled(true);
  }
  for (int i = 0; i < 3; ++i) down_[static_cast<size_t>(i)] = button(u"\u25BC", 70, 20, 3 + i);
  set_ = button(u"", 100, 30, 6);
  cancel_ = button(u"", 100, 30, 7);
  layout_->SetColumnSpacing(6);
  layout_->SetRowSpacing(4);
  for (ImageRef& r : button_images_) r.package = protocols::kCursorImagePackage;
}

// ---- Button pictures ----

void DateTimeEditor::GiveImage(int group, int state, base::Bytes guid, uint16_t id) {
  std::array<TextButton*, 3> buttons{};
  if (group == 0) buttons = up_;
  if (group == 1) buttons = down_;
  if (group == 2) buttons[0] = set_;
  if (group == 3) buttons[0] = cancel_;
  for (TextButton* b : buttons) {
    if (b == nullptr) continue;
    if (state == kNormalImage) b->SetImageSlot(1, guid, id);
    if (state == kHoverImage) b->SetHoverImage(guid, id);
    if (state == kFocusedImage) b->SetFocusedImage(guid, id);
    b->UpdateColors();
  }
}

bool DateTimeEditor::ApplyImageAttribute(const WidgetAttribute& a) {
  for (int g = 0; g < 4; ++g) {
    for (int st = 0; st < 3; ++st) {
      const ImageAttributes& ids = kButtonImages[g];
      if (a.id == ids.file[st]) {
        GiveImage(g, st, a.value, 0);
        return true;
      }
      if (a.id != ids.package[st] && a.id != ids.id[st]) continue;
      ImageRef& r = button_images_[(static_cast<size_t>(g) * 3) + static_cast<size_t>(st)];
      if (a.id == ids.package[st]) {
        r.package = a.Guid();
      } else {
        r.id = a.U16();
      }
      if (r.id != 0)
        GiveImage(g, st, {reinterpret_cast<const uint8_t*>(&r.package), sizeof r.package}, r.id);  // NOLINT
      return true;
    }
  }
  return false;
}

// ---- Buttons ----

void DateTimeEditor::OnButton(uint64_t context, uint32_t code, void*) {
  auto* role = reinterpret_cast<ButtonRole*>(context);  // NOLINT(performance-no-int-to-ptr)
  DateTimeEditor* e = role->editor;
  if (code != cb::kActivated || e->view() == nullptr || !e->editing_) return;
  Ref<DateTimeEditor> keep(e);
  if (role->index < 3) {
    e->Step(role->index, true);
  } else if (role->index < 6) {
    e->Step(role->index - 3, false);
  } else if (role->index == 6) {
    e->Confirm();
  } else if (e->Fire(cb::kActivated, nullptr)) {
    e->Close();
  }
}

// ---- Opening, closing, stepping ----

void DateTimeEditor::ShowField(int i) {
  const size_t k = static_cast<size_t>(i);
  std::u16string text = Padded(numbers_[k], kind_ == Kind::kDate && i == 2 ? 4 : 2, i != 2);
  field_texts_[k].swap(text);
  fields_[k]->SetText(field_texts_[k]);
  fields_[k]->view()->Invalidate();
}

void DateTimeEditor::MarkField(int i, bool on) {
  TextElement* f = fields_[static_cast<size_t>(i)];
  f->blur_on = on;
  const Color c = on ? (text_colors[kFocusedSet] != 0 ? text_colors[kFocusedSet] : 0xfff2b700)
                     : (text_colors[kNormalSet] != 0 ? text_colors[kNormalSet] : kFieldColor);
  f->view()->SetForegroundColor(c);
  f->view()->Invalidate();
}

void DateTimeEditor::Open() {
  View* v = view();
  for (TextButton* b : {up_[0], up_[1], up_[2], down_[0], down_[1], down_[2], set_, cancel_}) {
    b->SetState(WidgetState::kNormal);
  }
  for (TextElement* f : fields_) f->view()->SetVisible(true);
  panel_->SetVisible(true);
  uefi::Time t{};
  if (!value_.empty()) std::memcpy(&t, value_.data(), std::min(value_.size(), sizeof t));
  numbers_ = kind_ == Kind::kDate ? std::array<int32_t, 3>{t.Day, t.Month, t.Year}
                                  : std::array<int32_t, 3>{t.Hour, t.Minute, t.Second};
  for (int i = 0; i < 3; ++i) ShowField(i);
  for (auto [b, text, x] : {std::tuple{set_, u"Set", 30}, std::tuple{cancel_, u"Cancel", 15}}) {
    View* l = b->label()->view();
    l->SetX(x);
    l->SetVAlign(Align::kCentre);
    l->SetAutoSizeOn(true);
    b->SetLabelText(text);
  }
  layout_->Arrange(*panel_);
  if (FocusList* f = Env().focus) {
    View* items[3] = {fields_[0]->view(), fields_[1]->view(), fields_[2]->view()};
    for (View* it : items) f->AddItem(it, true);
    f->InsertItems(v, items);
  }
  MarkField(0, true);
  MarkField(1, false);
  MarkField(2, false);
  if (Env().focus) Env().focus->SetFocus(fields_[0]->view());
}

void DateTimeEditor::Close() {
  if (!editing_) return;
  editing_ = false;
  View* v = view();
  for (TextButton* b : {up_[0], up_[1], up_[2], down_[0], down_[1], down_[2], set_, cancel_}) {
    b->SetState(WidgetState::kHidden);
  }
  for (TextElement* f : fields_) f->view()->SetVisible(false);
  panel_->SetVisible(false);
  label_->view()->SetVisible(true);
  if (FocusList* f = Env().focus) {
    f->SetFocus(v);
    View* items[3] = {fields_[0]->view(), fields_[1]->view(), fields_[2]->view()};
    f->RemoveItems(v, items);
  }
  OnHeightChanged();
  uint32_t resume = cb::kResumeRefresh;
  Fire(cb::kTick, &resume);
}

void DateTimeEditor::Confirm() {
  if (value_.size() < sizeof(uefi::Time)) {
    Close();
    return;
  }
  uefi::Time t{};
  std::memcpy(&t, value_.data(), sizeof t);
  if (kind_ == Kind::kDate) {
    t.Year = static_cast<uint16_t>(numbers_[2]);
    t.Month = static_cast<uint8_t>(numbers_[1]);
    // A month changed under a late day would name a day that does not exist: the day comes down to the last one.
    t.Day = static_cast<uint8_t>(std::min(numbers_[0], LastDay(numbers_[1], numbers_[2])));
  } else {
    t.Hour = static_cast<uint8_t>(numbers_[0]);
    t.Minute = static_cast<uint8_t>(numbers_[1]);
    t.Second = static_cast<uint8_t>(numbers_[2]);
  }
  std::memcpy(value_.data(), &t, sizeof t);
  Ref<DateTimeEditor> keep(this);
  if (!Fire(cb::kActivated, value_.data())) return;
  Close();
}

void DateTimeEditor::Step(int i, bool up) {
  int32_t& n = numbers_[static_cast<size_t>(i)];
  if (kind_ == Kind::kDate) {
    if (i == 0) {
      const int32_t last = LastDay(numbers_[1], numbers_[2]);
      n = up ? (n >= last ? 1 : n + 1) : (n <= 1 ? last : n - 1);
    } else if (i == 1) {
      n = up ? (n == 12 ? 1 : n + 1) : (n == 1 ? 12 : n - 1);
    } else {
      n = up ? (n == kLastYear ? kFirstYear : n + 1) : (n == kFirstYear ? kLastYear : n - 1);
    }
  } else {
    const int32_t top = i == 0 ? 23 : 59;
    n = up ? (n == top ? 0 : n + 1) : (n == 0 ? top : n - 1);
  }
  ShowField(i);
}

int DateTimeEditor::FocusedField() const {
  View* f = Env().focus ? Env().focus->focused() : nullptr;
  for (int i = 0; i < 3; ++i) {
    if (f && fields_[static_cast<size_t>(i)]->view() == f) return i;
  }
  return -1;
}

// ---- Keys and pointer ----

bool DateTimeEditor::OnKey(KeyActionCode action) {
  View* v = view();
  if (v == nullptr) return false;
  Ref<DateTimeEditor> keep(this);
  if (!editing_) {
    if (action == key::kEscape) return false;
    if (action != key::kEnter) return Widget::OnKey(action);
    if (state() != WidgetState::kNormal) return false;
    UpdateColors();
    editing_ = true;
    uint32_t pause = cb::kPauseRefresh;
    if (!Fire(cb::kTick, &pause)) return true;
    label_->view()->SetVisible(false);
    Open();
    OnHeightChanged();
    v->SetHeight(panel_->height());
    return true;
  }
  View* focused = Env().focus ? Env().focus->focused() : nullptr;
  const int i = FocusedField();
  switch (action) {
    case key::kLeft:
    case key::kRight: {
      if (focused == nullptr) return false;
      if (i >= 0) {
        const int next = action == key::kRight ? (i + 1) % 3 : (i + 2) % 3;
        MarkField(i, false);
        MarkField(next, true);
        Env().focus->SetFocus(fields_[static_cast<size_t>(next)]->view());
      } else if (focused == set_->view() || focused == cancel_->view()) {
        Env().focus->SetFocus(focused == set_->view() ? cancel_->view() : set_->view());
      }
      return true;
    }
    case key::kUp:
    case key::kDown:
      if (focused == nullptr) return false;
      if (i >= 0) {
        Step(i, action == key::kUp);
      } else if (focused == set_->view() || focused == cancel_->view()) {
        Env().focus->SetFocus(focused == set_->view() ? cancel_->view() : set_->view());
      }
      return true;
    case key::kEnter:
      Confirm();
      return true;
    case key::kEscape:
      Close();
      return true;
    default:
      return false;
  }
}

void DateTimeEditor::OnLeftUpElsewhere(const PointerEvent& e) {
  View* v = view();
  if (state() != WidgetState::kNormal || !editing_ || v == nullptr) return;
  // A release on any part of the editor is the part's own business (a button's click comes next).
  if (e.hit && (e.hit == v || v->IsAncestorOf(e.hit))) return;
  Close();
}

void DateTimeEditor::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void DateTimeEditor::OnFocusOut() {
  Widget::OnFocusOut();
  UpdateColors();
}

// ---- Geometry, attributes, value ----

void DateTimeEditor::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  if (!label_->view()->auto_width()) label_->view()->SetWidth(inner_->width());
  panel_->SetWidth(inner_->width());
}

void DateTimeEditor::OnHeightChanged() {
  View* v = view();
  if (v == nullptr) return;
  if (editing_) {
    layout_->Arrange(*panel_);
    const int32_t h = layout_->extent() < 0 ? 0 : layout_->extent();
    if (h != panel_height_) {
      panel_height_ = h;
      inner_->SetHeight(h);
      panel_->SetHeight(h);
    }
    return;
  }
  inner_->SetHeight(v->height() - 2 * v_padding);
  if (!label_->view()->auto_height()) label_->view()->SetHeight(inner_->height());
}

void DateTimeEditor::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  for (const WidgetAttribute& a : list) {
    if (ApplyImageAttribute(a)) continue;
    switch (a.id) {
      case attr::kTextColor:
      case attr::kFocusedTextColor:
      case attr::kDisabledTextColor:
      case attr::kHoverTextColor:
      case attr::kBackgroundColor: {
        const WidgetAttribute one[1] = {a};
        for (TextButton* b : {set_, cancel_}) {
          b->ApplyAttributes(AttributeList(one));
          b->UpdateColors();
        }
        break;
      }
      case attr::kClassValue:
        label_->v_align = a.U8();
        label_->view()->Invalidate();
        break;
      case attr::kContentX:
        label_->view()->SetX(a.I32());
        break;
      case attr::kRightInset:
        label_->right_reserve = a.I32();
        break;
      case attr::kFieldWidth:
        for (TextElement* f : fields_) f->view()->SetWidth(a.I32());
        for (TextButton* b : up_) b->view()->SetWidth(a.I32());
        for (TextButton* b : down_) b->view()->SetWidth(a.I32());
        break;
      case attr::kFieldHeight:
        for (TextElement* f : fields_) f->view()->SetHeight(a.I32());
        break;
      default:
        break;
    }
  }
  GiveFontTo(*label_);
  if (background_colors[kNormalSet] != 0) {
    label_->view()->SetBackgroundColor(background_colors[kNormalSet]);
    for (TextElement* f : fields_) f->view()->SetBackgroundColor(background_colors[kNormalSet]);
  }
  label_->view()->SetWidth(v->width());
  layout_->SetLeftMargin(ScaledX(layout_params[2]));
  layout_->SetTopMargin(ScaledY(layout_params[3]));
  layout_->SetColumnSpacing(layout_params[4] != 0 ? ScaledX(layout_params[4]) : 6);
  layout_->SetRowSpacing(layout_params[5] != 0 ? ScaledY(layout_params[5]) : 4);
  layout_->Arrange(*panel_);
  if (v->auto_height()) {
    panel_->SetAutoHeight(true);
    DeferredCall<DateTimeEditor>::Attach(panel_, this, &DateTimeEditor::OnHeightChanged, kFollowHeightMask);
    OnHeightChanged();
  } else {
    inner_->SetHeight(v->height());
    panel_->SetHeight(v->height());
  }
}

void DateTimeEditor::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  View* v = view();
  if (v == nullptr || value_.empty()) return;
  std::optional<std::u16string> t = value_format::ValueToText(value_.span(), value_type(), DisplayBase::kSigned);
  if (t && !t->empty()) {
    // The label shows the new text before the old one goes.
    std::u16string previous;
    previous.swap(shown_);
    shown_ = std::move(*t);
    label_->SetText(shown_);
  }
  View* l = label_->view();
  if (l->auto_height()) v->SetHeight(shown_.empty() ? 0 : l->height() + 2 * v_padding);
  if (l->auto_width()) v->SetWidth(shown_.empty() ? 0 : l->width() + 2 * h_padding);
}

void DateTimeEditor::SetState(WidgetState s) {
  Widget::SetState(s);
  if (view() && s != WidgetState::kHidden) UpdateColors();
}

void DateTimeEditor::UpdateColors() {
  if (editing_ || view() == nullptr) return;
  int s = kNormalSet;
  if (state() == WidgetState::kDisabled && text_colors[kDisabledSet] != 0) {
    s = kDisabledSet;
  } else if (hovered() && text_colors[kHoverSet] != 0) {
    s = kHoverSet;
  } else if (focused() && text_colors[kFocusedSet] != 0) {
    s = kFocusedSet;
  }
  const Color c = text_colors[s];
  if (c == 0) return;
  if (label_->view()->foreground_color() != c) label_->view()->SetForegroundColor(c);
}

}  // namespace gui
