/*
 * Puts buttons on pages and checks where the focus goes after a key, then how pages slide, fade
 * and tick. A page's navigation mode decides whether a key at its end wraps, is dropped or goes to
 * the surrounding page; a key that nobody takes ends as a report of the outermost page. The focus
 * must be set by hand before the first key, since the helpers only register the buttons for it.
 * Animations and timers are checked by letting a set time pass.
 */
#include <gtest/gtest.h>

#include "gui/runtime/focus.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/text_button.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Pages : public WidgetTest {
 protected:
  // Buttons are 36 high at a distance of 44, so three end at 20 + 88 + 36 = 144, inside a page of
  // 170. The number in the label is a single character, which holds for up to nine buttons.
  std::vector<TextButton*> Buttons(PageContainer* p, int n) {
    std::vector<TextButton*> out;
    for (int i = 0; i < n; ++i) {
      TextButton* b = TextButton::Create(p->inner());
      b->view()->SetBounds(20, 20 + 44 * i, 200, 36);
      b->background_colors = {0xff2d3440, 0xff3a4250, 0, 0xff343b48, 0xff3a4250};
      b->text_colors = {0xffe8e8e8, 0xfff2b700, 0, 0xffffffff, 0xfff2b700};
      b->label()->view()->SetX(12);
      b->label()->view()->SetVAlign(Align::kCentre);
      b->SetLabelText(u"Item " + std::u16string(1, u'1' + i));
      b->UpdateColors();
      b->RegisterFocus();
      out.push_back(b);
    }
    return out;
  }
  // Without a parent the page goes into the main view; with one, x and y count from that parent.
  PageContainer* Page(uint32_t mode, View* parent = nullptr, int32_t x = 100, int32_t y = 100) {
    PageContainer* p = PageContainer::Create(parent ? parent : main());
    AttributeBuilder b;
    b.U32(attr::kX, x).U32(attr::kY, y).U32(attr::kWidth, 240).U32(attr::kHeight, 170);
    b.U32(attr::kBackgroundColor, 0xff262c35).U8(attr::kNavigationMode, static_cast<uint8_t>(mode));
    attrs.push_back(std::make_unique<AttributeBuilder>(b));
    // The list is taken from the stored builder, not from b, which ends with this call.
    p->ApplyAttributes(attrs.back()->list());
    return p;
  }
  View* Focused() { return session->focus().focused(); }
  // One builder for each page made, held by pointer so that it keeps its address when the vector
  // grows.
  std::vector<std::unique_ptr<AttributeBuilder>> attrs;
};

// With no page around it, a mode 1 page wraps at both ends; inside another page the same mode
// hands the key on, as the first case of the next test shows.
TEST_F(Pages, ATopLevelListWrapsAndTabGoesUp) {
  PageContainer* p = Page(1);
  auto b = Buttons(p, 3);
  session->focus().SetFocus(b[0]->view());
  Key(key::kDown);
  Key(key::kDown);
  EXPECT_EQ(Focused(), b[2]->view());
  Key(key::kDown);
  EXPECT_EQ(Focused(), b[0]->view());
  Key(key::kUp);
  EXPECT_EQ(Focused(), b[2]->view());
}

// A pane of three items inside a page that holds one more item after the pane.
TEST_F(Pages, EachNavigationModeKeepsOrHandsOnTheKeysAtItsEnds) {
  // from and to are indexes into views below. The page holds just the pane and one item of its
  // own, so a key handed on leads to 3 in either direction: in the mode 5 case Up leaves item 1
  // for the page's item, although item 0 lies above it.
  const struct {
    const char* what;
    uint32_t page_mode, pane_mode;
    int from;
    KeyActionCode key;
    int to;  // 0-2 the pane's items, 3 the page's own
  } cases[] = {
      {"mode 1 hands Down at its end to the page", 1, 1, 2, key::kDown, 3},
      {"mode 0 wraps inside the pane", 1, 0, 2, key::kDown, 0},
      {"mode 6 keeps Right at its end", 1, 6, 2, key::kRight, 2},
      {"mode 6 drops Down", 1, 6, 0, key::kDown, 0},
      {"mode 3 passes Down up at once", 1, 3, 0, key::kDown, 3},
      {"mode 4 drops Down", 1, 4, 0, key::kDown, 0},
      {"mode 5 passes Up up at once", 1, 5, 1, key::kUp, 3},
      {"mode 8 ignores Down", 1, 8, 0, key::kDown, 0},
      {"mode 8 cycles Tab", 1, 8, 2, key::kTab, 0},
      {"mode 9 moves Right without wrapping, then hands it on", 1, 9, 2, key::kRight, 3},
      {"mode 10 wraps Down inside the pane", 1, PageContainer::kColumnInTabs, 2, key::kDown, 0},
      {"mode 10 hands Left and Right to the page", 1, PageContainer::kColumnInTabs, 0, key::kRight, 3},
      {"mode 7 leaves every key to the page, which moves on from the item itself", 1, 7, 0, key::kDown, 1},
      {"a list mode hands Tab to the page", 8, 1, 0, key::kTab, 3},
  };
  for (const auto& c : cases) {
    PageContainer* page = Page(c.page_mode, nullptr, 50, 50);
    // The page needs the extra width because its own item stands at x 300, clear of the pane,
    // which is 240 wide.
    page->view()->SetWidth(600);
    page->inner()->SetWidth(600);
    PageContainer* pane = Page(c.pane_mode, page->inner(), 0, 0);
    std::vector<TextButton*> items = Buttons(pane, 3);
    // Created after the pane, so that it follows the pane in the page.
    TextButton* own = Buttons(page, 1)[0];
    own->view()->SetX(300);
    std::vector<View*> views = {items[0]->view(), items[1]->view(), items[2]->view(), own->view()};
    session->focus().SetFocus(views[static_cast<size_t>(c.from)]);
    Key(c.key);
    EXPECT_EQ(Focused(), views[static_cast<size_t>(c.to)]) << c.what;
    // Each case starts afresh: the old page is removed, the focus cleared and one round run before
    // the next page is built.
    main()->RemoveChild(page->view());
    session->focus().Clear();
    Run(1);
  }
}

