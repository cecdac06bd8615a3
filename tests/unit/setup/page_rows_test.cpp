#include "setup/frontend/page_rows.h"

#include <gtest/gtest.h>

namespace setup {
namespace {

uint32_t KindOf(const PageRow& row) { return row.parent_id == 0 ? kind::kDialogRoot : kind::kStaticText; }

TEST(PageRowsTest, RowsBecomeATreeUnderTheRootAndAreStyled) {
  const PageRow rows[] = {
      {0, 0, gui::ValueType::kNone, WidgetType::kPageContainer, 0, 1, 0x1000},
      {0, 77, gui::ValueType::kNone, WidgetType::kTextLabel, 1, 2, 0x1001},
      {0x40, 78, gui::ValueType::kNone, WidgetType::kTextButton, 1, 3, 0x1002},
      {0, 79, gui::ValueType::kNone, WidgetType::kTextLabel, 3, 4, 0x1001},
      {0, 80, gui::ValueType::kNone, WidgetType::kTextLabel, 9, 5, 0x1001},  // its parent is not on the page
  };
  const StyleEntry styles[] = {{0x1001, 305, 0xFFEEEEEE}, {0x1001, 0, 0}, {0, 0, 0}};
  PageTree page = BuildPageFromRows(rows, kind::kDialogRoot, {KindOf, true}, styles, {});

  ASSERT_EQ(page.count, 5u);
  ASSERT_EQ(page.root, &page.nodes[0]);
  EXPECT_EQ(page.root->first_child, &page.nodes[1]);
  EXPECT_EQ(page.nodes[1].next, &page.nodes[2]);
  EXPECT_EQ(page.nodes[2].first_child, &page.nodes[3]);
  EXPECT_EQ(page.nodes[4].parent, nullptr);

  EXPECT_FALSE(page.nodes[1].active);
  EXPECT_TRUE(page.nodes[2].active);
  EXPECT_EQ(page.nodes[2].record->gui->handler_or_data, 0x40u);
  EXPECT_EQ(page.nodes[2].record->gui->string_id, 78u);
  EXPECT_EQ(page.nodes[2].record->kind, kind::kStaticText);
  EXPECT_EQ(page.nodes[3].attributes.list()[0].U32(), 0xFFEEEEEEu);
  EXPECT_TRUE(page.nodes[4].attributes.empty());  // not in the tree, so not styled
  EXPECT_EQ(page.nodes[3].dirty, DirtyLevel::kFull);

  // A page without a row of its root kind has no root.
  EXPECT_EQ(BuildPageFromRows(rows, kind::kPopupRoot, {KindOf, true}, styles, {}).root, nullptr);
}

}  // namespace
}  // namespace setup
