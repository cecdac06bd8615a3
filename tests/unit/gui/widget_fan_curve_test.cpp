#include <gtest/gtest.h>

#include <cstring>

#include "gui/widgets/fan_curve.h"
#include "gui/widgets/text_button.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Fan : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    curve = FanCurve::Create(main());
    curve->view()->SetBounds(100, 100, 515, 266);
    curve->view()->SetBackgroundColor(0xff262c35);
    // Manual curve: 20, 40, 50, 60, 80 degrees at duties 20, 30, 50, 70, 100 percent.
    const int32_t t[5] = {20, 40, 50, 60, 80}, d[5] = {20, 30, 50, 70, 100};
    for (int k = 0; k < 5; ++k) {
      table.curves[FanCurveTable::kManual].x[k] = XOfTemperature(t[k]);
      table.curves[FanCurveTable::kManual].y[k] = 246 - d[k] * 246 / 100;
      table.curves[0].x[k] = XOfTemperature(t[k]);
      table.curves[0].y[k] = 246 - d[k] * 246 / 100;
    }
    bytes = table.Serialize();
    AttributeBuilder b;
    b.Bytes(attr::kFanTable, {bytes.data(), bytes.size()}).U32(attr::kGraphOriginX, 10).U32(attr::kGraphOriginY, 10);
    attrs = b;
    for (int k = 0; k < 5; ++k) {
      TextButton* p = TextButton::Create(curve->GetContentView());
      p->view()->SetBounds(table.curves[4].x[k], table.curves[4].y[k], 14, 14);
      p->background_colors[kNormalSet] = 0xfff2b700;
      p->UpdateColors();
      points.push_back(p->view());
    }
    curve->ApplyAttributes(attrs.list());
    curve->view()->SetWidth(515);
    curve->view()->SetHeight(266);
    Bind(curve);
    curve->SetMode(FanCurve::kManualMode);
    Run(2);
  }
  // A point's screen position (its holder lies at the container's origin).
  int32_t Sx(int k) const { return points[k]->abs_x() + 7; }
  int32_t Sy(int k) const { return points[k]->abs_y() + 7; }

  FanCurve* curve = nullptr;
  FanCurveTable table;
  std::array<uint8_t, FanCurveTable::kSize> bytes{};
  AttributeBuilder attrs;
  std::vector<View*> points;
};

TEST_F(Fan, ConversionsOfTheGraph) {
  EXPECT_EQ(TemperatureOf(0), 0);
  EXPECT_EQ(DutyOf(246), 0);
  EXPECT_EQ(DutyOf(0), 100);
  EXPECT_EQ(XOfTemperature(50), 248);
  const FanCurveTable back = FanCurveTable::Parse({bytes.data(), bytes.size()});
  EXPECT_EQ(back.curves[4].x, table.curves[4].x);
  // An empty attribute is a table of zeros, not a copy from nowhere.
  const FanCurveTable none = FanCurveTable::Parse({});
  EXPECT_EQ(none.fan_id, 0u);
  EXPECT_EQ(none.curves[4].x[0], 0);
}

TEST_F(Fan, OnlyTheInnerPointsShowInManualMode) {
  EXPECT_FALSE(points[0]->visible());
  EXPECT_TRUE(points[1]->visible());
  EXPECT_FALSE(points[4]->visible());
  curve->SetMode(0);
  EXPECT_FALSE(points[2]->visible());
  curve->RestorePoints();  // only in manual mode
  EXPECT_EQ(points[2]->x(), table.curves[4].x[2]);
}

