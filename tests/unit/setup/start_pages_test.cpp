#include "setup/frontend/start_pages.h"

#include <gtest/gtest.h>

#include <vector>

namespace setup {
namespace {

// The stored order is taken only when it names every launcher row once; anything else gives the table's order.
TEST(StartPagesTest, AStoredLauncherOrderIsTakenOnlyWhenItIsAPermutation) {
  const LauncherOrder table = {5, 6, 7, 8, 9};
  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> stored;
    LauncherOrder expected;
  };
  const Case cases[] = {
      {"missing", std::nullopt, table},
      {"a new order", std::vector<uint8_t>{9, 0, 5, 0, 8, 0, 6, 0, 7, 0}, LauncherOrder{9, 5, 8, 6, 7}},
      {"short", std::vector<uint8_t>{9, 0, 5, 0, 8, 0, 6, 0}, table},
      {"long", std::vector<uint8_t>{9, 0, 5, 0, 8, 0, 6, 0, 7, 0, 7, 0}, table},
      {"odd length", std::vector<uint8_t>{9, 0, 5, 0, 8, 0, 6, 0, 7}, table},
      {"a launcher twice", std::vector<uint8_t>{9, 0, 9, 0, 8, 0, 6, 0, 7, 0}, table},
      {"a row that is no launcher", std::vector<uint8_t>{4, 0, 5, 0, 8, 0, 6, 0, 7, 0}, table},
      {"a high byte", std::vector<uint8_t>{9, 1, 5, 0, 8, 0, 6, 0, 7, 0}, table},
  };
  for (const Case& c : cases) {
    std::optional<std::span<const uint8_t>> bytes;
    if (c.stored) bytes = std::span<const uint8_t>(*c.stored);
    EXPECT_EQ(ResolveLauncherOrder(bytes), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace setup
