#include "setup/frontend/item_tree.h"

#include <gtest/gtest.h>

#include <array>

namespace setup {
namespace {

// Three children under a root, linked in order.
struct Family {
  PageItemNode root;
  std::array<PageItemNode, 3> kids;
  Family() {
    for (size_t i = 0; i < kids.size(); ++i) {
      kids[i].style_id = static_cast<uint32_t>(10 + i);
      AppendChildItem(root, kids[i]);
    }
  }
};

TEST(ItemTreeTest, AppendLinksInOrderAndTheFirstChildHasNoSiblingsBefore) {
  PageItemNode parent, only;
  AppendChildItem(parent, only);
  EXPECT_EQ(parent.first_child, &only);
  EXPECT_EQ(only.parent, &parent);
  EXPECT_EQ(only.prev, nullptr);
  EXPECT_EQ(only.next, nullptr);

  Family f;
  EXPECT_EQ(f.root.first_child, &f.kids[0]);
  EXPECT_EQ(f.kids[0].next, &f.kids[1]);
  EXPECT_EQ(f.kids[2].prev, &f.kids[1]);
  EXPECT_EQ(f.kids[2].next, nullptr);
}

TEST(ItemTreeTest, RemovingChildrenRelinksTheirNeighbours) {
  {
    Family f;  // the first of three
    RemoveChildItem(f.root, f.kids[0]);
    EXPECT_EQ(f.root.first_child, &f.kids[1]);
    EXPECT_EQ(f.kids[1].prev, nullptr);
    EXPECT_EQ(f.kids[1].next, &f.kids[2]);
  }
  {
    Family f;  // the middle one
    RemoveChildItem(f.root, f.kids[1]);
    EXPECT_EQ(f.kids[0].next, &f.kids[2]);
    EXPECT_EQ(f.kids[2].prev, &f.kids[0]);
  }
  {
    Family f;  // not a child: nothing changes
    PageItemNode stranger;
    RemoveChildItem(f.root, stranger);
    EXPECT_EQ(f.root.first_child, &f.kids[0]);
    EXPECT_EQ(f.kids[0].next, &f.kids[1]);
    PageItemNode childless;
    RemoveChildItem(childless, f.kids[0]);
    EXPECT_EQ(childless.first_child, nullptr);
  }
}

TEST(ItemTreeTest, FindsGoDepthFirstInPreOrder) {
  Family f;
  PageItemNode grandchild;
  grandchild.style_id = 12;  // the same as the third child, but found first
  AppendChildItem(f.kids[1], grandchild);
  f.root.style_id = 11;
  EXPECT_EQ(FindItemByStyleId(f.root, 12), &grandchild);
  EXPECT_EQ(FindItemByStyleId(f.root, 11), &f.kids[1]);  // the root itself is not a candidate
  EXPECT_EQ(FindItemByStyleId(f.kids[0], 10), nullptr);  // nor is a leaf
  EXPECT_EQ(FindItemByStyleId(f.root, 99), nullptr);

  grandchild.Own(ItemRecord::Gui(kind::kStaticText));
  EXPECT_EQ(FindItemByRecord(grandchild.record, f.root), &grandchild);
  f.root.Own(ItemRecord::Gui(kind::kDialogRoot));
  EXPECT_EQ(FindItemByRecord(f.root.record, f.root), &f.root);
  ItemRecord elsewhere;
  EXPECT_EQ(FindItemByRecord(&elsewhere, f.root), nullptr);
}

TEST(ItemTreeTest, FreeingATreeReleasesOnlyWhatItsNodesOwn) {
  Family f;
  f.kids[0].Own(ItemRecord::Gui(kind::kStaticText));
  const uint8_t colour[4] = {1, 2, 3, 4};
  f.kids[0].attributes.Append(305, colour);
  // A password field and a popup list show records that belong to others: the engine's control, the page's list.
  const engine::ControlHandle control{3, 1, 7};
  auto field = ItemRecord::Engine(kind::kPasswordField, control);
  f.kids[1].record = field.get();
  ItemRecord shared_list;
  f.kids[2].record = &shared_list;

  FreeItemTree(f.root);
  EXPECT_EQ(f.kids[0].record, nullptr);
  EXPECT_TRUE(f.kids[0].attributes.empty());
  EXPECT_EQ(f.kids[1].record, field.get());
  EXPECT_EQ(field->control.page, 3u);
  EXPECT_EQ(field->control.position, 1u);
  EXPECT_EQ(f.kids[2].record, &shared_list);
  EXPECT_EQ(f.root.first_child, &f.kids[0]);  // the links stay; the nodes are the page's
}

TEST(ItemTreeTest, DirtyLevelsAreRaisedAndNeverLowered) {
  const struct {
    DirtyLevel from, wanted, result;
  } cases[] = {
      {DirtyLevel::kClean, DirtyLevel::kValue, DirtyLevel::kValue},
      {DirtyLevel::kCondition, DirtyLevel::kFull, DirtyLevel::kFull},
      {DirtyLevel::kRebuild, DirtyLevel::kFull, DirtyLevel::kRebuild},
      {DirtyLevel::kFull, DirtyLevel::kValue, DirtyLevel::kFull},
  };
  for (const auto& c : cases) {
    DirtyLevel level = c.from;
    RaiseDirty(level, c.wanted);
    EXPECT_EQ(level, c.result);
  }
}

}  // namespace
}  // namespace setup
