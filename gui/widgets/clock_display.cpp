/*
 * Reads the firmware clock on a callback timer and shows it as three text elements, with an edit
 * button beside them. Each tick goes through Read, which formats the last good reading into
 * strings owned by the widget and hands them to the elements. Clicks, Enter and the button all end
 * in FireActivated. Because the timer and the button hold plain pointers to the widget, the
 * destructor has to stop the timer.
 */
#include "gui/widgets/clock_display.h"

#include "gui/widgets/widget_env.h"
#include "uefi/firmware.h"

namespace gui {

int DayOfWeek(const uefi::Time& t) {
  int y = t.Year, m = t.Month;
  // Zeller's congruence counts January and February as months 13 and 14 of the year before, so
  // that the leap day falls at the end of the year.
  if (m < 3) {
    m += 12;
    --y;
  }
  const int k = y % 100, j = y / 100;
  // Day 1 of month 1 in 2000 is taken as month 13 of 1999: k is 99, j is 19, and 1 + 36 + 99 + 24
  // + 4 + 95 = 259, which leaves 0, Saturday. The return line turns that into 6, counted from
  // Sunday.
  const int h = (t.Day + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 Saturday
  return ((h + 6) % 7 + 7) % 7;
}

ClockDisplay::ClockDisplay(View* parent) : Widget(parent) {
  const float sx = Host().ScaleX(), sy = Host().ScaleY();
  auto line = [&](float size) {
    TextElement* t = TextElement::Create(inner_);
    t->font_size = static_cast<int32_t>(sy * size);
    t->v_align = 1;
    t->multi_line = false;
    t->view()->SetForegroundColor(0xffffffff);
    return t;
  };
  date_ = line(12);
  time_ = line(32);
  weekday_ = line(12);
  view()->SetFocusable(true);
  edit_ = TextButton::Create(inner_);
  edit_->view()->SetBounds(static_cast<int32_t>(sx * 152), 0, static_cast<int32_t>(sx * 18),
                           static_cast<int32_t>(sy * 18));
  edit_->SetCallbackContext(reinterpret_cast<uint64_t>(this));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  edit_->SetCallback(&ClockDisplay::OnEditButton);
  // One tick is the shortest period, 100 ms. Without a timer manager timer_ stays kNoTimer, and
  // the clock is read only when attributes are applied.
  if (Env().timers) timer_ = Env().timers->AddCallbackTimer(this, 1);
}

ClockDisplay::~ClockDisplay() {
  if (timer_ != TimerManager::kNoTimer && Env().timers) Env().timers->StopCallbackTimer(timer_);
}

void ClockDisplay::OnEditButton(uint64_t context, uint32_t code, void*) {
  auto* c = reinterpret_cast<ClockDisplay*>(context);  // NOLINT(performance-no-int-to-ptr)
  // The pointer moving over the icon is not a press; the button's other codes count as one.
  if (code == cb::kPointerIn || code == cb::kPointerOut || c->view() == nullptr) return;
  c->FireActivated();
}

void ClockDisplay::Read() {
  uefi::Time t{};
  // A failed reading keeps the last good one.
  if (uefi::ToStatus(uefi::Runtime().GetTime(&t, nullptr)).ok()) {
    last_ = t;
    have_reading_ = true;
  }
  // Until a first reading succeeds the lines stay empty instead of showing a zeroed date.
  if (!have_reading_) return;
  // The formatters take raw bytes, so the time structure is passed as a record in its own memory
  // layout.
  const base::Bytes record(reinterpret_cast<const uint8_t*>(&last_), sizeof last_);  // NOLINT
  std::u16string date = value_format::ValueToText(record, ValueType::kDate, DisplayBase::kSigned).value_or(u"");
  std::u16string time = value_format::FormatTime(record, false);
  std::u16string day = kWeekdayNames[DayOfWeek(last_)];
  // Each element points at its string: the old one goes only once the new one is shown.
  date_text_.swap(date);
  date_->SetText(date_text_);
  time_text_.swap(time);
  time_->SetText(time_text_);
  weekday_text_.swap(day);
  weekday_->SetText(weekday_text_);
}

void ClockDisplay::OnTick() {
  if (view() == nullptr) return;
  Read();
}

void ClockDisplay::ApplyAttributes(AttributeList list) {
  Widget::ApplyAttributes(list);
  View* v = view();
  if (v == nullptr) return;
  for (const WidgetAttribute& a : list) {
    const int ref = (a.id == attr::kPackage6 || a.id == attr::kImageId6)           ? 5
                    : (a.id == attr::kPackage6 + 1 || a.id == attr::kImageId6 + 1) ? 6
                                                                                   : -1;
    if (ref >= 0 && image_refs[ref].id != 0) {
      edit_->view()->SetBackgroundImageOn(true);
      ShowImage(edit_->view(), image_refs[ref]);
    }
  }
  // The elements get the address of the value inside this widget's font_id, so it must stay in
  // place while they draw with it.
  if (font_id) date_->font_id = time_->font_id = weekday_->font_id = &*font_id;
  // Fills the lines now instead of leaving them blank until the next tick.
  Read();
  const float sx = Host().ScaleX(), sy = Host().ScaleY();
  const int32_t H = v->height();
  // Each line: its size in design pixels, its x, and its y as a function of its own height, scaled vertically.
  auto place = [&](TextElement* t, float w, float h, int32_t x, auto y_of) {
    View* tv = t->view();
    tv->SetWidth(static_cast<int32_t>(sx * w));
    // The height is set before y, because y_of works from the height read back from the view.
    tv->SetHeight(static_cast<int32_t>(sy * h));
    tv->SetX(x);
    tv->SetY(static_cast<int32_t>(static_cast<float>(y_of(tv->height())) * sy));
  };
  // At scale 1 with H = 60, the date of height 15 gets y = 15 - 7 + 4 = 12, the time of height 36
  // gets 30 - 18 - 2 = 10, and the weekday gets 15 + 30 - 7 = 38.
  place(date_, 70.0f, 15.0f, 0, [H](int32_t h) { return H / 4 - h / 2 + 4; });
  place(time_, 82.0f, 36.0f, static_cast<int32_t>(sx * 70), [H](int32_t h) { return H / 2 - h / 2 - 2; });
  place(weekday_, 70.0f, 15.0f, 0, [H](int32_t h) { return H / 4 + H / 2 - h / 2; });
}

void ClockDisplay::SetState(WidgetState s) {
  Widget::SetState(s);
  if (edit_ && view()) edit_->SetState(s);
}

void ClockDisplay::OnPointerEnter(const PointerEvent& e) {
  // Held because the hover handling may release the widget; view() is tested again before the
  // event goes on to the parent.
  Ref<ClockDisplay> keep(this);
  if (!HoverAndRecolour(e)) return;
  if (view() && view()->parent()) view()->parent()->OnPointerEnter(e);
}

void ClockDisplay::OnPointerLeave(const PointerEvent& e) {
  Ref<ClockDisplay> keep(this);
  if (!UnhoverAndRecolour(e)) return;
  if (view() && view()->parent()) view()->parent()->OnPointerLeave(e);
}

void ClockDisplay::OnClick(const PointerEvent&) {
  if (state() == WidgetState::kNormal) Activate();
}

bool ClockDisplay::OnKey(KeyActionCode action) {
  if (action == key::kEnter) {
    if (state() == WidgetState::kNormal) Activate();
    // Enter is consumed even when the widget is not in the normal state, so the base class does
    // not see it then.
    return true;
  }
  return Widget::OnKey(action);
}

void ClockDisplay::OnFocusIn() {
  Widget::OnFocusIn();
  UpdateColors();
}

void ClockDisplay::OnFocusOut() {
  Widget::OnFocusOut();
  UpdateColors();
}

void ClockDisplay::UpdateColors() {
  if (view() == nullptr) return;
  // Hover wins over focus, and focus over normal. A colour of 0 means none is set and leaves the
  // lines as they are.
  const Color c = hovered() ? text_colors[kHoverSet] : focused() ? text_colors[kFocusedSet] : text_colors[kNormalSet];
  for (TextElement* t : {date_, time_, weekday_}) {
    if (c != 0 && c != t->view()->foreground_color()) t->view()->SetForegroundColor(c);
  }
  view()->Invalidate();
}

}  // namespace gui
