#include <gtest/gtest.h>

#include "gui/widgets/list_item.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Items : public WidgetTest {};

TEST_F(Items, TheActionZoneTheBodyAndTheirKeysReportTheirOwnDetails) {
  ListItemButton* b = ListItemButton::Create(main());
  b->view()->SetBounds(100, 100, 300, 30);
  Bind(b);
  Click(100 + 300 - 10, 115);  // in the action zone
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].detail, ListItemButton::kAction);
  Click(150, 115);  // the body: nothing for a click
  EXPECT_EQ(reports().size(), 1u);
  b->RegisterFocus();
  session->focus().SetFocus(b->view());
  Key(key::kEnter);
  EXPECT_EQ(reports().size(), 1u);  // Enter does nothing
  Key(0, 0, ListItemButton::kF4);
  EXPECT_EQ(reports().back().detail, ListItemButton::kBody);
  Key(0, 0, ListItemButton::kDelete);
  EXPECT_EQ(reports().back().detail, ListItemButton::kAction);
}

class ItemPictures : public WidgetTest {
 protected:
  ItemPictures() { with_pictures = true; }
};

// The icon goes left or right of the auto-sized text, centred in the row, and shows the picture of the state.
TEST_F(ItemPictures, TheIconIsPlacedBesideTheTextAndFollowsTheState) {
  for (const uint32_t placement : {ListItemButton::kIconLeft, ListItemButton::kIconRight}) {
    ListItemButton* b = ListItemButton::Create(main());
    AttributeBuilder a;
    a.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kHeight, 30).U32(attr::kItemWidth, 120);
    a.U8(349, 1).U32(350, 16).U32(attr::kItemIconPlacement, placement);
    a.U16(attr::kImageId6, 1).U16(attr::kImageId6 + 2, 2);  // normal and hover icons
    b->ApplyAttributes(a.list());
    const char16_t text[] = u"Boot";
    b->SetValue(base::Buffer::CopyOf(base::AsBytes(text, sizeof text)).ReleaseValue());
    b->UpdateColors();
    View* t = b->GetContentView();
    View* icon = b->icon();
    EXPECT_EQ(b->view()->width(), 120 + 16 + 9) << placement;
    EXPECT_EQ(t->width(), 120);
    EXPECT_EQ(icon->y(), 7);
    EXPECT_EQ(placement == ListItemButton::kIconLeft ? icon->x() : t->x(), 2);
    EXPECT_EQ(placement == ListItemButton::kIconLeft ? t->x() : icon->x(),
              placement == ListItemButton::kIconLeft ? 21 : 125);
    ASSERT_NE(icon->image(), nullptr);
    EXPECT_EQ(icon->image(), images->GetById(b->image_refs[5].package, 1).get());
    Move(110, 115);
    EXPECT_EQ(icon->image(), images->GetById(b->image_refs[7].package, 2).get());
    Move(600, 600);
    b->view()->SetVisible(false);
  }
}

// The row's picture behind the text follows the state; a state without a picture of its own falls back to the
// normal picture, so a hover picture goes away when the item takes the focus or the pointer leaves.
TEST_F(ItemPictures, TheStatePictureFollowsTheStateAndTheHoverPictureGoesOnLeaving) {
  View* tracker = View::Create(main());
  tracker->SetBounds(0, 0, 1024, 768);
  tracker->SetTracksFocus(true);
  ListItemButton* b = ListItemButton::Create(tracker);
  AttributeBuilder a;
  a.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kHeight, 30).U32(attr::kItemWidth, 200);
  a.U16(attr::kImageId1, 1).U16(attr::kImageId4, 4);  // normal and hover pictures
  b->ApplyAttributes(a.list());
  b->RegisterFocus();
  View* t = b->GetContentView();
  auto shown = [&] { return t->background_image_on() ? t->image() : nullptr; };
  auto picture = [&](uint16_t id) { return images->GetById(b->image_refs[0].package, id).get(); };
  b->UpdateColors();
  EXPECT_EQ(shown(), picture(1));
  Move(150, 115);
  EXPECT_EQ(shown(), picture(4));
  session->focus().SetFocus(b->view());
  EXPECT_EQ(shown(), picture(1));  // hovered with focus has no picture of its own
  Move(600, 600);
  EXPECT_EQ(shown(), picture(1));  // focused without a picture of its own
  // Only highlighted (the focus elsewhere): the text view is dimmed.
  session->focus().ClearFocus(b->view());
  tracker->SetFocusDelegate(b->view());
  tracker->UpdateFocusHighlight();
  EXPECT_TRUE(b->focus_highlighted());
  EXPECT_EQ(t->alpha(), 100);
  tracker->SetFocusDelegate(nullptr);
  tracker->UpdateFocusHighlight();
  EXPECT_EQ(t->alpha(), 255);
}

// In area mode the background picture shows only under the samples.
TEST_F(ItemPictures, AnAreaChartShowsItsPictureUnderTheSamplesOnly) {
  CurveChart* c = CurveChart::Create(main());
  AttributeBuilder a;
  a.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 40).U32(attr::kHeight, 40);
  c->ApplyAttributes(a.list());
  c->maximum = 100;
  for (size_t i = 0; i < 40; ++i) c->SetSample(i, i < 20 ? 25 : 75);
  const Bitmap shot = ScreenPart(100, 100, 40, 40);
  const uint32_t picture = testing::TestPictures::ColorOf(CurveChart::kAreaPicture);
  EXPECT_EQ(shot.at(5, 36), picture);     // under the low samples (the area's top at y 30)
  EXPECT_NE(shot.at(5, 25), picture);     // above them
  EXPECT_EQ(shot.at(30, 25), picture);    // under the high samples (top at y 10)
  EXPECT_NE(shot.at(30, 5), 0xffe0e6ee);  // the picture's light band is cut off above them
}

TEST_F(Items, AChartDrawsTheChosenCurveOrNothing) {
  CurveChart* c = CurveChart::Create(main());
  c->view()->SetBounds(100, 100, 200, 100);
  c->polyline = true;
  c->choice = 7;
  Bitmap before = Screen();
  c->choice = 0;
  for (int k = 0; k < 5; ++k) {
    c->curves[0].x[k] = 40 * k;
    c->curves[0].y[k] = 80 - 20 * k;
  }
  c->view()->Invalidate();
  Bitmap after = Screen();
  int changed = 0;
  for (int y = 100; y < 200; ++y) {
    for (int x = 100; x < 300; ++x) changed += before.at(x, y) != after.at(x, y);
  }
  EXPECT_GT(changed, 100);
}

}  // namespace
}  // namespace gui
