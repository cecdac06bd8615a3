#include "setup/frontend/style_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace setup {
namespace {

const gui::WidgetAttribute* Find(const PageItemNode& node, uint32_t id) {
  for (const gui::WidgetAttribute& a : node.attributes.list()) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

TEST(StyleTableTest, ScaleFactorsFollowTheScreen) {
  const ScaleFactors same = ScaleFactors::ForScreen(1024, 768);
  EXPECT_EQ(same.x, 1.0f);
  EXPECT_EQ(same.y, 1.0f);
  const ScaleFactors wide = ScaleFactors::ForScreen(1920, 1080);
  EXPECT_EQ(wide.x, 1.875f);
  EXPECT_EQ(wide.y, 1.40625f);
}

TEST(StyleTableTest, PositionsAndSizesAreScaledTowardZero) {
  const uint8_t font[16] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 9, 10, 11, 12, 13, 14, 15, 16};
  const StyleEntry table[] = {
      {7, 301, 100},                         // x, signed, horizontal
      {7, 302, 100},                         // y, signed, vertical
      {7, 310, 18},                          // font size, vertical
      {7, 303, 0xFFFFFFF0},                  // a width, read unsigned: too large once scaled
      {7, 322, static_cast<uint32_t>(-11)},  // a negative margin
      {7, 305, 0xFF112233},                  // a colour, copied
      {7, 309, 0, font},                     // a font GUID, 16 bytes
      {7, 328, 0x0102},                      // a 1-byte flag keeps its low byte
      {7, 308, 5},                           // no widget reads it from a table: dropped
      {7, 0, 0},
      {0, 0, 0},
  };
  PageItemNode node;
  node.style_id = 7;
  ApplyStyleTable(node, table, ScaleFactors::ForScreen(1920, 1080));
  EXPECT_EQ(Find(node, 301)->I32(), 187);
  EXPECT_EQ(Find(node, 302)->I32(), 140);
  EXPECT_EQ(Find(node, 310)->U32(), 25u);
  EXPECT_EQ(Find(node, 303)->U32(), 0xFFFFFFFFu);  // saturates rather than wrapping
  EXPECT_EQ(Find(node, 322)->I32(), -20);
  EXPECT_EQ(Find(node, 305)->U32(), 0xFF112233u);
  ASSERT_EQ(Find(node, 309)->value.size(), 16u);
  EXPECT_EQ(std::memcmp(Find(node, 309)->value.data(), font, 16), 0);
  ASSERT_EQ(Find(node, 328)->value.size(), 1u);
  EXPECT_EQ(Find(node, 328)->U8(), 2);
  EXPECT_EQ(Find(node, 308), nullptr);
  EXPECT_EQ(node.attributes.list().size(), 8u);
  EXPECT_EQ(node.attributes.list()[0].id, 301u);  // the run's order
}

TEST(StyleTableTest, NegativeValuesTruncateTowardZero) {
  const StyleEntry run[] = {{1, 301, static_cast<uint32_t>(-10)}, {1, 333, static_cast<uint32_t>(-11)}, {1, 0, 0}};
  PageItemNode node;
  BuildAttributeList(node.attributes, run, {1.5f, 1.0f});
  EXPECT_EQ(node.attributes.list()[0].I32(), -15);
  EXPECT_EQ(node.attributes.list()[1].I32(), -16);
}

TEST(StyleTableTest, EachNodeGetsItsOwnRunAndAFullRefresh) {
  const StyleEntry table[] = {
      {1, 305, 0xFF000001}, {1, 0, 0}, {2, 0, 0},                                   // an empty run
      {3, 306, 0xFF000003}, {3, 0, 0}, {0, 0, 0}, {4, 305, 0xFF000004}, {4, 0, 0},  // past the end of the table
  };
  PageItemNode root, empty, missing, beyond, zero;
  root.style_id = 1;
  empty.style_id = 2;
  missing.style_id = 9;
  beyond.style_id = 4;
  AppendChildItem(root, empty);
  AppendChildItem(root, missing);
  AppendChildItem(empty, beyond);
  AppendChildItem(root, zero);
  const uint8_t kept[4] = {7, 7, 7, 7};
  empty.attributes.Append(305, kept);
  missing.attributes.Append(305, kept);
  beyond.attributes.Append(305, kept);
  beyond.dirty = DirtyLevel::kRebuild;

  ApplyStyleTable(root, table, {});
  EXPECT_EQ(Find(root, 305)->U32(), 0xFF000001u);
  EXPECT_TRUE(empty.attributes.empty());
  EXPECT_EQ(Find(missing, 305)->U32(), 0x07070707u);
  EXPECT_EQ(Find(beyond, 305)->U32(), 0x07070707u);
  EXPECT_EQ(root.dirty, DirtyLevel::kFull);
  EXPECT_EQ(missing.dirty, DirtyLevel::kFull);
  EXPECT_EQ(zero.dirty, DirtyLevel::kFull);
  EXPECT_EQ(beyond.dirty, DirtyLevel::kRebuild);
}

}  // namespace
}  // namespace setup