TEST_F(Fan, SavingKeepsThePointsAndWhatThePageSetOfFanStopAndDrive) {
  EXPECT_FALSE(curve->fan_stop);
  Drag(Sx(2), Sy(2), Sx(2), Sy(2) - 20, 4);
  Run(2);
  EXPECT_TRUE(curve->edited);
  curve->fan_stop = true;
  curve->drive = 2;
  curve->SavePoints();
  EXPECT_FALSE(curve->edited);
  EXPECT_EQ(curve->table().fan_stop, 1);
  EXPECT_EQ(curve->table().drive, 2u);
  EXPECT_EQ(curve->table().curves[FanCurveTable::kManual].y[2], points[2]->y());
  // The saved bytes carry them to the fan's table.
  const std::array<uint8_t, FanCurveTable::kSize> saved = curve->table().Serialize();
  EXPECT_EQ(saved[0x0D], 1);
  EXPECT_EQ(saved[0x08], 2);
}

TEST_F(Fan, APointStopsFiveDegreesFromItsNeighbours) {
  const int32_t t1 = TemperatureOf(points[1]->x()), t3 = TemperatureOf(points[3]->x());
  Drag(Sx(2), Sy(2), Sx(1) - 30, Sy(2), 10);
  Run(2);
  EXPECT_EQ(points[2]->x(), XOfTemperature(t1 + 5));
  Drag(Sx(2), Sy(2), Sx(3) + 60, Sy(2), 10);
  Run(2);
  EXPECT_EQ(points[2]->x(), XOfTemperature(t3 - 5));
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_TRUE(curve->edited);
}

TEST_F(Fan, DraggingAPointUpCarriesItsRightNeighboursAndStopsAtTheCeiling) {
  Drag(Sx(1), Sy(1), Sx(1), Sy(1) - 200, 10);
  Run(2);
  // Up is a higher duty: the points to the right may not fall below it, and the hidden last point is the ceiling.
  EXPECT_EQ(points[1]->y(), points[4]->y());
  EXPECT_EQ(points[2]->y(), points[1]->y());
  EXPECT_EQ(points[3]->y(), points[1]->y());
}

TEST_F(Fan, APointBetweenNeighboursTooCloseSettlesOnItsLowerBound) {
  // Points 1 and 3 four degrees apart: point 2 cannot keep five degrees from both; the lower bound wins.
  const int32_t t1 = TemperatureOf(points[1]->x());
  points[3]->SetX(XOfTemperature(t1 + 4));
  Drag(Sx(2), Sy(2), Sx(2) + 3, Sy(2), 3);
  Run(2);
  EXPECT_EQ(points[2]->x(), XOfTemperature(t1 + 5));
  // And it stays there: a rule swinging it back and forth would still be at work when the pass ends.
  EXPECT_FALSE(Env().deferred->any_pending());
}

TEST_F(Fan, WhenTheHiddenFloorIsAboveTheHiddenCeilingTheFloorWins) {
  curve->SetMode(0);    // the rules rest while the hidden ends are placed
  points[0]->SetY(50);  // the first point's duty above the last point's
  points[4]->SetY(150);
  Run(1);
  curve->SetMode(FanCurve::kManualMode);
  Drag(Sx(1), Sy(1), Sx(1), Sy(1) + 10, 3);
  Run(2);
  EXPECT_EQ(points[1]->y(), 50);
  EXPECT_FALSE(Env().deferred->any_pending());
}

TEST_F(Fan, DraggingShowsTheTooltipUntilTheRelease) {
  Move(Sx(2), Sy(2));
  Press(Sx(2), Sy(2));
  for (int i = 1; i <= 6; ++i) {
    PointerState s;
    s.x = Sx(2);
    s.y = Sy(2) - 6;
    s.left = true;
    pointer.states.push_back(s);
    Run(1);
  }
  View* tip = session->tooltip()->view();
  EXPECT_TRUE(tip->visible());
  EXPECT_NE(session->tooltip()->text_element()->text().find(u"Fan Power Duty: "), std::u16string_view::npos);
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 540, 320), "fan_curve_dragging");
  Release(Sx(2), Sy(2) - 6);
  Run(2);
  EXPECT_FALSE(tip->visible());
}

}  // namespace
}  // namespace gui
