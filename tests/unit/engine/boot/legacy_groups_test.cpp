// The device groups of LegacyDevOrder: bounded walks, disabled devices behind enabled ones, defaults fitted.
#include "engine/boot/legacy_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/hex.h"

namespace engine {
namespace {

using test::Hex;

TEST(LegacyGroups, WalksWellFormedGroupsAndStopsAtAMalformedOne) {
  // A hard-disk group of two devices, then a CD group of one.
  const auto value = Hex("02000000 0600 0100 0200  03000000 0400 0300");
  std::vector<uint32_t> types;
  std::vector<size_t> counts;
  ASSERT_TRUE(ForEachLegacyGroup(test::AsSpan(value), [&](const LegacyGroup& group) {
                types.push_back(group.type);
                counts.push_back(group.count);
                return true;
              }).ok());
  EXPECT_EQ(types, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(counts, (std::vector<size_t>{2, 1}));

  const struct {
    const char* what;
    test::ByteVector value;
  } cases[] = {
      {"length 0", Hex("02000000 0000 0100")},
      {"odd length", Hex("02000000 0500 0100 02")},
      {"length not below the value's size", Hex("02000000 0a00 0100")},
      {"words past the end", Hex("02000000 0600 0100 0200 03000000 0800 0300")},
      {"header cut short", Hex("02000000 0400 0100 0300")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ForEachLegacyGroup(test::AsSpan(c.value), [](const LegacyGroup&) { return true; }),
              base::kVolumeCorrupted)
        << c.what;
  }
}

TEST(LegacyGroups, DisabledDevicesGoBehindTheEnabledOnes) {
  std::vector<uint16_t> words = {0xFF01, 0x0002, 0xFF03, 0x0004};
  ArrangeGroupWords(words, [](uint8_t index) { return index == 1 || index == 3; });
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0002, 0x0004, 0xFF03, 0xFF01}));

  // A group whose devices may not stay disabled (embedded network) enables them all.
  words = {0xFF01, 0x0002, 0xFF03, 0x0004};
  ArrangeGroupWords(words, [](uint8_t) { return false; });
  EXPECT_EQ(words, (std::vector<uint16_t>{0x0001, 0x0002, 0x0003, 0x0004}));
}

TEST(LegacyGroups, DefaultsAreFittedToThePresentGroups) {
  auto any = [](const LegacyGroup&, const LegacyGroup&) { return true; };
  const auto stored = Hex("03000000 0400 0300  02000000 0600 0100 0200");
  // The defaults list the groups the other way round and the disks in another order.
  const auto defaults = Hex("02000000 0600 0200 0100  03000000 0400 0300");
  auto fitted = FitLegacyDevOrder(test::AsSpan(stored), test::AsSpan(defaults), any);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(std::vector<uint8_t>(fitted->data(), fitted->data() + fitted->size()),
            Hex("03000000 0400 0300  02000000 0600 0200 0100"));

  // No default group for a present type: the stored value stays.
  const auto other = Hex("05000000 0400 0300  02000000 0600 0200 0100");
  fitted = FitLegacyDevOrder(test::AsSpan(stored), test::AsSpan(other), any);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(std::vector<uint8_t>(fitted->data(), fitted->data() + fitted->size()), stored);

  EXPECT_EQ(FitLegacyDevOrder(test::AsSpan(stored), test::AsSpan(Hex("03000000 0400 0300")), any).status(),
            base::kNotFound)
      << "another size";
  EXPECT_EQ(
      FitLegacyDevOrder(test::AsSpan(stored), test::AsSpan(Hex("03000000 0000 0300 02000000 0600 0100 0200")), any)
          .status(),
      base::kNotFound)
      << "a malformed default";
}

}  // namespace
}  // namespace engine
