/*
 * Implements four small widgets: a two-state switch, a separator line, a level bar and a busy
 * indicator that steps through pictures. The first three size their parts from the inner view,
 * which is the outer one less its padding. A click or key on the switch only reports the opposite
 * value; SetValue is where the state changes, followed by placing and recolouring. UpdateColors
 * picks the switch's picture and text colour from its state, hover and focus. The busy indicator
 * moves on one picture whenever its animation ends, and Paint looks that picture up.
 */
#include "gui/widgets/small_widgets.h"

#include <cstring>

#include "gui/graphics/canvas.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/widget_env.h"
#include "protocols/image_resource.h"

namespace gui {

// ---- Toggle switch ----

namespace {
// Picture slots: normal on, focused on, normal off, focused off, disabled on and off, hover on and off, hover
// with focus on and off. The image ids run in a different order from the data and package ids.
constexpr uint32_t kIdOfSlot[10] = {549, 557, 550, 558, 551, 552, 555, 556, 553, 554};
// The slot of each data id (501-510) and, in the same order, of each package id (539-548).
constexpr int kSlotOfData[10] = {0, 2, 4, 5, 6, 7, 1, 3, 8, 9};

// The drawn switch: a track with round ends filling its view, and the knob inside it at the end of the state.
class SwitchTrack : public Element {
 public:
  static View* Create(View* parent, const ToggleSwitch& owner) {
    Ref<SwitchTrack> element = Ref<SwitchTrack>::Adopt(new SwitchTrack(owner));
    View* v = View::Create(parent);
    v->SetOwner(element.get());
    v->SetDrawsItself(true);
    // The view is returned because it now holds the element, whose local reference ends here.
    return v;
  }
  void Paint(Canvas& canvas) override {
    View* v = view();
    // A switch shown with pictures keeps this element but paints nothing with it.
    if (v == nullptr || !owner_.drawn()) return;
    const auto w = static_cast<float>(v->width());
    const auto h = static_cast<float>(v->height());
    if (w <= 0 || h <= 0) return;
    gui::Paint p;
    // A switch that cannot be changed keeps its state readable, only fainter.
    p.alpha = owner_.state() == WidgetState::kDisabled ? 96 : 255;
    p.color = owner_.on() ? owner_.track_on_color : owner_.track_off_color;
    canvas.DrawRoundRect({0, 0, w, h}, h / 2, h / 2, p);
    const float inset = h > 8 ? 3.0f : 1.0f;
    const float d = h - 2 * inset;
    // On a track of 43 by 24 the inset is 3 and the knob 18 across, so it sits at 22 when on and
    // at 3 when off.
    const float x = owner_.on() ? w - inset - d : inset;
    // A colour of 0 means none was set, and the knob is white.
    p.color = owner_.knob_color != 0 ? owner_.knob_color : 0xFFFFFFFF;
    canvas.DrawOval({x, inset, x + d, inset + d}, p);
  }

