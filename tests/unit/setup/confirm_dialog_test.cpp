#include "setup/frontend/confirm_dialog.h"

#include <gtest/gtest.h>

#include "gui/runtime/application.h"
#include "tests/unit/setup/dialog_fixture.h"

namespace setup {
namespace {

class ConfirmDialogTest : public testing::DialogTest {
 protected:
  void Ok() { dialogs->confirm.OnOk(Code()); }
  void Cancel() { dialogs->confirm.OnCancel(Code()); }
  ConfirmCode Code() { return static_cast<ConfirmCode>(Find(dialogs->confirm.root(), 67)->record->gui->value); }
};

TEST_F(ConfirmDialogTest, QuestionsDoWhatTheirOkSaysAndCancelGoesBack) {
  const struct {
    void (ConfirmDialog::*ask)();
    std::vector<std::string> calls;
    bool quits;
    bool resets;
  } cases[] = {
      {&ConfirmDialog::AskSaveAndExit, {"save", "favourites"}, true, false},
      {&ConfirmDialog::AskExitWithoutSaving, {"reload"}, true, false},
      {&ConfirmDialog::AskSaveChanges, {"save", "favourites", "language"}, false, false},
      {&ConfirmDialog::AskLoadPreviousValues, {"reload"}, false, false},
      {&ConfirmDialog::AskLoadDefaults, {"defaults"}, false, false},
      {&ConfirmDialog::AskSaveUserDefaults, {"store user defaults", "language"}, false, false},
      {&ConfirmDialog::AskRestoreUserDefaults, {"apply user defaults"}, false, true},
      {&ConfirmDialog::AskResetWithoutSaving, {}, true, true},
  };
  for (const auto& c : cases) {
    actions = {};
    (dialogs->confirm.*c.ask)();
    EXPECT_EQ(CurrentPage(), dialogs->confirm.root());
    Cancel();
    EXPECT_EQ(CurrentPage(), advanced.root);
    EXPECT_TRUE(actions.calls.empty());

    (dialogs->confirm.*c.ask)();
    EXPECT_EQ(Quits([&] { Ok(); }), c.quits);
    EXPECT_EQ(actions.calls, c.calls);
    EXPECT_EQ(actions.reset, c.resets);
    if (!c.quits) EXPECT_EQ(CurrentPage(), advanced.root);
  }
}

TEST_F(ConfirmDialogTest, AFailedSaveStaysWithTheEditsAndSaysSo) {
  actions.save_result = base::kDeviceError;
  dialogs->confirm.AskSaveAndExit();
  EXPECT_FALSE(Quits([&] { Ok(); }));
  EXPECT_EQ(actions.calls, std::vector<std::string>{"save"});  // nothing reloaded: the edits stay
  EXPECT_EQ(Shown(Find(dialogs->confirm.root(), 66)), u"The settings could not be saved.");
  Ok();  // the notice goes back
  EXPECT_EQ(CurrentPage(), advanced.root);

  // A submit check that refused has said why: back to the page.
  actions.save_result = base::kAborted;
  dialogs->confirm.AskSaveChanges();
  Ok();
  EXPECT_EQ(CurrentPage(), advanced.root);
  EXPECT_FALSE(actions.saved);
}

TEST_F(ConfirmDialogTest, LeavingWithoutSavingResetsOnlyAfterAnEarlierSave) {
  actions.reset = true;  // asked for by user defaults
  dialogs->confirm.AskExitWithoutSaving();
  Ok();
  EXPECT_FALSE(actions.reset);

  dialogs->confirm.AskSaveChanges();
  Ok();
  actions.reset = true;
  dialogs->confirm.AskExitWithoutSaving();
  Ok();
  EXPECT_TRUE(actions.reset);
  EXPECT_FALSE(actions.saved);
}

TEST_F(ConfirmDialogTest, EscapeAsksOnlyOnTheAdvancedPageAndTheExitTableMapsTheControls) {
  dialogs->confirm.OnEscapeKey();
  EXPECT_EQ(CurrentPage(), dialogs->confirm.root());
  EXPECT_EQ(Code(), ConfirmCode::kLeaveAdvanced);
  dialogs->confirm.OnEscapeKey();  // on the dialog: back
  EXPECT_EQ(CurrentPage(), advanced.root);
  dialogs->confirm.OnHelpKey();
  EXPECT_EQ(Code(), ConfirmCode::kNotice);
  Ok();

  EXPECT_TRUE(RunExitAction(*dialogs, 0x0105));  // the low byte: load defaults
  EXPECT_EQ(Code(), ConfirmCode::kLoadDefaults);
  EXPECT_TRUE(RunExitAction(*dialogs, 9));
  EXPECT_EQ(CurrentPage(), dialogs->summary.root());
  EXPECT_TRUE(RunExitAction(*dialogs, 0x27));  // the flash tool is not part of the build: nothing happens
  EXPECT_FALSE(RunExitAction(*dialogs, 8));
}

}  // namespace
}  // namespace setup
