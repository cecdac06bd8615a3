// Buffers sized by outside data must fail with a status, never abort, and keep their contents when they cannot
// grow.
#include "base/buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "base/text.h"
#include "tests/support/hex.h"

namespace {

using base::Buffer;

TEST(Buffer, AllocationsAreZeroedAndImpossibleOnesFail) {
  Buffer empty = Buffer::Allocate(0).ReleaseValue();
  EXPECT_TRUE(empty.empty());
  Buffer buffer = Buffer::Allocate(16).ReleaseValue();
  for (size_t i = 0; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(Buffer::Allocate(SIZE_MAX / 2).status(), base::kOutOfResources);
  EXPECT_EQ(base::Text::WithLength(SIZE_MAX / 4).status(), base::kOutOfResources);
}

TEST(Buffer, ResizeKeepsThePrefixAndFailsWithoutLosingData) {
  Buffer buffer = Buffer::CopyOf(test::AsSpan(test::Hex("01020304"))).ReleaseValue();
  ASSERT_TRUE(buffer.Resize(6).ok());
  EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + 6), test::Hex("010203040000"));
  ASSERT_TRUE(buffer.Resize(2).ok());
  EXPECT_EQ(buffer.size(), 2u);
  EXPECT_FALSE(buffer.Resize(SIZE_MAX / 2).ok());
  EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size()), test::Hex("0102"));
  buffer.Wipe();
  EXPECT_EQ(buffer[0] | buffer[1], 0);
}

TEST(Buffer, GrowingAFewBytesAtATimeCopiesRarely) {
  Buffer buffer = Buffer::CopyOf(test::AsSpan(test::Hex("0102"))).ReleaseValue();
  size_t reallocations = 0;
  for (size_t size = 3; size <= 99999; size += 3) {
    const size_t room = buffer.capacity();
    ASSERT_TRUE(buffer.Grow(size).ok());
    ASSERT_EQ(buffer.size(), size);
    if (buffer.capacity() != room) ++reallocations;
  }
  EXPECT_LE(reallocations, 20u);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[1], 2);
  EXPECT_EQ(buffer[99998], 0);
  ASSERT_TRUE(buffer.Grow(40).ok());
  EXPECT_EQ(buffer.size(), 99999u);
  EXPECT_FALSE(buffer.Grow(SIZE_MAX / 2).ok());
  EXPECT_EQ(buffer.size(), 99999u);
  EXPECT_EQ(buffer[1], 2);
}

TEST(Buffer, AMovedFromBufferIsEmpty) {
  Buffer source = Buffer::CopyOf(test::AsSpan(test::Hex("0102"))).ReleaseValue();
  Buffer moved(std::move(source));
  EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(source.capacity(), 0u);
  source = std::move(moved);
  EXPECT_EQ(source.size(), 2u);
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(source[1], 2);
}

}  // namespace