 private:
  explicit SwitchTrack(const ToggleSwitch& owner) : owner_(owner) {}
  // Paint reads the state through this reference at each call, so the switch has to outlive its
  // track.
  const ToggleSwitch& owner_;
};
}  // namespace

ToggleSwitch::ToggleSwitch(View* parent) : Widget(parent) {
  halves_ = View::Create(inner_);
  auto text = [this] {
    TextElement* t = TextElement::Create(halves_);
    t->font_size = static_cast<int32_t>(14.0f * Host().ScaleY());
    t->multi_line = false;
    View* v = t->view();
    v->SetForegroundColor(0xfff2b700);
    v->SetAutoSizeOn(true);
    v->SetAutoHeight(true);
    return t;
  };
  on_text_ = text();
  off_text_ = text();
  track_ = SwitchTrack::Create(halves_, *this);
  track_->SetVisible(false);
  // Pictures given by id without a package of their own are looked up in this one.
  for (Picture& p : pictures_) p.package = protocols::kCursorImagePackage;
}

void ToggleSwitch::MakeTexts() {
  // Only empty strings get a default, and a default once filled in stays. So text_mode has to be
  // settled before the first call, as ApplyAttributes does by reading the whole list first.
  if (on_string_.empty()) on_string_ = text_mode == 1 ? u"On" : u"PWM";
  if (off_string_.empty()) off_string_ = text_mode == 1 ? u"Off" : u"DC";
  on_text_->SetText(on_string_);
  off_text_->SetText(off_string_);
}

void ToggleSwitch::Place() {
  if (view() == nullptr) return;
  halves_->SetX(0);
  halves_->SetY(0);
  const int32_t w = halves_->width(), h = halves_->height();
  track_->SetVisible(drawn());
  if (drawn()) {
    // The track at the left, as high as three fifths of the switch and about twice as wide; the word of the
    // state after it.
    const int32_t th = h * 3 / 5;
    // A switch 40 high gets a track of 43 by 24 at y = 8, and its word starts at 43 + 12 = 55.
    const int32_t tw = th * 9 / 5;
    track_->SetBounds(0, (h - th) / 2, tw, th);
    track_->Invalidate();
    for (TextElement* t : {on_text_, off_text_}) {
      View* tv = t->view();
      // Exactly one word shows, the one that matches the state; with text_mode 0 both are hidden.
      tv->SetVisible(text_mode != 0 && (t == on_text_) == on_);
      tv->SetX(tw + th / 2);
      tv->SetY(h / 2 - tv->height() / 2);
    }
    return;
  }
  if (text_mode == 0) return;
  // Without a track each word is centred on its own half: at width 200, words 30 wide start at 35
  // and 135.
  on_text_->view()->SetX(w / 4 - on_text_->view()->width() / 2);
  off_text_->view()->SetX(3 * w / 4 - off_text_->view()->width() / 2);
  on_text_->view()->SetY(h / 2 - on_text_->view()->height() / 2);
  off_text_->view()->SetY(h / 2 - off_text_->view()->height() / 2);
}

void ToggleSwitch::OnXChanged() { Place(); }
void ToggleSwitch::OnYChanged() { Place(); }

void ToggleSwitch::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  halves_->SetWidth(inner_->width());
  Place();
}

void ToggleSwitch::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  halves_->SetHeight(inner_->height());
  Place();
}

void ToggleSwitch::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  for (const WidgetAttribute& a : list) {
    if (a.id == attr::kToggleTextMode) text_mode = a.U8();
    if (a.id == attr::kToggleTrackOnColor) track_on_color = a.U32();
    if (a.id == attr::kToggleTrackOffColor) track_off_color = a.U32();
    if (a.id == attr::kToggleKnobColor) knob_color = a.U32();
    if (a.id >= attr::kTogglePictureData && a.id < attr::kTogglePictureData + 10) {
      // The table turns the attribute's offset into a slot: offset 1 is slot 2, normal off, and
      // offset 6 is slot 1, focused on.
      pictures_[kSlotOfData[a.id - attr::kTogglePictureData]].data = a.Guid();
    }
    if (a.id >= attr::kTogglePicturePackage && a.id < attr::kTogglePicturePackage + 10) {
      pictures_[kSlotOfData[a.id - attr::kTogglePicturePackage]].package = a.Guid();
    }
    for (int s = 0; s < 10; ++s) {
      // These ids do not run in slot order, so the slot is searched for: 557 belongs to slot 1.
      if (a.id == kIdOfSlot[s]) pictures_[s].id = a.U16();
    }
  }
  image_flags[2] = pictures_[6].given() && pictures_[7].given();  // hover pictures
  // Disabled pictures count only as a pair, like the hover ones; without the flag UpdateColors
  // leaves the picture as it is.
  image_flags[1] = pictures_[4].given() && pictures_[5].given();
  // Without words there is nothing more to set up here; the picture is chosen by later calls such
  // as SetValue, which ends in UpdateColors.
  if (text_mode == 0) {
    on_text_->view()->SetVisible(false);
    off_text_->view()->SetVisible(false);
    return;
  }
  MakeTexts();
  UpdateColors();
  // Called directly because the new words have to be placed even though the size of the view has
  // not changed.
  OnWidthChanged();
  OnHeightChanged();
}

void ToggleSwitch::SetValue(base::Buffer value) {
  Widget::SetValue(std::move(value));
  // Only the first byte counts, and anything but zero is on. An empty value keeps the state as it
  // was.
  if (!value_.empty()) on_ = value_[0] != 0;
  if (view() && (text_mode != 0 || drawn())) {
    if (text_mode != 0) MakeTexts();
    Place();
  }
  UpdateColors();
}

