#include <gtest/gtest.h>

#include <algorithm>

#include "gui/runtime/focus.h"
#include "gui/widgets/text_button.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Buttons : public WidgetTest {
 protected:
  Buttons() { with_pictures = true; }
  TextButton* Button(int32_t x, int32_t y, std::u16string_view text) {
    TextButton* b = TextButton::Create(main());
    b->view()->SetBounds(x, y, 160, 40);
    b->background_colors = {0xff2d3440, 0xff3a4250, 0xff22272e, 0xff343b48, 0xff404a5a};
    b->text_colors = {0xffe8e8e8, 0xfff2b700, 0xff5a6270, 0xffffffff, 0xfff2b700};
    b->plain_text_color = 0xffb0b8c4;
    b->label()->view()->SetX(12);
    b->label()->view()->SetVAlign(Align::kCentre);
    b->SetLabelText(text);
    b->UpdateColors();
    b->RegisterFocus();
    Bind(b);
    return b;
  }
  std::vector<uint32_t> Codes() {
    std::vector<uint32_t> c;
    for (const auto& r : reports()) c.push_back(r.code);
    reports().clear();
    return c;
  }
  // The colour in the lower right quarter of the button's text holder, where a picture shows its own colour.
  uint32_t HolderColour(TextButton* b) {
    Run(1);
    const View* h = b->holder();
    return Screen().at(h->abs_x() + h->width() * 3 / 4, h->abs_y() + h->height() * 3 / 4);
  }
};

TEST_F(Buttons, ActivationFollowsTheStateAndTheButtonsSettings) {
  TextButton* b = Button(100, 100, u"Save");
  TextButton* other = Button(100, 160, u"Other");
  session->focus().SetFocus(b->view());
  Codes();
  b->SetState(WidgetState::kDisabled);
  Key(key::kEnter);  // a disabled button takes no Enter, as it takes no click
  Click(150, 120);
  EXPECT_EQ(Codes(), std::vector<uint32_t>{});
  b->SetState(WidgetState::kNormal);
  b->report_pointer = true;
  Key(key::kEnter);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{cb::kPointerOut, cb::kActivated}));
  b->report_pointer = false;
  b->SetFocusable(false);
  Key(key::kEnter);  // an unfocusable view reports activation only when told to
  EXPECT_EQ(Codes(), std::vector<uint32_t>{});
  b->activate_unfocusable = true;
  b->OnKey(key::kEnter);
  EXPECT_EQ(Codes(), std::vector<uint32_t>{cb::kActivated});
  // Activate on focus: the focus presses the button, with no code 26, and a click does nothing.
  b->SetFocusable(true);
  b->activate_unfocusable = false;
  b->activate_on_focus = true;
  session->focus().SetFocus(other->view());
  Codes();
  Click(150, 120);
  std::vector<uint32_t> codes = Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), cb::kActivated), 1);  // from the focus the click gave
  EXPECT_EQ(std::count(codes.begin(), codes.end(), cb::kFocusGained), 0);
  Click(150, 120);
  codes = Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), cb::kActivated), 0);
}

TEST_F(Buttons, AHoverPictureGoesWhenThePointerLeavesEvenAFocusedButton) {
  TextButton* b = Button(100, 100, u"Tool");
  AttributeBuilder a;
  a.U16(attr::kImageId4, 11);  // a hover picture and no focused one
  b->ApplyAttributes(a.list());
  b->UpdateColors();
  const uint32_t hover = testing::TestPictures::ColorOf(11);
  Move(150, 120);
  EXPECT_EQ(HolderColour(b), hover);
  session->focus().SetFocus(b->view());  // hover with focus has no picture of its own
  EXPECT_NE(HolderColour(b), hover);
  Move(600, 600);
  EXPECT_TRUE(b->focused());
  EXPECT_NE(HolderColour(b), hover);
  // A button with a normal picture goes back to it.
  a.U16(attr::kImageId1, 12);
  b->ApplyAttributes(a.list());
  Move(150, 120);
  Move(600, 600);
  EXPECT_EQ(HolderColour(b), testing::TestPictures::ColorOf(12));
}

TEST_F(Buttons, ACallersTextReplacesTheOldOneInEveryIconMode) {
  TextButton* b = Button(100, 100, u"A first text long enough for the heap");
  b->icon_mode = TextButton::IconMode::kLeft;  // beside an icon, in a holder of fixed size
  b->SetLabelText(u"Second, and also long enough for the heap");
  EXPECT_EQ(b->label()->text(), u"Second, and also long enough for the heap");
}

TEST_F(Buttons, TheLooks) {
  TextButton* normal = Button(20, 20, u"Normal");
  TextButton* focused = Button(200, 20, u"Focused");
  TextButton* hovered = Button(380, 20, u"Hover");
  TextButton* disabled = Button(560, 20, u"Disabled");
  TextButton* marked = Button(740, 20, u"Highlighted");
  (void)normal;
  session->focus().SetFocus(focused->view());
  Move(532, 24);  // the pointer at the end of the hovered button, clear of its text
  disabled->SetState(WidgetState::kDisabled);
  // The remembered item of a pane that does not hold the focus.
  View* pane = View::Create(main());
  pane->SetTracksFocus(true);
  pane->SetFocusDelegate(marked->view());
  pane->UpdateFocusHighlight();
  Run(2);
  EXPECT_TRUE(hovered->hovered());
  EXPECT_SCREENSHOT(ScreenPart(10, 10, 900, 60), "text_button_looks");
}

}  // namespace
}  // namespace gui
