#include "engine/boot/load_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/boot/priority_choice.h"
#include "engine/core/main_start.h"
#include "tests/unit/engine/boot/path_bytes.h"

namespace engine {
namespace {

using path_bytes::Bytes;
using path_bytes::Join;
using path_bytes::Le16;
using path_bytes::Le32;
using path_bytes::Node;

Bytes Ucs2(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8)});
  out.insert(out.end(), {0, 0});
  return out;
}

const Bytes kEnd = Node(0x7F, 0xFF);
const Bytes kPci = Node(0x01, 0x01, {0x00, 0x1F});

Bytes Record(uint32_t attributes, std::u16string_view description, const Bytes& path, const Bytes& data = {},
             std::optional<uint16_t> claimed = std::nullopt) {
  return Join(
      {Le32(attributes), Le16(claimed.value_or(static_cast<uint16_t>(path.size()))), Ucs2(description), path, data});
}

TEST(LoadOption, ReadsItsPartsFromARecord) {
  const Bytes path = Join({kPci, kEnd});
  const Bytes record = Record(0x9, u"Disk", path, {0xAA, 0xBB});
  base::Result<LoadOption> option = ParseLoadOption(record);
  ASSERT_TRUE(option.ok());
  EXPECT_EQ(option->attributes, 0x9u);
  EXPECT_EQ(option->description.size(), 4u);
  EXPECT_EQ(Bytes(option->path.begin(), option->path.end()), path);
  EXPECT_EQ(Bytes(option->optional_data.begin(), option->optional_data.end()), (Bytes{0xAA, 0xBB}));
  // A second instance after an end-of-instance node is part of the list.
  const Bytes two = Join({kPci, Node(0x7F, 0x01), kPci, kEnd});
  EXPECT_TRUE(ParseLoadOption(Record(1, u"", two)).ok());
}

TEST(LoadOption, RefusesMalformedRecords) {
  const Bytes path = Join({kPci, kEnd});
  const struct {
    const char* what;
    Bytes record;
  } cases[] = {
      {"shorter than its header", {1, 0, 0, 0, 8}},
      {"no terminator", Join({Le32(1), Le16(8), {0x41, 0}})},
      {"path past the end", Record(1, u"A", path, {}, 0xFF)},
      {"node of length zero", Record(1, u"A", Join({{1, 1, 0, 0}, kEnd}))},
      {"node shorter than its header", Record(1, u"A", Join({{1, 1, 3, 0}, kEnd}))},
      {"node past the list", Record(1, u"A", Join({{1, 1, 40, 0}, kEnd}))},
      {"no end node", Record(1, u"A", kPci)},
      {"empty path", Record(1, u"A", {})},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseLoadOption(c.record).ok()) << c.what;
}

TEST(KeyOption, CombinesItsKeysAndModifiers) {
  // Ctrl+Alt with two keys listed: scan code 0x0C and the character 'b'.
  const Bytes record = Join({Le32((2u << 30) | 0x600), Le32(0x1234), Le16(7), Le16(0x0C), Le16(0), Le16(0), Le16('b')});
  base::Result<KeyOption> key = ParseKeyOption(record);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(key->boot_option, 7);
  EXPECT_EQ(key->boot_option_crc, 0x1234u);
  EXPECT_EQ(key->scan_code, 0x0C);
  EXPECT_EQ(key->unicode_char, 'b');
  EXPECT_EQ(HotKeyShiftMask(key->key_data), 0x8000003Cu);
  // The header counts three keys but holds two.
  Bytes short_record = record;
  short_record[3] = 0xC0;
  EXPECT_FALSE(ParseKeyOption(short_record).ok());
  EXPECT_FALSE(ParseKeyOption(Bytes(9, 0)).ok());
}

TEST(OptionName, MatchesTheWordAndFourHexDigitsInAnyCase) {
  const struct {
    std::u16string_view name;
    OptionKind kind;
    std::optional<uint16_t> number;
  } cases[] = {
      {u"Boot0001", OptionKind::kBoot, 0x0001},        {u"BOOT00a1", OptionKind::kBoot, 0x00A1},
      {u"Boot00A1x", OptionKind::kBoot, std::nullopt}, {u"Boot0G01", OptionKind::kBoot, std::nullopt},
      {u"BootOrder", OptionKind::kBoot, std::nullopt}, {u"Driver1000", OptionKind::kDriver, 0x1000},
      {u"Key0002", OptionKind::kKey, 0x0002},          {u"Key0002", OptionKind::kBoot, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OptionNumber(c.name, c.kind), c.number) << std::string(c.name.begin(), c.name.end());
  char16_t name[11];
  EXPECT_EQ(OptionName(OptionKind::kDriver, 0xBEEF, name), 10u);
  EXPECT_EQ(std::u16string_view(name), u"DriverBEEF");
}

TEST(Timeout, ConvertsSecondsToTenths) {
  const struct {
    uint16_t seconds;
    uint16_t tenths;
  } cases[] = {{0, 0}, {1, 10}, {6552, 65520}, {6553, 0xFFFE}, {65534, 0xFFFE}, {0xFFFF, 0xFFFF}};
  for (const auto& c : cases) EXPECT_EQ(TimeoutTenths(c.seconds), c.tenths) << c.seconds;
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(PriorityChoice, DisablesMovesAndSwapsOptions) {
  constexpr uint16_t D = 0xFFFE;
  const struct {
    const char* what;
    std::vector<uint16_t> order;
    uint32_t offset;
    uint16_t chosen;
    std::vector<uint16_t> result;
  } cases[] = {
      {"the same option", {1, 2, 3, D}, 2, 2, {1, 2, 3, D}},
      {"Disabled at the first position", {1, 2, 3, D}, 0, D, {2, 3, D, D}},
      {"two options swap", {1, 2, 3, D}, 0, 3, {3, 2, 1, D}},
      {"a new option in a disabled position", {1, D, D, D}, 2, 3, {1, 3, D, D}},
      {"an enabled option chosen for a disabled position", {1, 2, D, D}, 4, 1, {2, 1, D, D}},
  };
  for (const auto& c : cases) {
    Bytes order;
    for (uint16_t v : c.order) order.insert(order.end(), {uint8_t(v), uint8_t(v >> 8)});
    base::Result<base::Buffer> result = ApplyPriorityChoice(order, c.offset, c.chosen, 4, D);
    ASSERT_TRUE(result.ok()) << c.what;
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < result->size(); i += 2)
      words.push_back(uint16_t((*result)[i] | ((*result)[i + 1] << 8)));
    EXPECT_EQ(words, c.result) << c.what;
  }
  // A position past the options or past the value is refused.
  EXPECT_FALSE(ApplyPriorityChoice(Bytes{1, 0}, 2, 1, 4, D).ok());
  EXPECT_FALSE(ApplyPriorityChoice(Bytes{1, 0, 2, 0}, 2, 1, 1, D).ok());
}

}  // namespace
}  // namespace engine
