/*
 * Drives the date and time editors from a raw firmware time record, through keys and clicks, to
 * the record they report. The fixture creates an editor, gives it focus and hooks in Capture,
 * which copies an activated record into Reported and logs the codes for reports(). Enter opens an
 * editor and a second Enter sets the value, while Escape or the cancel button drops the changes. A
 * derived fixture repeats the setup with pictures switched on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gui/runtime/focus.h"
#include "gui/widgets/date_time_editor.h"
#include "gui/widgets/text_button.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

// Returns an owned copy of the record's bytes, as the editors take a plain buffer. Members not
// passed in stay zero.
base::Buffer TimeRecord(uint16_t year, uint8_t month, uint8_t day, uint8_t h = 0, uint8_t m = 0, uint8_t s = 0) {
  uefi::Time t{};
  t.Year = year, t.Month = month, t.Day = day, t.Hour = h, t.Minute = m, t.Second = s;
  return base::Buffer::CopyOf({reinterpret_cast<uint8_t*>(&t), sizeof t}).ReleaseValue();
}

// Global because the static Capture has no fixture to write to. It is not cleared between tests,
// so read it only after an Enter in the same test has set a value.
uefi::Time Reported;

class Editors : public WidgetTest {
 protected:
  static void Capture(uint64_t, uint32_t code, void* detail) {
    if (code == cb::kActivated && detail) std::memcpy(&Reported, detail, sizeof Reported);
    // The code is still logged, but on activation with a null detail, since the record itself is
    // kept in Reported.
    Recorder(0, code, code == cb::kActivated ? nullptr : detail);
  }
  template <typename E>
  E* Editor(base::Buffer value, ValueType type) {
    E* e = Make<E>(main());
    AttributeBuilder b;
    b.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 222).U32(attr::kHeight, 30);
    b.U32(attr::kTextColor, 0xffe8e8e8)
        .U32(attr::kFocusedTextColor, 0xfff2b700)
        .U32(attr::kBackgroundColor, 0xff2d3440);
    b.U8(attr::kAutoHeight, 1);
    attrs = b;
    e->ApplyAttributes(attrs.list());
    e->SetValueType(type);
    e->SetValue(std::move(value));
    e->SetCallbackContext(kContext);
    e->SetCallback(&Capture);
    e->SetFocusable(true);
    e->RegisterFocus();
    session->focus().SetFocus(e->view());
    return e;
  }
  // Picks the details of the tick reports in order of arrival, which shows whether the page was
  // told to pause and resume its refresh.
  std::vector<uint32_t> Ticks() {
    std::vector<uint32_t> t;
    for (const auto& r : reports()) {
      if (r.code == cb::kTick) t.push_back(r.detail);
    }
    return t;
  }
  AttributeBuilder attrs;
};

// 2000 divides by 400 and is a leap year; 2100 divides only by 100 and is not.
TEST(LastDay, KnowsLeapYears) {
  EXPECT_EQ(DateTimeEditor::LastDay(2, 2000), 29);
  EXPECT_EQ(DateTimeEditor::LastDay(2, 2100), 28);
  EXPECT_EQ(DateTimeEditor::LastDay(2, 2024), 29);
  EXPECT_EQ(DateTimeEditor::LastDay(4, 2023), 30);
  EXPECT_EQ(DateTimeEditor::LastDay(12, 2023), 31);
}

TEST_F(Editors, DaysWrapWithinTheirMonthAndYearsWithinTheRange) {
  DateEditor* e = Editor<DateEditor>(TimeRecord(2100, 1, 31), ValueType::kDate);
  EXPECT_EQ(e->shown_text(), u"01/31/2100");
  Key(key::kEnter);
  ASSERT_TRUE(e->editing());
  EXPECT_EQ(Ticks(), std::vector<uint32_t>{cb::kPauseRefresh});
  // Field 0 is the day, although the text shows the month first. January has 31 days, so one step
  // up from 31 wraps to 1.
  Key(key::kUp);
  EXPECT_EQ(e->field(0), 1);
  EXPECT_EQ(e->field(1), 1);  // the month does not change
  Key(key::kRight);
  Key(key::kRight);
  // Two steps right lead from day past month to year. 2100 is the top of the range, so up wraps to
  // 1990.
  Key(key::kUp);
  EXPECT_EQ(e->field(2), 1990);
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 242, 130), "date_editor_open");
  Key(key::kEscape);
  EXPECT_FALSE(e->editing());
  EXPECT_EQ(e->shown_text(), u"01/31/2100");
  EXPECT_EQ(Ticks(), (std::vector<uint32_t>{cb::kPauseRefresh, cb::kResumeRefresh}));
}

TEST_F(Editors, SetNeverReportsADayTheMonthLacks) {
  DateEditor* e = Editor<DateEditor>(TimeRecord(2024, 3, 31), ValueType::kDate);
  Key(key::kEnter);
  Key(key::kRight);
  Key(key::kUp);  // April, with day 31 still shown
  EXPECT_EQ(e->field(1), 4);
  // Setting the value is what brings the day into the month: 31 stays in the field while editing,
  // and April's last day, 30, is reported.
  Key(key::kEnter);
  EXPECT_FALSE(e->editing());
  EXPECT_EQ(Reported.Month, 4);
  EXPECT_EQ(Reported.Day, 30);
  EXPECT_EQ(Reported.Year, 2024);
}

TEST_F(Editors, TheArrowButtonsAndCancelWorkWithThePointer) {
  DateEditor* e = Editor<DateEditor>(TimeRecord(2024, 2, 28), ValueType::kDate);
  Key(key::kEnter);
  Run(2);
  View* up = e->up_button(0)->view();
  Click(up->abs_x() + 10, up->abs_y() + 5);
  // 29 is reached only because 2024 is a leap year; in a 28-day February the day would wrap to 1.
  EXPECT_EQ(e->field(0), 29);
  View* cancel = e->cancel_button()->view();
  Click(cancel->abs_x() + 10, cancel->abs_y() + 10);
  EXPECT_FALSE(e->editing());
  EXPECT_EQ(e->shown_text(), u"02/28/2024");
}

TEST_F(Editors, TimeFieldsWrapWithoutCarrying) {
  TimeEditor* e = Editor<TimeEditor>(TimeRecord(2024, 1, 1, 23, 59, 59), ValueType::kTime);
  EXPECT_EQ(e->shown_text(), u"23:59:59");
  Key(key::kEnter);
  // The hour is raised first on purpose: a carry from the minute would then turn its 0 into 1, and
  // one from the second would do the same to the minute.
  Key(key::kUp);
  Key(key::kRight);
  Key(key::kUp);
  Key(key::kRight);
  Key(key::kUp);
  EXPECT_EQ(e->field(0), 0);
  EXPECT_EQ(e->field(1), 0);
  EXPECT_EQ(e->field(2), 0);
  Key(key::kEnter);
  EXPECT_EQ(Reported.Hour, 0);
  EXPECT_EQ(Reported.Day, 1);  // the other bytes are left as they were
}

class EditorPictures : public Editors {
 protected:
  // Set in the constructor because GoogleTest runs SetUp after it, so the flag is already in place
  // when the fixture is set up.
  EditorPictures() { with_pictures = true; }
  // The colour in the lower right quarter of a button's text holder, where a picture shows its own colour.
  uint32_t HolderColour(TextButton* b) {
    // One pass of the loop lets the latest state reach the screen before the pixel is read.
    Run(1);
    const View* h = b->holder();
    return Screen().at(h->abs_x() + h->width() * 3 / 4, h->abs_y() + h->height() * 3 / 4);
  }
};

TEST_F(EditorPictures, TheArrowsAndButtonsShowThePicturesTheirAttributesName) {
  TimeEditor* e = Editor<TimeEditor>(TimeRecord(2024, 1, 1, 9, 30, 0), ValueType::kTime);
  AttributeBuilder b;
  // Up arrows: normal and hover pictures by id; down arrows: normal; "Set" and "Cancel": normal.
  b.U16(582, 13).U16(584, 14).U16(586, 15).U16(590, 16).U16(594, 17);
  e->ApplyAttributes(b.list());
  Key(key::kEnter);
  ASSERT_TRUE(e->editing());
  using testing::TestPictures;
  EXPECT_EQ(HolderColour(e->up_button(2)), TestPictures::ColorOf(13));
  EXPECT_EQ(HolderColour(e->set_button()), TestPictures::ColorOf(16));
  EXPECT_EQ(HolderColour(e->cancel_button()), TestPictures::ColorOf(17));
  // Picture 15, on the down arrows, is checked by this screenshot alone.
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 242, 130), "time_editor_pictures");
  View* up = e->up_button(0)->view();
  Move(up->abs_x() + 10, up->abs_y() + 5);
  EXPECT_EQ(HolderColour(e->up_button(0)), TestPictures::ColorOf(14));
}

TEST_F(Editors, AShortTimeShowsHoursAndMinutesAndStillEditsTheSeconds) {
  TimeEditor* e = Editor<TimeEditor>(TimeRecord(2024, 1, 1, 9, 30, 15), ValueType::kTimeNoSeconds);
  EXPECT_EQ(e->shown_text(), u"09:30");
  Key(key::kEnter);
  Key(key::kLeft);  // from the hour round to the second
  // The second is edited though the text 09:30 leaves it out: 15 becomes 16, and the minute stays
  // at 30.
  Key(key::kUp);
  Key(key::kEnter);
  EXPECT_EQ(Reported.Second, 16);
  EXPECT_EQ(Reported.Minute, 30);
}

TEST_F(Editors, AnEditorWithoutAValueOpensOnZeros) {
  DateEditor* e = Editor<DateEditor>(base::Buffer{}, ValueType::kDate);
  // The key goes straight to the widget, so the result does not hang on focus. An empty buffer
  // must not keep the editor from opening.
  e->OnKey(key::kEnter);
  EXPECT_TRUE(e->editing());
}

TEST_F(Editors, ADisabledEditorIgnoresEnter) {
  DateEditor* e = Editor<DateEditor>(TimeRecord(2024, 1, 1), ValueType::kDate);
  e->SetState(WidgetState::kDisabled);
  // Calling the widget directly shows that it refuses the key itself, rather than merely not
  // receiving it.
  e->OnKey(key::kEnter);
  EXPECT_FALSE(e->editing());
}

}  // namespace
}  // namespace gui
