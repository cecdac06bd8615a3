#include "setup/frontend/date_time_dialog.h"

#include <gtest/gtest.h>

#include "gui/widgets/edit_box.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_events.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/setup/dialog_fixture.h"
#include "uefi/firmware.h"
#include "uefi/system_table.h"

namespace setup {
namespace {

using std::chrono::seconds;

// The boxes by local id, in the order month, day, year, hour, minute, second.
constexpr uint32_t kBoxIds[] = {0xA00A, 0xA00D, 0xA007, 0xA011, 0xA014, 0xA017};
constexpr uint32_t kSave = 0xA019;
constexpr uint32_t kCancel = 0xA01A;

class DateTimeDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    const std::pair<uint16_t, const char16_t*> texts[] = {
        {507, u"System Date & Time setting"},
        {508, u"Use the arrow keys to navigate through the items and fill in the date/time settings."},
        {509, u"Year"},
        {510, u"Month"},
        {511, u"Date"},
        {512, u"Hour"},
        {513, u"Minute"},
        {514, u"Second"},
        {515, u"/"},
        {516, u":"},
        {517, u"Save"},
        {518, u"Cancel"}};
    for (const auto& [id, text] : texts) strings[{~uint64_t{0}, id}] = text;
    RegisterDateTimeBehaviours(behaviours_);
    context_.behaviours = &behaviours_;
    // 2028-01-31 23:59:58, in a time zone of its own.
    firmware.clock().boot_epoch_seconds = 1832975998;
    uefi::Time zone{};
    ASSERT_EQ(firmware.GetTime(&zone, nullptr), 0u);
    zone.TimeZone = 60;
    zone.Daylight = 1;
    ASSERT_EQ(firmware.SetTime(&zone), 0u);
  }

  DateTimeDialog& dialog() { return dialogs->clock; }
  PageItemNode* Box(int i) { return Find(dialog().root(), kBoxIds[i]); }
  // What the six boxes show, "month/day/year hour:minute:second".
  std::u16string Boxes() {
    std::u16string out;
    const char16_t* after[] = {u"/", u"/", u" ", u":", u":", u""};
    for (int i = 0; i < 6; ++i) {
      auto* box = static_cast<gui::EditBox*>(Box(i)->widget);
      out += box->shown_text();
      out += after[i];
    }
    return out;
  }
  // A box's report as its widget sends it.
  void Report(int box, uint32_t code, uint64_t value = 0) {
    DispatchItemEvent(context_, *Box(box)->record, code, code == gui::cb::kActivated ? &value : nullptr);
  }
  // A button pressed: its row handler runs, as the item events run it.
  void Press(uint32_t local_id) {
    ItemRecord* r = Find(dialog().root(), local_id)->record;
    reinterpret_cast<ItemHandler>(r->gui->handler_or_data)(reinterpret_cast<uint64_t>(r), 0);  // NOLINT
  }
  uefi::Time Clock() {
    uefi::Time t{};
    EXPECT_EQ(firmware.GetTime(&t, nullptr), 0u);
    return t;
  }

  ItemBehaviours behaviours_;
  ItemContext context_;
};

TEST_F(DateTimeDialogTest, FollowsTheClockUntilTheFirstEdit) {
  dialog().Open();
  ASSERT_EQ(CurrentPage(), dialog().root());
  EXPECT_EQ(Boxes(), u"1/31/2028 23:59:58");
  firmware.clock().Advance(seconds(3));  // over midnight into February
  dialog().Tick();
  EXPECT_EQ(Boxes(), u"2/1/2028 0:0:1");

  Report(4, gui::cb::kBeforeEdit);  // a key in the minute box
  EXPECT_FALSE(dialog().following_clock());
  firmware.clock().Advance(seconds(5));
  dialog().Tick();
  EXPECT_EQ(Boxes(), u"2/1/2028 0:0:1");

  dialog().Open();  // a new opening reads the clock again
  EXPECT_EQ(Boxes(), u"2/1/2028 0:0:6");
}

TEST_F(DateTimeDialogTest, AChosenValueKeepsTheDateValid) {
  dialog().Open();
  const struct {
    int box;
    uint64_t value;
    const char16_t* shown;
  } steps[] = {
      {1, 31, u"1/31/2028 23:59:58"},   {0, 2, u"2/29/2028 23:59:58"},  // the day lowered to the leap February's end
      {2, 2027, u"2/28/2027 23:59:58"},                                 // and again in a common year
      {2, 2500, u"2/28/2097 23:59:58"},                                 // the year within the clock's range
      {2, 1990, u"2/28/1998 23:59:58"}, {1, 40, u"2/28/1998 23:59:58"},
      {3, 24, u"2/28/1998 0:59:58"},  // an hour past the day's end is midnight
      {5, 60, u"2/28/1998 0:59:0"},
  };
  for (const auto& s : steps) {
    Report(s.box, gui::cb::kActivated, s.value);
    EXPECT_EQ(Boxes(), s.shown) << s.box << " " << s.value;
  }
}

// A clock that can't be read leaves the boxes on a valid date, never month 0 and day 0 for Save to send.
TEST_F(DateTimeDialogTest, AClockThatCannotBeReadStillGivesAValidDate) {
  auto& get_time = uefi::Runtime().GetTime;
  const auto real = get_time;
  get_time = [](uefi::Time*, uefi::TimeCapabilities*) EFIAPI -> uefi::EfiStatus { return base::kDeviceError.raw(); };
  dialog().Open();
  get_time = real;
  EXPECT_GE(dialog().time().Month, 1);
  EXPECT_GE(dialog().time().Day, 1);
  EXPECT_EQ(Boxes(), u"1/1/2000 0:0:0");
}

TEST_F(DateTimeDialogTest, SaveSetsTheClockAndCancelLeavesItAlone) {
  dialog().Open();
  Report(1, gui::cb::kActivated, 14);
  Report(3, gui::cb::kActivated, 7);
  Press(kCancel);
  EXPECT_EQ(CurrentPage(), advanced.root);
  EXPECT_EQ(Clock().Day, 31);

  dialog().Open();
  Report(1, gui::cb::kActivated, 14);
  Report(3, gui::cb::kActivated, 7);
  Press(kSave);
  EXPECT_EQ(CurrentPage(), advanced.root);
  const uefi::Time t = Clock();
  EXPECT_EQ(t.Day, 14);
  EXPECT_EQ(t.Hour, 7);
  EXPECT_EQ(t.Minute, 59);
  EXPECT_EQ(t.TimeZone, 60);  // as the clock gave them
  EXPECT_EQ(t.Daylight, 1);
}

TEST_F(DateTimeDialogTest, LooksAsDesigned) {
  dialog().Open();
  Run(60);  // the panel slides in
  EXPECT_SCREENSHOT(Painted(), "date_time_dialog");
}

}  // namespace
}  // namespace setup
