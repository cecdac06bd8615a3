// The firmware clock in three lines of white text: the date and the weekday on the left, the time in large figures
// to their right, and a small edit icon at the top right. It reads the platform's time every 100 ms. The whole
// widget is a button: a click, Enter or a press on the icon reports code 9.
#pragma once

#include <cstdint>
#include <string>

#include "gui/runtime/timers.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"
#include "uefi/types.h"

namespace gui {

// 0 Sunday to 6 Saturday.
int DayOfWeek(const uefi::Time& t);

class ClockDisplay : public Widget, private TimerCallback {
 public:
  static constexpr const char16_t* kWeekdayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                       u"Thursday", u"Friday", u"Saturday"};
  static ClockDisplay* Create(View* parent) { return Make<ClockDisplay>(parent); }
  explicit ClockDisplay(View* parent);
  ~ClockDisplay() override;

  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  void OnClick(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void Activate() override { FireActivated(); }
  void ApplyAttributes(AttributeList list) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return date_ ? date_->view() : nullptr; }
  void UpdateColors() override;

  std::u16string_view date_text() const { return date_text_; }
  std::u16string_view time_text() const { return time_text_; }
  std::u16string_view weekday_text() const { return weekday_text_; }
  TextButton* edit_button() const { return view() ? edit_ : nullptr; }

 private:
  void OnTick() override;
  void Read();
  static void OnEditButton(uint64_t context, uint32_t code, void* detail);

  TextButton* edit_ = nullptr;
  TextElement* date_ = nullptr;
  TextElement* time_ = nullptr;
  TextElement* weekday_ = nullptr;
  std::u16string date_text_, time_text_, weekday_text_;
  uint32_t timer_ = TimerManager::kNoTimer;
  uefi::Time last_{};
  bool have_reading_ = false;
};

}  // namespace gui
