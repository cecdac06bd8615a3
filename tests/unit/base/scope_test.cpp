// Owning handles release exactly once, whatever moves them around; a dismissed clean-up does not run.
#include "base/scope.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> released;
struct Release {
  void operator()(int value) const { released.push_back(value); }
};
using Handle = base::UniqueHandle<int, Release>;

TEST(UniqueHandle, ReleasesEachValueOnce) {
  released.clear();
  {
    Handle first(1);
    Handle second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty by contract
    Handle third(3);
    third = std::move(second);  // releases 3, takes 1
    EXPECT_EQ(third.get(), 1);
    Handle kept(4);
    EXPECT_EQ(kept.Release(), 4);
  }
  EXPECT_EQ(released, (std::vector<int>{3, 1}));
}

TEST(ScopeExit, RunsUnlessDismissed) {
  int runs = 0;
  {
    base::ScopeExit cleanup([&] { ++runs; });
  }
  {
    base::ScopeExit cleanup([&] { ++runs; });
    cleanup.Dismiss();
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
