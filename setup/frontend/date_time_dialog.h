// The date and time dialog, opened by the clock in the header of either main page: six number boxes (month, day,
// year; hour, minute, second) over the dimmed page, with "Save" and "Cancel". Until the user starts typing, the
// boxes follow the real-time clock once a second; the first edit freezes them. "Save" writes the edited date and
// time to the clock at once: the clock is no setting and does not wait for the settings to be saved.
#pragma once

#include <cstdint>

#include "setup/frontend/page_rows.h"
#include "uefi/types.h"

namespace setup {

class DialogSession;
class ItemBehaviours;

namespace kind {
inline constexpr uint32_t kClockYear = 0x10020;
inline constexpr uint32_t kClockMonth = 0x10021;
inline constexpr uint32_t kClockDay = 0x10022;
inline constexpr uint32_t kClockHour = 0x10023;
inline constexpr uint32_t kClockMinute = 0x10024;
inline constexpr uint32_t kClockSecond = 0x10025;
}  // namespace kind

class DateTimeDialog {
 public:
  explicit DateTimeDialog(DialogSession& session) : session_(session) {}
  ~DateTimeDialog();
  DateTimeDialog(const DateTimeDialog&) = delete;
  DateTimeDialog& operator=(const DateTimeDialog&) = delete;

  PageItemNode* root() const { return page_.root; }
  // The time the boxes show, with the time zone, daylight and nanosecond fields as the clock gave them.
  const uefi::Time& time() const { return time_; }
  bool following_clock() const { return following_clock_; }

  // Reads the clock and shows the dialog over the page shown now.
  void Open();
  // The page timer's tick while the dialog is shown: the boxes follow the clock until the first edit.
  void Tick();
  // A box is about to change its text: the boxes keep their values from now on.
  void OnEditStarted() { following_clock_ = false; }
  // The value chosen in the box of this kind, kept valid as a date (a day past the new month's end is lowered);
  // every box then shows the record.
  void OnValueChosen(uint32_t box_kind, uint64_t value);
  // "Save": the record to the clock, and back to the page the dialog was opened over.
  void Save();

 private:
  void Build();
  void ShowBoxes();

  DialogSession& session_;
  PageTree page_;
  // A valid date until the clock is read, so that a clock that can't be read never gives Save an impossible one.
  uefi::Time time_{2000, 1, 1, 0, 0, 0, 0, 0, uefi::kUnspecifiedTimeZone, 0, 0};
  bool following_clock_ = false;
};

// The boxes' reports: a chosen value into the record, the first key freezing the clock.
void RegisterDateTimeBehaviours(ItemBehaviours& behaviours);

// The clock's handler on both main pages.
uint64_t OnClockClicked(uint64_t record, uint64_t detail);

}  // namespace setup
