#include "setup/frontend/save_summary.h"

#include <gtest/gtest.h>

#include "gui/runtime/application.h"
#include "gui/widgets/list_box.h"
#include "resources/strings/string_ids.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/setup/dialog_fixture.h"

namespace setup {
namespace {

TEST(NumberToText, ShowsEveryWidthWithItsSignOrInHexadecimal) {
  const struct {
    uint64_t value;
    uint32_t width;
    NumberDisplay display;
    const char16_t* text;
  } cases[] = {
      {0xFF, 1, NumberDisplay::kSigned, u"-1"},
      {0x80, 1, NumberDisplay::kSigned, u"-128"},
      {0x7F, 1, NumberDisplay::kSigned, u"127"},
      {0xFFFE, 2, NumberDisplay::kSigned, u"-2"},
      {0x1FF, 1, NumberDisplay::kUnsigned, u"255"},  // only the question's own bytes
      {0x100000000, 8, NumberDisplay::kUnsigned, u"4294967296"},
      {0x8000000000000000, 8, NumberDisplay::kSigned, u"-9223372036854775808"},
      {0xFFFFFFFF00000000, 8, NumberDisplay::kHex, u"ffffffff00000000"},
      {0, 2, NumberDisplay::kHex, u"0"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.value, c.width, c.display), c.text) << c.value;
}

TEST(EventLog, IsCutIntoItsStrings) {
  auto bytes = [](std::u16string_view s) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(s.data()),
                                reinterpret_cast<const uint8_t*>(s.data() + s.size()));
  };
  using Lines = std::vector<std::u16string>;
  EXPECT_EQ(SplitEventLog({}), Lines{});
  std::vector<uint8_t> two = bytes(std::u16string_view(u"ab\0c\0", 5));
  EXPECT_EQ(SplitEventLog(two), (Lines{u"ab", u"c"}));
  std::vector<uint8_t> open = bytes(std::u16string_view(u"ab\0c", 4));
  EXPECT_EQ(SplitEventLog(open), (Lines{u"ab", u"c"}));  // the last one ends at the end of the data
  open.push_back(0x41);                                  // an odd byte is no character
  EXPECT_EQ(SplitEventLog(open), (Lines{u"ab", u"c"}));
  std::vector<uint8_t> empty_strings = bytes(std::u16string_view(u"\0\0", 2));
  EXPECT_EQ(SplitEventLog(empty_strings), (Lines{u"", u""}));
}

class SaveSummaryTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    strings[{~uint64_t{0}, 43}] = u"Save & reset";
    strings[{~uint64_t{0}, 45}] = u"Save configuration and reset?";
    strings[{~uint64_t{0}, strings::kNoChanges}] = u"You have not made any changes to the BIOS settings.";
    strings[{~uint64_t{0}, 505}] = u"Last modified";
    strings[{~uint64_t{0}, 506}] = u"Show the items that you last modified and saved.";
  }
  std::vector<std::u16string> Stored() {
    const fake::Variables::Variable* v = firmware.variables().Find(kEventLogName, kSetupOwnGuid);
    if (v == nullptr) return {};
    return SplitEventLog(v->data);
  }
  PageItemNode* OkButton() { return FindItemByStyleId(*dialogs->summary.root(), 0xA012); }
};

TEST_F(SaveSummaryTest, ListsEachChangeOnceAndOkSavesLogsAndResets) {
  actions.changes = {u"CPU Fan Mode [Auto]->[Full Speed]", u"Boot Timeout [5]->[-1]",
                     u"CPU Fan Mode [Auto]->[Full Speed]"};
  dialogs->summary.Show();
  EXPECT_EQ(CurrentPage(), dialogs->summary.root());
  EXPECT_EQ(dialogs->summary.lines().texts,
            (std::vector<std::u16string>{u"CPU Fan Mode [Auto]->[Full Speed]", u"Boot Timeout [5]->[-1]"}));
  auto* list = static_cast<gui::ListBox*>(FindItemByStyleId(*dialogs->summary.root(), 0xA011)->widget);
  EXPECT_EQ(list->item_count(), 2);
  EXPECT_SCREENSHOT(Screen(), "dialog_save_summary");

  EXPECT_TRUE(Quits([&] { ConfirmSaveAndExit(reinterpret_cast<uint64_t>(OkButton()->record), 0); }));
  EXPECT_EQ(actions.calls, (std::vector<std::string>{"save", "favourites"}));
  EXPECT_TRUE(actions.reset);
  const std::vector<std::u16string> stored = Stored();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].front(), u'[');  // the time stamp
  EXPECT_EQ(stored[1], u"CPU Fan Mode [Auto]->[Full Speed]");
  EXPECT_EQ(stored[2], u"Boot Timeout [5]->[-1]");
}

