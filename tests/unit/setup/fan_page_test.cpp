// The table that the fan control page gives a fan's graph.
#include <gtest/gtest.h>

#include "setup/frontend/fan_page_view.h"

namespace setup {
namespace {

// The Manual curve is lifted to the floor temperature and the minimum duty and ends at full duty; every curve is
// in the graph's pixels; the rest of the table is the live one's.
TEST(FanPageTest, TheGraphTableLiftsTheManualCurveAndMapsEveryCurve) {
  protocols::FanControlTable live{};
  live.fan_id = 15;
  live.mode = 3;
  live.drive = protocols::fan_drive::kPwm;
  live.fan_stop = 1;
  live.manual_floor = 10;
  live.minimum_duty = 153;  // 60 %
  live.curves[protocols::fan_curve::kManual] = {{0, 30, 50, 70, 75}, {0, 100, 204, 230, 0}};
  live.curves[protocols::fan_curve::kFullSpeed] = {{0, 100, 100, 100, 100}, {255, 255, 255, 255, 255}};
  const protocols::FanControlTable graph = GraphTableOf(live);
  const protocols::FanCurve& manual = graph.curves[protocols::fan_curve::kManual];
  // 10 degrees is x 50 (49.5 rounded); 60 % is y 98; 80 % (204) y 49; 90 % (230) y 25; full duty the top.
  const protocols::FanCurve want{{50, 149, 248, 347, 371}, {98, 98, 49, 25, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(manual.temperature[i], want.temperature[i]) << i;
    EXPECT_EQ(manual.duty[i], want.duty[i]) << i;
  }
  EXPECT_EQ(graph.curves[protocols::fan_curve::kFullSpeed].temperature[1], 495u);
  EXPECT_EQ(graph.curves[protocols::fan_curve::kFullSpeed].duty[0], 0u);
  EXPECT_EQ(graph.fan_id, 15u);
  EXPECT_EQ(graph.fan_stop, 1);
  EXPECT_EQ(graph.drive, protocols::fan_drive::kPwm);
}

}  // namespace
}  // namespace setup
