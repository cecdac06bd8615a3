#include "setup/frontend/bar_tooltips.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

// A pointer tooltip stands under the pointer; near the right edge 125 pixels from it, near the bottom above the
// pointer; one that must fit is not moved at all near an edge.
TEST(BarTooltipsTest, APointerTooltipStaysOnTheScreen) {
  struct Case {
    const char* what;
    int32_t x, y;
    bool keep_inside;
    std::optional<std::pair<int32_t, int32_t>> at;
  };
  const Case cases[] = {
      {"in the middle", 400, 300, false, std::pair{400, 332}},
      {"near the right edge", 950, 300, false, std::pair{899, 332}},
      {"on the bottom bar", 700, 725, false, std::pair{899, 693}},
      {"must fit, and fits", 400, 300, true, std::pair{400, 332}},
      {"must fit, near the right edge", 950, 300, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TooltipBox> box = PlacePointerTooltip(c.x, c.y, 1024, 768, c.keep_inside);
    ASSERT_EQ(box.has_value(), c.at.has_value()) << c.what;
    if (box) EXPECT_EQ(std::pair(box->x, box->y), *c.at) << c.what;
  }
  // The buttons that explain themselves, by their texts.
  EXPECT_EQ(TooltipOf(203).text, tooltip_text::kHotKeys);
  EXPECT_EQ(TooltipOf(529).place, TooltipPlace::kFaqPanel);
  EXPECT_EQ(TooltipOf(275).place, TooltipPlace::kNone);
}

}  // namespace
}  // namespace setup