TEST_F(SaveSummaryTest, AFailedSaveStaysKeepsTheLogAndSaysSo) {
  actions.changes = {u"CPU Fan Mode [Auto]->[Full Speed]"};
  actions.save_result = base::kDeviceError;
  dialogs->summary.Show();
  EXPECT_FALSE(Quits([&] { ConfirmSaveAndExit(reinterpret_cast<uint64_t>(OkButton()->record), 0); }));
  EXPECT_FALSE(actions.reset);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(CurrentPage(), dialogs->confirm.root());
  EXPECT_EQ(Shown(Find(dialogs->confirm.root(), 66)), u"The settings could not be saved.");
  EXPECT_FALSE(dialogs->summary.change_log().empty());

  // The second try saves, and the log holds the blocks of both summaries.
  actions.save_result = base::kSuccess;
  dialogs->summary.Show();
  EXPECT_TRUE(Quits([&] { ConfirmSaveAndExit(reinterpret_cast<uint64_t>(OkButton()->record), 0); }));
  EXPECT_EQ(Stored().size(), 4u);
}

TEST_F(SaveSummaryTest, AnEmptySummarySaysSoAndLaterChangesAreStillLogged) {
  firmware.variables().Seed(kEventLogName, kSetupOwnGuid, 7, {'[', 0, ']', 0, 0, 0, 'x', 0, 0, 0});
  dialogs->summary.Show();
  EXPECT_EQ(dialogs->summary.lines().texts,
            (std::vector<std::u16string>{u"You have not made any changes to the BIOS settings."}));
  EXPECT_TRUE(dialogs->summary.change_log().empty());
  actions.changes = {u"Boot Timeout [5]->[3]"};
  dialogs->summary.Show();
  ConfirmSaveAndExit(reinterpret_cast<uint64_t>(OkButton()->record), 0);
  const std::vector<std::u16string> stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1], u"Boot Timeout [5]->[3]");
}

TEST_F(SaveSummaryTest, TheLastModifiedPageListsTheStoredLog) {
  dialogs->summary.ShowEventLog();
  EXPECT_EQ(dialogs->summary.log_lines().texts,
            (std::vector<std::u16string>{u"You have not made any changes to the BIOS settings."}));
  firmware.variables().Seed(kEventLogName, kSetupOwnGuid, 7,
                            {'[', 0, '1', 0, ']', 0, 0, 0, 'a', 0, 0, 0, '[', 0, '2', 0, ']', 0, 0, 0, 'b', 0, 0, 0});
  dialogs->summary.ShowEventLog();
  EXPECT_EQ(dialogs->summary.log_lines().texts, (std::vector<std::u16string>{u"[1]", u"a", u"[2]", u"b"}));
  EXPECT_EQ(CurrentPage(), dialogs->summary.log_root());
  EXPECT_EQ(FindItemByStyleId(*dialogs->summary.log_root(), 0xA012), nullptr);  // no "Ok"
  EXPECT_SCREENSHOT(Screen(), "dialog_last_modified");
  OnBackButton(0, 0);
  EXPECT_EQ(CurrentPage(), advanced.root);
}

TEST_F(SaveSummaryTest, AStoredLogLongerThanAnyTheSetupWritesIsNotRead) {
  std::vector<uint8_t> huge(kMostEventLogBytes + 2, 'a');
  firmware.variables().Seed(kEventLogName, kSetupOwnGuid, 7, huge);
  dialogs->summary.ShowEventLog();
  EXPECT_EQ(dialogs->summary.log_lines().texts,
            (std::vector<std::u16string>{u"You have not made any changes to the BIOS settings."}));
  huge.resize(kMostEventLogBytes);
  firmware.variables().Seed(kEventLogName, kSetupOwnGuid, 7, huge);
  dialogs->summary.ShowEventLog();
  EXPECT_EQ(dialogs->summary.log_lines().texts.size(), 1u);
  EXPECT_EQ(dialogs->summary.log_lines().texts[0].size(), kMostEventLogBytes / 2);
}

}  // namespace
}  // namespace setup
