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
