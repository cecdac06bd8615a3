#include "setup/frontend/qv_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "setup/frontend/fan_page.h"

namespace setup {
namespace {

using Order = std::vector<uint16_t>;

// A drag reorders only the options the list showed; hidden ones and 0xFFFF keep their places in BootOrder.
TEST(QvModeTest, ADraggedOrderPermutesOnlyTheListedEntries) {
  struct Case {
    Order boot_order, before, after;
    std::optional<Order> expected;
  };
  const Case cases[] = {
      // Nothing hidden: the new order as dragged.
      {{1, 2, 3}, {1, 2, 3}, {3, 1, 2}, Order{3, 1, 2}},
      // A hidden option 9 between them stays second.
      {{1, 9, 2, 3}, {1, 2, 3}, {3, 2, 1}, Order{3, 9, 2, 1}},
      // Hidden at both ends, and a disabled 0xFFFF.
      {{9, 1, 0xFFFF, 2, 8}, {1, 2}, {2, 1}, Order{9, 2, 0xFFFF, 1, 8}},
      // An option listed twice takes its two places in turn.
      {{4, 5, 4}, {4, 5, 4}, {5, 4, 4}, Order{5, 4, 4}},
      // What the list reports must be the listed entries: another option, or a count that differs, is refused.
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 7}, std::nullopt},
      {{1, 2, 3}, {1, 2, 3}, {1, 2}, std::nullopt},
      // A listed option no longer in BootOrder is refused too.
      {{1, 3}, {1, 2}, {2, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PermuteListedEntries(c.boot_order, c.before, c.after), c.expected);
  }
}

TEST(QvModeTest, TheLastColourEscapeGivesTheTone) {
  struct Case {
    std::u16string text;
    ColouredText::Tone tone;
    std::u16string plain;
  };
  const Case cases[] = {
      {u"1500 RPM", ColouredText::Tone::kPlain, u"1500 RPM"},
      {u"\x1B[;42;m90\u00B0C", ColouredText::Tone::kWarning, u"90\u00B0C"},
      {u"\x1B[;37;mN/A", ColouredText::Tone::kGrey, u"N/A"},
      // A grey name before a white value: the value's colour.
      {u"\x1B[;37;mDIMM_A1: \x1B[;45;m8GB", ColouredText::Tone::kWhite, u"DIMM_A1: 8GB"},
      // A cut-off escape is text like any other.
      {u"\x1B[;4", ColouredText::Tone::kPlain, u"\x1B[;4"},
  };
  for (const Case& c : cases) {
    const ColouredText split = SplitColourEscape(c.text);
    EXPECT_EQ(split.tone, c.tone);
    EXPECT_EQ(split.text, c.plain);
  }
}

// The graph's corners and their way back: 100 degrees is the right edge, full duty the top, no duty the bottom.
TEST(QvModeTest, FanCurvesMapToTheGraphAndBack) {
  protocols::FanCurve curve{{0, 25, 50, 75, 100}, {0, 51, 128, 204, 255}};
  MapFanCurveToGraph(curve, kFanGraphWidth, kFanGraphHeight);
  // 51 is 20 %, 128 is 50 %, 204 is 80 %.
  const protocols::FanCurve graph{{0, 124, 248, 371, 495}, {246, 197, 123, 49, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(curve.temperature[i], graph.temperature[i]) << i;
    EXPECT_EQ(curve.duty[i], graph.duty[i]) << i;
  }
  MapGraphToFanCurve(curve);
  const protocols::FanCurve back{{0, 25, 50, 75, 100}, {0, 51, 128, 204, 255}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(curve.temperature[i], back.temperature[i]) << i;
    EXPECT_EQ(curve.duty[i], back.duty[i]) << i;
  }
}

}  // namespace
}  // namespace setup
