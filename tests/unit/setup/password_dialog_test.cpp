#include "setup/frontend/password_dialog.h"

#include <gtest/gtest.h>

#include "gui/widgets/view.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/setup/dialog_fixture.h"

namespace setup {
namespace {

class PasswordDialogTest : public testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    control = ItemRecord::Engine(kind::kControlCell, engine::ControlHandle{3, 1, 1});
  }
  PageItemNode* Field(uint32_t id) { return Find(dialogs->password.root(), id); }
  void TypeInto(uint32_t id, std::u16string_view text) {
    for (char16_t c : text) dialogs->password.Key(*Field(id)->record, c, gui::key::kLetter);
  }
  std::u16string Message() { return Shown(Find(dialogs->confirm.root(), 66)); }
  std::unique_ptr<ItemRecord> control;
};

TEST_F(PasswordDialogTest, WithoutAPasswordOnlyTheNewFieldsShowAndTheSameTextTwiceIsStored) {
  dialogs->password.Open(*control);
  EXPECT_EQ(CurrentPage(), dialogs->password.root());
  EXPECT_FALSE(Field(29)->view()->visible());
  EXPECT_TRUE(Field(32)->view()->visible());
  // Typed through the fields' own reports, as the keyboard does.
  Then([&] { PressKey(gui::key::kLetter, u's'); });
  Then([&] { PressKey(gui::key::kLetter, u'e'); });
  Then([&] { PressKey(gui::key::kLetter, u'c'); });
  Then([] {});
  Run(4);
  EXPECT_EQ(dialogs->password.typed(1), u"sec");
  TypeInto(37, u"sec");
  EXPECT_SCREENSHOT(Screen(), "dialog_password_new");
  dialogs->password.OnOk();
  EXPECT_EQ(actions.stored_password, u"SEC");  // this store keeps upper case
  EXPECT_EQ(CurrentPage(), advanced.root);
  EXPECT_EQ(rows_refreshed.back(), advanced.root);
  EXPECT_TRUE(dialogs->password.typed(1).empty());  // nothing typed is kept
}

TEST_F(PasswordDialogTest, WithAPasswordTheCurrentOneIsAlwaysAsked) {
  actions.stored_password = u"OLD";
  const struct {
    const char16_t *current, *fresh, *confirm;
    std::u16string message;  // empty: stored, and back to the page
  } cases[] = {
      {u"", u"new", u"new", u"Invalid Password"},
      {u"bad", u"new", u"new", u"Invalid Current Password. Retry?"},
      {u"old", u"ab", u"ab", u"Invalid Password"},  // shorter than the minimum
      {u"old", u"abcdefghijk", u"abcdefghijk", u"Invalid Password"},
      {u"old", u"new", u"neu", u"Invalid Password"},
      {u"old", u"", u"", u"Clear Old Password. Continue?"},
  };
  for (const auto& c : cases) {
    dialogs->password.Open(*control);
    EXPECT_TRUE(Field(29)->view()->visible());
    TypeInto(31, c.current);
    TypeInto(34, c.fresh);
    TypeInto(37, c.confirm);
    dialogs->password.OnOk();
    EXPECT_EQ(CurrentPage(), dialogs->confirm.root());
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(actions.stored_password, u"OLD");
  }

  // "Ok" on the clear question clears it; a wrong entry's "Ok" opens the dialog again, empty.
  dialogs->confirm.OnOk(ConfirmCode::kClearPassword);
  EXPECT_EQ(actions.stored_password, u"");
  EXPECT_EQ(CurrentPage(), advanced.root);

  actions.stored_password = u"OLD";
  dialogs->password.Open(*control);
  TypeInto(34, u"new");
  TypeInto(37, u"new");
  dialogs->password.OnOk();
  dialogs->confirm.OnOk(ConfirmCode::kPasswordRetry);
  EXPECT_EQ(CurrentPage(), dialogs->password.root());
  EXPECT_TRUE(dialogs->password.typed(1).empty());
  TypeInto(31, u"old");
  TypeInto(34, u"new");
  TypeInto(37, u"new");
  dialogs->password.OnOk();
  EXPECT_EQ(actions.stored_password, u"NEW");
}

TEST_F(PasswordDialogTest, APasswordTheStoreRefusesIsReportedAndCancelForgetsTheTyping) {
  actions.store_result = base::kAccessDenied;
  dialogs->password.Open(*control);
  TypeInto(34, u"new");
  TypeInto(37, u"new");
  dialogs->password.OnOk();
  EXPECT_EQ(Message(), u"The password could not be stored.");
  EXPECT_EQ(actions.stored_password, u"");

  dialogs->password.Open(*control);
  TypeInto(34, u"abc");
  dialogs->password.Key(*Field(34)->record, 0, gui::key::kBackspace);
  EXPECT_EQ(dialogs->password.typed(1), u"ab");
  TypeInto(34, u"\x01");  // not printable: ignored
  EXPECT_EQ(dialogs->password.typed(1), u"ab");
  dialogs->password.OnCancel();
  EXPECT_TRUE(dialogs->password.typed(1).empty());
  EXPECT_EQ(CurrentPage(), advanced.root);
}

}  // namespace
}  // namespace setup
