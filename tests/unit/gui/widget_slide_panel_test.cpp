/*
 * Checks a panel that opens when the pointer reaches the top right corner of its home and closes
 * when the pointer leaves to the left. Each test starts with the panel closed, three tool buttons
 * in it and the pointer still to be moved. Opening and closing take effect at once in open(),
 * while the view needs several hundred milliseconds to slide, so positions are checked only after
 * a wait.
 */
#include <gtest/gtest.h>

#include "gui/runtime/focus.h"
#include "gui/widgets/slide_panel.h"
#include "gui/widgets/text_button.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Panel : public WidgetTest {
 protected:
  // The base set-up must come first, as main() is used right after it. The home spans x 600 to 900
  // and y 100 to 160.
  void SetUp() override {
    WidgetTest::SetUp();
    panel = SlidePanel::Create(main());
    AttributeBuilder b;
    b.U32(attr::kX, 600).U32(attr::kY, 100).U32(attr::kWidth, 300).U32(attr::kHeight, 60);
    b.U32(attr::kBackgroundColor, 0xff262c35).U32(attr::kLayoutFirst, 1).U32(attr::kLayoutFirst + 6, 10);
    b.U32(attr::kLayoutFirst + 7, 10);
    attrs = b;
    panel->ApplyAttributes(attrs.list());
    for (int i = 0; i < 3; ++i) {
      TextButton* t = TextButton::Create(panel->items());
      t->view()->SetBounds(0, 12, 84, 36);
      t->background_colors = {0xff2d3440, 0xff3a4250, 0, 0xff343b48, 0xff3a4250};
      t->text_colors = {0xffe8e8e8, 0xfff2b700, 0, 0xffffffff, 0xfff2b700};
      t->label()->view()->SetX(10);
      t->label()->view()->SetVAlign(Align::kCentre);
      t->SetLabelText(u"Tool " + std::u16string(1, u'1' + i));
      t->UpdateColors();
      tools.push_back(t);
    }
    Run(2);
  }
  SlidePanel* panel = nullptr;
  std::vector<TextButton*> tools;
  AttributeBuilder attrs;
};

// The corner reaches 20 pixels in from the right edge and 20 down, both included: 880 and 120 open
// the panel, 879 or 121 do not.
TEST_F(Panel, TheCornerOpensItAndLeavingLeftClosesIt) {
  Move(600 + 300 - 21, 105);  // 21 pixels from the right edge: not yet
  EXPECT_FALSE(panel->open());
  Move(600 + 300 - 20, 100 + 21);  // 21 below the top: not yet either
  EXPECT_FALSE(panel->open());
  Move(600 + 300 - 20, 100 + 20);
  ASSERT_TRUE(panel->open());
  RunFor(300);
  EXPECT_GT(panel->view()->x(), 600);
  Move(500, 110);  // leaving during the slide does not close it
  RunFor(500);
  EXPECT_EQ(panel->view()->x(), 600);
  EXPECT_TRUE(panel->items()->visible());
  EXPECT_SCREENSHOT(ScreenPart(590, 90, 320, 80), "slide_panel_open");
  session->focus().SetFocus(tools[0]->view());
  Key(key::kDown);
  EXPECT_EQ(session->focus().focused(), tools[1]->view());
  // The pointer has to enter again first, because its earlier leaving fell into the slide and was
  // ignored.
  Move(700, 120);
  Move(500, 120);  // to the left of the home
  EXPECT_FALSE(panel->open());
  RunFor(800);
  EXPECT_FALSE(panel->view()->visible());
  EXPECT_EQ(panel->view()->x(), 600);  // hidden on its home, not one width to the right
}

}  // namespace
}  // namespace gui