void ToggleSwitch::SetState(WidgetState s) {
  Widget::SetState(s);
  if (view() == nullptr) return;
  halves_->SetVisible(s != WidgetState::kHidden);
  // The track is fainter while disabled, so a change of state needs a repaint even if the value
  // stays the same.
  track_->Invalidate();
  if (s != WidgetState::kHidden) UpdateColors();
}

void ToggleSwitch::Activate() {
  // The switch reports the other value; the page sets it.
  if (callback() == nullptr || view() == nullptr || !view()->focusable()) return;
  uint32_t other = on_ ? 0 : 1;
  Fire(cb::kActivated, &other);
}

void ToggleSwitch::OnClick(const PointerEvent& e) {
  View* v = view();
  if (state() != WidgetState::kNormal || v == nullptr) return;
  // A drawn switch reacts over its whole area, while one made of two halves asks for a click on
  // the half of the other state.
  if (drawn()) {
    Activate();
    return;
  }
  const int32_t x = e.hit ? e.x + v->OffsetXOf(*e.hit) : e.x;
  // On is the left half and off the right. At width 100, a switch that is on reacts at 70 but not
  // at 30, and the exact middle does nothing in either state.
  if ((on_ && x > v->width() / 2) || (!on_ && x < v->width() / 2)) Activate();
}

bool ToggleSwitch::OnKey(KeyActionCode action) {
  if (action == key::kEnter || (action == key::kSpace && drawn())) {
    // A disabled switch takes no Enter, as it takes no click.
    if (state() == WidgetState::kNormal) Activate();
    // The key counts as handled even when the switch is disabled, so it does not go on to the base
    // widget.
    return true;
  }
  return Widget::OnKey(action);
}

void ToggleSwitch::OnPointerEnter(const PointerEvent& e) {
  // The callback runs page code that may let go of the switch, so it is held until the method
  // returns.
  Ref<ToggleSwitch> keep(this);
  if (!HoverAndRecolour(e)) return;
  uint32_t zero = 0;
  if (reports_activation()) Fire(cb::kPointerIn, &zero);
}

void ToggleSwitch::OnPointerLeave(const PointerEvent& e) {
  Ref<ToggleSwitch> keep(this);
  if (!UnhoverAndRecolour(e)) return;
  uint32_t one = 1;
  if (reports_activation()) Fire(cb::kPointerOut, &one);
}

void ToggleSwitch::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void ToggleSwitch::OnFocusOut() {
  Widget::OnFocusOut();
  UpdateColors();
}

bool ToggleSwitch::HasPair(int on_slot, int off_slot) const {
  const Picture& on = pictures_[on_slot];
  const Picture& off = pictures_[off_slot];
  // The pair must be complete in one form: data for one state and only an id for the other do not
  // count.
  return (on.data && off.data) || (on.id != 0 && off.id != 0);
}

// Shows the picture of the current state from a pair of slots, data before id. With need_both_data
// set, data is used only when both slots have it, so the two states do not mix forms; otherwise
// the id is tried. With neither usable it returns false and leaves the background alone.
bool ToggleSwitch::ShowSlot(int on_slot, int off_slot, bool need_both_data) {
  const Picture& p = pictures_[on_ ? on_slot : off_slot];
  const bool both = pictures_[on_slot].data && pictures_[off_slot].data;
  if ((!need_both_data || both) && p.data) {
    halves_->SetBackgroundImageOn(true);
    return ShowFile(halves_, p.data);
  }
  if (p.id == 0) return false;
  halves_->SetBackgroundImageOn(true);
  return ShowImage(halves_, ImageRef{p.id, p.package});
}

bool ToggleSwitch::ShowNormal() {
  // A switch that is on but has no data picture for it borrows the one for off, and this comes
  // before any id in slot 0.
  if (on_ && !pictures_[0].data && pictures_[2].data) {
    halves_->SetBackgroundImageOn(true);
    return ShowFile(halves_, pictures_[2].data);
  }
  return ShowSlot(0, 2, false);
}

