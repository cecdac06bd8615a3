// Result and TRY carry every failure of the driver: a status must come through unchanged, a value must be moved
// (never copied), and TRY must leave the function at the first failure.
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/status_printer.h"

namespace {

using base::Result;

Result<std::unique_ptr<int>> Make(bool ok) {
  if (!ok) return base::kNotFound;
  return std::make_unique<int>(7);
}

int steps = 0;
Result<int> Twice(bool ok) {
  std::unique_ptr<int> value = TRY(Make(ok));
  ++steps;
  return *value * 2;
}

Result<void> Chain(base::Status first) {
  TRY(base::Check(first));
  ++steps;
  TRY(Twice(false));
  ++steps;
  return {};
}

TEST(Result, TryPassesValuesOnAndReturnsTheFirstFailure) {
  steps = 0;
  EXPECT_EQ(*Twice(true), 14);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(Twice(false).status(), base::kNotFound);
  EXPECT_EQ(steps, 1);

  EXPECT_EQ(Chain(base::kAccessDenied).status(), base::kAccessDenied);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(Chain(base::kSuccess).status(), base::kNotFound);
  EXPECT_EQ(steps, 2);
}

TEST(Result, WarningsAreNotFailures) {
  EXPECT_TRUE(base::Check(base::kWarnUnknownGlyph).ok());
  EXPECT_FALSE(base::Check(base::kBufferTooSmall).ok());
  EXPECT_TRUE(base::kWarnBufferTooSmall.IsWarning());
  EXPECT_FALSE(base::kBufferTooSmall.IsWarning());
}

TEST(Result, MovesKeepTheValueAndValueOrFallsBack) {
  Result<std::unique_ptr<int>> first = Make(true);
  Result<std::unique_ptr<int>> second = std::move(first);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(**second, 7);
  second = Make(false);
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(std::move(second).ValueOr(std::make_unique<int>(3)).operator*(), 3);
}

TEST(Status, FailuresPrintByName) {
  EXPECT_EQ(::testing::PrintToString(base::kNotFound), "EFI_NOT_FOUND");
  EXPECT_EQ(::testing::PrintToString(base::kWarnBufferTooSmall), "EFI_WARN_BUFFER_TOO_SMALL");
  EXPECT_EQ(::testing::PrintToString(base::Status::Error(0x70)), "status 0x8000000000000070");
}

}  // namespace
