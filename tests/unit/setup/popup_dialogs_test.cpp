#include "setup/frontend/popup_dialogs.h"

#include <gtest/gtest.h>

#include "engine/popups/post_menu.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/view.h"
#include "gui/widgets/widget_env.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/setup/dialog_fixture.h"

namespace setup {
namespace {

using testing::DialogTest;

constexpr uint64_t kEngine = ~uint64_t{0};

uefi::EfiStatus EFIAPI EngineMessageBox(const char16_t*, const char16_t*, uint8_t, uint8_t*) { return 7; }

class PopupDialogsTest : public DialogTest {
 protected:
  // A click at the centre of a node's view, over the next three passes.
  void ClickOn(const PageItemNode* node) {
    gui::View* v = node->view();
    ASSERT_NE(v, nullptr);
    const int32_t x = v->abs_x() + v->width() / 2, y = v->abs_y() + v->height() / 2;
    gui::PointerState at;
    at.x = x;
    at.y = y;
    gui::PointerState down = at;
    down.left = true;
    pointer.states.push_back(at);
    pointer.states.push_back(down);
    pointer.states.push_back(at);
  }
};

TEST_F(PopupDialogsTest, MessageBoxesAnswerByTheirButtonsAndReuseTheirStrings) {
  PopupDialogs& popups = dialogs->popups;
  ConfirmDialog& confirm = dialogs->confirm;
  uint8_t answer = 0xEE;

  // Two buttons: the picture, then "Cancel" by the pointer.
  Then([&] { EXPECT_TRUE(gui::Host().Popup().modal_active); });
  Then([&] {
    EXPECT_SCREENSHOT(Painted(), "dialog_message_box");
    ClickOn(Find(confirm.root(), 68));
  });
  EXPECT_EQ(popups.GuiMessageBox(u"Fan failure", u"The CPU fan does not turn.", 0, &answer), 0u);
  EXPECT_EQ(answer, message_box::kAnswerCancel);
  EXPECT_FALSE(gui::Host().Popup().modal_active);
  EXPECT_EQ(CurrentPage(), advanced.root);  // back on the page below

  // One button: only "Ok", further left; Enter answers it.
  Then([&] {
    PageItemNode* root = confirm.root(ConfirmDialog::Buttons::kOne);
    EXPECT_EQ(Find(root, 68), nullptr);
    EXPECT_EQ(Find(root, 67)->view()->x(), 648);  // where "Cancel" stands in the two-button form
    EXPECT_EQ(Shown(Find(root, 65)), u"Notice");
    EXPECT_SCREENSHOT(Painted(), "dialog_message_box_one_button");
    PressKey(gui::key::kEnter);
  });
  EXPECT_EQ(
      popups.GuiMessageBox(u"Notice", u"Settings were changed by another driver.", message_box::kOneButton, &answer),
      0u);
  EXPECT_EQ(answer, message_box::kAnswerOk);

  // Yes and No; the next plain question has both buttons at their places again.
  Then([&] {
    EXPECT_EQ(Shown(Find(confirm.root(), 67)), u"Yes");
    EXPECT_EQ(Shown(Find(confirm.root(), 68)), u"No");
    PressKey(gui::key::kEnter);
  });
  EXPECT_EQ(popups.GuiMessageBox(u"Question", u"Go on?", message_box::kYesNo, nullptr), 0u);
  Then([&] {
    EXPECT_EQ(Shown(Find(confirm.root(), 67)), u"Ok");
    EXPECT_EQ(Find(confirm.root(), 67)->view()->x(), 516);
    EXPECT_EQ(Find(confirm.root(), 68)->view()->x(), 648);
    ClickOn(Find(confirm.root(), 67));
  });
  EXPECT_EQ(popups.GuiMessageBox(u"Question", u"Again?", 0, &answer), 0u);
  EXPECT_EQ(answer, message_box::kAnswerOk);

  // Four boxes, one title string and one message string.
  EXPECT_EQ(strings_made, 2u);
}

TEST_F(PopupDialogsTest, TheSelectionPopupListsWhatCanBeChosenAndAnswersTheCallersPosition) {
  strings[{kEngine, 300}] = u"USB stick (FAT32)";
  strings[{kEngine, 301}] = u"Hard disk (EFI partition)";
  strings[{kEngine, 302}] = u"Network share";
  engine::ListBoxItem entries[5] = {};
  entries[0].string_id = 300;
  entries[1].string_id = engine::kHotKeyOnlyString;  // a hot key, never listed
  entries[2].string_id = 302;
  entries[2].type = engine::ListItemType::kInactive;
  entries[3].string_id = 301;
  entries[4].string_id = 300;  // the same text as the first
  uint16_t answer = 0xEEEE;

  Then([&] {
    PageItemNode* list = Find(dialogs->popups.popup_root(), 21);
    ASSERT_NE(list, nullptr);
    auto* box = static_cast<gui::ListBox*>(list->widget);
    EXPECT_EQ(box->item_count(), 3);  // 300, 301, 300: the inactive one is not listed
    EXPECT_EQ(dialogs->popups.entry_ids(), (std::vector<uint16_t>{300, 301, 300}));
    EXPECT_EQ(Shown(Find(dialogs->popups.popup_root(), 20)), u"Boot from file");
    EXPECT_TRUE(box->item(box->current_index())->focused()) << "the current row is lit before any key";
    PressKey(gui::key::kDown);
  });
  Then([&] { PressKey(gui::key::kDown); });
  Then([] {});
  Then([&] {
    EXPECT_SCREENSHOT(Painted(), "dialog_popup_list");
    PressKey(gui::key::kEnter);
  });
  strings[{kEngine, 400}] = u"Boot from file";
  EXPECT_EQ(dialogs->popups.GuiPopupMenu(0, 400, 120, entries, 5, &answer), 0u);
  EXPECT_EQ(answer, 0u);  // the third row shows string 300, first found at position 0
  EXPECT_EQ(entries[1].type, engine::ListItemType::kHotKeyOnly);
  EXPECT_FALSE(gui::Host().Popup().modal_active);

  // "Ok" without choosing a row: no answer, although the last pop-up had one.
  Then([&] { ClickOn(Find(dialogs->popups.popup_root(), 22)); });
  EXPECT_EQ(dialogs->popups.GuiPopupMenu(0, 400, 120, entries, 5, &answer), base::kUnsupported.raw());
  EXPECT_EQ(CurrentPage(), advanced.root);

  // Run again and again, the pop-up keeps its two strings.
  const size_t made = strings_made;
  Then([&] { ClickOn(Find(dialogs->popups.popup_root(), 23)); });
  EXPECT_EQ(dialogs->popups.GuiPopupMenu(0, 400, 120, entries, 5, &answer), base::kUnsupported.raw());
  EXPECT_EQ(strings_made, made);
}

TEST_F(PopupDialogsTest, ASelectionPopupWithNothingToChooseSaysSoInstead) {
  engine::ListBoxItem entries[2] = {};
  entries[0].string_id = 300;
  entries[0].type = engine::ListItemType::kInactive;
  entries[1].string_id = 301;
  entries[1].type = engine::ListItemType::kHotKeyOnly;
  uint16_t answer = 0;
  gui::Host().Popup().confirmed = true;  // left from an earlier choice
  EXPECT_EQ(dialogs->popups.GuiPopupMenu(0, 400, 120, entries, 2, &answer), base::kUnsupported.raw());
  EXPECT_EQ(CurrentPage(), dialogs->confirm.root());
  EXPECT_EQ(Shown(Find(dialogs->confirm.root(), 66)), u"No Valid File Available in the Selected File System");

  EXPECT_EQ(dialogs->popups.GuiPopupMenu(0, 400, 120, nullptr, 2, &answer), base::kInvalidParameter.raw());
  EXPECT_EQ(dialogs->popups.GuiPopupMenu(0, 400, 120, entries, 2, nullptr), base::kInvalidParameter.raw());
}

TEST_F(PopupDialogsTest, TheProgressBoxCountsToNinetyNineThenShowsDotsAndKeepsItsStrings) {
  PopupDialogs& popups = dialogs->popups;
  uint8_t result = 0;
  ASSERT_EQ(popups.GuiProgressBox(1, u"Updating", u"Writing the firmware image.", 0, &result), 0u);
  EXPECT_FALSE(pointer_shown);
  EXPECT_EQ(CurrentPage(), popups.progress_root());
  EXPECT_FALSE(gui::Host().Popup().modal_active);
  EXPECT_FALSE(gui::Host().Popup().single_step);

  ASSERT_EQ(popups.GuiProgressBox(2, u"Updating", u"Writing the firmware image.", 42, &result), 0u);
  EXPECT_SCREENSHOT(Painted(), "dialog_progress");
  PageItemNode* text = Find(popups.progress_root(), 74);
  EXPECT_EQ(Shown(text), u"Progress: 42%");
  const size_t made = strings_made;

  const struct {
    uint64_t percentage;
    const char16_t* shown;
  } steps[] = {{99, u"Progress: 99%"},     {100, u"Progress: 99%"}, {101, u"Progress: 99%."}, {102, u"Progress: 99%.."},
               {103, u"Progress: 99%..."}, {104, u"Progress: 99%"}, {7, u"Progress: 7%"}};
  for (const auto& s : steps) {
    ASSERT_EQ(popups.GuiProgressBox(2, u"Updating", u"Writing the firmware image.", s.percentage, &result), 0u);
    EXPECT_EQ(Shown(text), s.shown) << s.percentage;
  }
  EXPECT_EQ(strings_made, made);  // updates rewrite one string

  EXPECT_EQ(popups.GuiProgressBox(2, u"Updating", u"", 50, nullptr), base::kUnsupported.raw());
  EXPECT_EQ(popups.GuiProgressBox(7, nullptr, nullptr, 0, nullptr), 0u);  // no such action: nothing happens
  EXPECT_EQ(popups.GuiProgressBox(3, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_TRUE(pointer_shown);
  EXPECT_EQ(CurrentPage(), advanced.root);
}

TEST_F(PopupDialogsTest, TheTextQuestionFillsTheBufferOnlyWhenConfirmed) {
  strings[{kEngine, 503}] = u"Profile name";
  strings[{kEngine, 504}] = u"Name the profile to store on the USB stick.";
  char16_t buffer[8] = u"old";

  Then([&] { PressKey(gui::key::kLetter, u'f'); });
  Then([&] { PressKey(gui::key::kLetter, u'a'); });
  Then([&] { PressKey(gui::key::kLetter, u'n'); });
  Then([&] { PressKey(gui::key::kLetter, u's'); });
  Then([] {});
  Then([&] {
    EXPECT_SCREENSHOT(Painted(), "dialog_text_input");
    ClickOn(Find(dialogs->popups.text_input_root(), 0x9008));  // Cancel
  });
  dialogs->popups.RunTextInputDialog(0, 0, 0, buffer, 3);
  EXPECT_EQ(std::u16string(buffer), u"old");
  EXPECT_EQ(CurrentPage(), advanced.root);

  Then([&] { PressKey(gui::key::kLetter, u'q'); });
  Then([&] { PressKey(gui::key::kLetter, u'u'); });
  Then([&] { PressKey(gui::key::kLetter, u'i'); });
  Then([&] { PressKey(gui::key::kLetter, u'e'); });  // one more than the question takes
  Then([&] { ClickOn(Find(dialogs->popups.text_input_root(), 0x9007)); });
  dialogs->popups.RunTextInputDialog(0, 0, 0, buffer, 3);
  EXPECT_EQ(std::u16string(buffer), u"qui");
  EXPECT_FALSE(gui::Host().Popup().modal_active);

  Then([&] { ClickOn(Find(dialogs->popups.text_input_root(), 0x9007)); });
  dialogs->popups.RunTextInputDialog(0, 0, 0, buffer, 3);
  EXPECT_EQ(std::u16string(buffer), u"");  // "Ok" on an empty field
}

TEST_F(PopupDialogsTest, ThePostServicesAreLentForTheVisitAndPutBack) {
  protocols::PostServicesProtocol services{};
  auto* engine_box = &EngineMessageBox;
  services.MessageBox = engine_box;
  {
    PostServicesLoan loan(services);
    EXPECT_NE(services.MessageBox, engine_box);
    EXPECT_EQ(services.ProgressOpen(0, 0, 10, 10, 5), 0u);
    EXPECT_EQ(services.ProgressStep(), 0u);
    uint8_t answer = 0xEE;
    Then([&] { PressKey(gui::key::kEnter); });
    EXPECT_EQ(services.MessageBox(u"From a driver", u"Hello", 0, &answer), 0u);
    EXPECT_EQ(answer, message_box::kAnswerOk);
    EXPECT_EQ(services.ProgressBox(3, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0u);
  }
  EXPECT_EQ(services.MessageBox, engine_box);
  EXPECT_EQ(services.ProgressOpen, nullptr);
  dialogs.reset();  // after the visit nothing answers for it
  PostServicesLoan late(services);
  EXPECT_EQ(services.MessageBox(u"t", u"m", 0, nullptr), base::kNotReady.raw());
}

}  // namespace
}  // namespace setup