// The cases are tried in order of weight: disabled or selected, hover with focus, hover, focus,
// then plain. Picture and text colour are chosen separately, so a state without pictures can still
// change the colour.
void ToggleSwitch::UpdateColors() {
  if (view() == nullptr) return;
  // A state away from the pointer without a picture of its own shows the normal picture, or none: a hover
  // picture goes away when the pointer leaves.
  auto plain = [this] {
    if (!ShowNormal()) halves_->SetBackgroundImageOn(false);
  };
  int colour = kNormalSet;
  if (state() == WidgetState::kDisabled || selected) {
    if (image_flags[1]) ShowSlot(4, 5, true);
    colour = kDisabledSet;
  } else if (hovered() && focused() && HasPair(8, 9)) {
    ShowSlot(8, 9, true);
    colour = kHoverFocusedSet;
  } else if (hovered()) {
    // No hover pictures: the picture stays as it was and only the text takes the hover colour.
    if (image_flags[2]) ShowSlot(6, 7, true);
    // Reached with focus when the pair for hover with focus is incomplete: the picture is the
    // plain hover one, but the text still takes the combined colour.
    colour = focused() ? kHoverFocusedSet : kHoverSet;
  } else if (focused()) {
    // An incomplete focus pair falls back to the normal picture, so no hover picture is left
    // behind.
    if (!ShowSlot(1, 3, true)) plain();
    colour = kFocusedSet;
  } else {
    plain();
  }
  const Color c = text_colors[colour];
  for (TextElement* t : {on_text_, off_text_}) {
    // A colour of 0 means none was given for this state, and the words keep the one they have.
    if (c != 0 && c != t->view()->foreground_color()) t->view()->SetForegroundColor(c);
  }
}

// ---- Separator ----

SeparatorLineElement* SeparatorLineElement::Create(View* parent) {
  Ref<SeparatorLineElement> element = Ref<SeparatorLineElement>::Adopt(new SeparatorLineElement());
  View* v = View::Create(parent);
  v->SetOwner(element.get());
  v->SetDrawsItself(true);
  if (parent) parent->ChildAdded();
  return element.get();  // the view holds the element now
}

void SeparatorLineElement::Paint(Canvas& canvas) {
  View* v = view();
  // Only a solid horizontal line is painted; other styles and orientations leave the view empty.
  if (v == nullptr || style != Style::kSolid || orientation != Orientation::kHorizontal) return;
  gui::Paint p;
  p.anti_alias = false;
  p.style = PaintStyle::kStroke;
  p.color = v->foreground_color();
  const int32_t h = v->height();
  if (h >= 0) p.stroke_width = static_cast<float>(h);
  // A stroke spreads to both sides of its line, so the line runs through the middle: at height 2
  // it lies at y = 1 and fills 0 to 2.
  const auto mid = static_cast<float>(h / 2);
  canvas.DrawLine(0, mid, static_cast<float>(v->width()), mid, p);
}

SeparatorLine::SeparatorLine(View* parent) : Widget(parent) {
  line_ = SeparatorLineElement::Create(inner_)->view();
  line_->SetHeight(2);
}

void SeparatorLine::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() == nullptr) return;
  // White unless the list gives the line a colour of its own.
  Color c = 0xffffffff;
  for (const WidgetAttribute& a : list) {
    // A colour of 0 counts as not given, and the last other value in the list wins.
    if (a.id == attr::kTextColor && a.U32() != 0) c = a.U32();
  }
  line_->SetForegroundColor(c);
  line_->Invalidate();
}

void SeparatorLine::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  line_->SetWidth(inner_->width());
}

void SeparatorLine::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  // The line stays two pixels thick whatever the height of the widget.
  line_->SetHeight(2);
}

void SeparatorLine::OnXChanged() {
  if (view()) line_->SetX(0);
}

void SeparatorLine::OnYChanged() {
  if (view()) line_->SetY(inner_->height() / 2);
}

// ---- Level bar ----

LevelBar::LevelBar(View* parent) : Widget(parent) {
  bar_ = View::Create(inner_);
  // The bar starts one pixel in, so the white background set below shows as a frame around it.
  bar_->SetBounds(1, 1, 2, 0);
  view()->SetBackgroundColor(0xffffffff);
}

void LevelBar::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  if (view() && background_colors[kNormalSet] != 0) bar_->SetBackgroundColor(background_colors[kNormalSet]);
  for (const WidgetAttribute& a : list) {
    // Only stored here; SetLevel applies it when a level arrives.
    if (a.id == attr::kLevelColor) bar_color = a.U32();
  }
}