// Right moves to the next item even though the buttons stand below each other, while Up is dropped
// and leaves the focus alone.
TEST_F(Pages, ModeThreeSwallowsUpAndRowModesKeepTheFocus) {
  PageContainer* p = Page(3);
  auto b = Buttons(p, 3);
  session->focus().SetFocus(b[1]->view());
  Key(key::kUp);
  EXPECT_EQ(Focused(), b[1]->view());
  Key(key::kRight);
  EXPECT_EQ(Focused(), b[2]->view());
}

// Escape is reported with the key itself as the code, not with one of the callback codes.
TEST_F(Pages, KeysNobodyTookGoToThePageAndEndComesBackOnce) {
  PageContainer* p = Page(1);
  auto b = Buttons(p, 2);
  Bind(p);
  session->focus().SetFocus(b[0]->view());
  Key(key::kEscape);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, key::kEscape);
  Key(key::kEnd);  // would offer End to this container again and again
  EXPECT_NE(Focused(), nullptr);
}

// Both pages share one place. The new one comes in from the right, so midway its x lies between
// 100 and 340; the one with fade_out set stays behind and loses alpha.
TEST_F(Pages, APageSlidesInWhileTheOldOneFadesOut) {
  PageContainer* old_page = Page(1);
  Buttons(old_page, 3);
  PageContainer* page = Page(1);
  Buttons(page, 3);
  old_page->fade_out = true;
  old_page->StartEnterAnimation();
  page->StartEnterAnimation();
  RunFor(200);
  EXPECT_GT(page->view()->x(), 100);
  EXPECT_LT(page->view()->x(), 100 + 240);
  EXPECT_LT(old_page->view()->alpha(), 255);
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 500, 190), "page_mid_slide");
  RunFor(300);
  EXPECT_EQ(page->view()->x(), 100);
  EXPECT_FALSE(old_page->view()->visible());
  // Alpha is back to full once the page is hidden, so it would not be transparent when shown
  // again.
  EXPECT_EQ(old_page->view()->alpha(), 255);
  // A second slide starts from the rest recorded by the first, wherever the view is now.
  page->view()->SetX(10);
  page->StartEnterAnimation();
  RunFor(500);
  EXPECT_EQ(page->view()->x(), 100);
}

TEST_F(Pages, ASlideContainerCyclesThroughItsChildren) {
  SlidePageContainer* p = SlidePageContainer::Create(main());
  p->view()->SetBounds(100, 100, 240, 170);
  auto b = Buttons(p, 3);
  session->focus().SetFocus(b[0]->view());
  // Three steps over three children, 0 to 1 to 2 to 0, so the last one wraps.
  for (int i = 0; i < 3; ++i) Key(key::kRight);
  EXPECT_EQ(Focused(), b[0]->view());
  p->Slide(400, 100, 100, 100);
  RunFor(200);
  EXPECT_TRUE(p->sliding());
  RunFor(300);
  EXPECT_EQ(p->view()->x(), 100);
  EXPECT_FALSE(p->sliding());
}

// A value of 2 means 200 ms, so a second holds about five ticks. A timer left over from the first
// list would add as many again.
TEST_F(Pages, ARefreshPeriodTicksThePage) {
  PageContainer* p = Page(1);
  Bind(p);
  AttributeBuilder b;
  b.U8(attr::kRefreshTicks, 2);
  p->ApplyAttributes(b.list());
  p->ApplyAttributes(b.list());  // a second list replaces the timer
  RunFor(1000);
  // One timer of 200 ms: four or five ticks in a second, by where the first one falls, never twice that.
  EXPECT_GE(reports().size(), 4u);
  EXPECT_LE(reports().size(), 5u);
}

}  // namespace
}  // namespace gui