void LevelBar::SetState(WidgetState s) {
  Widget::SetState(s);
  if (view() && s == WidgetState::kDisabled && background_colors[kDisabledSet] != 0) {
    bar_->SetBackgroundColor(background_colors[kDisabledSet]);
  }
}

void LevelBar::SetLevel(base::Buffer value, uint32_t maximum) {
  Widget::SetValue(std::move(value));
  View* v = view();
  // A value too short to hold a level leaves the bar as it was.
  if (value_.size() < 4 || v == nullptr) return;
  bar_->SetVisible(true);
  // Avoids a division by zero and reads the level as a percentage.
  if (maximum == 0) maximum = 100;
  uint32_t level;
  // Copied because the buffer's bytes need not be aligned for a 32-bit read.
  std::memcpy(&level, value_.data(), 4);
  const uint32_t percent = static_cast<uint32_t>(static_cast<uint64_t>(level) * 100 / maximum);
  const uint32_t inner = v->width() > 2 ? static_cast<uint32_t>(v->width() - 2) : 0;
  // The bar moves in whole percents: level 1 of 3 in a view 202 wide is 33 percent of 200, so 66
  // pixels. Both products are formed in 64 bits to keep large levels from overflowing.
  bar_->SetWidth(static_cast<int32_t>(static_cast<uint64_t>(inner) * percent / 100));
  bar_->SetBackgroundColor(bar_color);
}

void LevelBar::OnWidthChanged() {
  if (view() == nullptr) return;
  inner_->SetWidth(view()->width() - 2 * h_padding);
  bar_->SetWidth(inner_->width() - 1);
}

void LevelBar::OnHeightChanged() {
  if (view() == nullptr) return;
  inner_->SetHeight(view()->height() - 2 * v_padding);
  // One pixel stays free above and below: an inner height of 20 gives a bar of 18, from 1 to 19.
  bar_->SetHeight(inner_->height() - 2);
}

// ---- Busy indicator ----

BusyIndicator::BusyIndicator(View* parent) : Widget(parent), frames_(this, 0, 50, EaseLinear) {
  frames_.ping_pong = true;
}

// The duration is the time one picture stays. Only styles 0 and 1 choose between the short and the
// long sequence; 2 to 5 keep the one in use, and an unknown style changes nothing.
void BusyIndicator::SetStyle(uint8_t style) {
  switch (style) {
    case 0:
    case 1:
      frames_.duration = 33;
      long_sequence_ = style == 1;
      break;
    case 2:
    case 3:
      frames_.duration = 33;
      break;
    case 4:
      frames_.duration = 500;
      break;
    case 5:
      frames_.duration = 62;
      break;
    default:
      break;
  }
}

void BusyIndicator::SetRunning(bool on) {
  if (on) {
    // The index is not reset, so the indicator goes on from the picture at which it stopped.
    frames_.Start();
  } else {
    frames_.Stop();
  }
  if (view()) view()->Invalidate();
}

void BusyIndicator::AnimationEnded(uint32_t) {
  // One run of the animation stands for one picture; the index wraps after 10 pictures in the long
  // sequence and after 6 in the short one.
  index_ = (index_ + 1) % (long_sequence_ ? 10 : 6);
  if (view()) view()->Invalidate();
}

uint16_t BusyIndicator::PictureId() const {
  if (still_picture != 0) return still_picture;
  // A change of sequence brings the index into range at the next step; until then it is read in range.
  const uint32_t i = index_ % (long_sequence_ ? 10 : 6);
  // The ids count down from the base: index 0 is the base itself and index 5 is the base less 5.
  return static_cast<uint16_t>((long_sequence_ ? kLongBase : kShortBase) - i);
}

void BusyIndicator::Paint(Canvas& canvas) {
  Widget::Paint(canvas);
  View* v = view();
  if (v == nullptr || Env().images == nullptr) return;
  Ref<Picture> p = Env().images->GetById(image_refs[0].package, PictureId());
  // If the cache has no such picture, only what the base widget painted is seen.
  if (!p) return;
  canvas.Save();
  // The whole picture is stretched to the view, whatever its own proportions.
  canvas.DrawBitmapRect(p->bitmap(), nullptr, {0, 0, static_cast<float>(v->width()), static_cast<float>(v->height())});
  canvas.Restore();
}

}  // namespace gui
