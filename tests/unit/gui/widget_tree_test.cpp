#include <gtest/gtest.h>

#include "gui/runtime/focus.h"
#include "gui/widgets/tree_node.h"
#include "gui/widgets/vertical_list.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Tree : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    list = Make<VerticalList>(main());
    list->view()->SetBounds(100, 100, 360, 240);
    AttributeBuilder b;
    b.U8(attr::kAutoHeight, 1).U8(attr::kHasExpander, 1).U32(attr::kFontSize, 18).U32(attr::kLayoutFirst + 5, 2);
    b.U32(attr::kContentX, 4);
    attrs = b;
    root1 = Node(list->content(), u"Storage");
    disk = Node(root1->holder(), u"SATA Port 1");
    nvme = Node(root1->holder(), u"NVMe Slot");
    hidden = Node(root1->holder(), u"Removed");
    root2 = Node(list->content(), u"Network");
    for (TreeNode* n : {root1, disk, nvme, root2}) n->SetState(WidgetState::kNormal);
    hidden->SetState(WidgetState::kDisabled);
    for (TreeNode* n : {root1, disk, nvme, root2}) n->RegisterFocus();
    session->focus().SetFocus(root1->view());
    Run(2);
  }
  TreeNode* Node(View* parent, std::u16string_view text) {
    TreeNode* n = TreeNode::Create(parent);
    n->view()->SetWidth(340);
    n->view()->SetHeight(23);
    n->SetFocusable(true);
    n->ApplyAttributes(attrs.list());
    n->SetValueType(ValueType::kText);
    n->SetValue(TextValue(text).ReleaseValue());
    return n;
  }
  View* Focused() { return session->focus().focused(); }

  VerticalList* list = nullptr;
  TreeNode *root1 = nullptr, *disk = nullptr, *nvme = nullptr, *hidden = nullptr, *root2 = nullptr;
  AttributeBuilder attrs;
};

TEST_F(Tree, ANodeExpandsAndCollapsesAndItsHiddenChildStaysHidden) {
  const int32_t collapsed = root1->view()->height();
  EXPECT_FALSE(disk->view()->visible());
  Key(key::kRight);
  Run(2);
  EXPECT_TRUE(root1->expanded());
  EXPECT_TRUE(disk->view()->visible());
  EXPECT_FALSE(hidden->view()->visible());
  EXPECT_GT(root1->view()->height(), collapsed + 40);
  EXPECT_EQ(root2->view()->y(), root1->view()->height());  // the list follows the node's new height
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 380, 150), "tree_expanded");
  Key(key::kLeft);
  Run(2);
  EXPECT_FALSE(disk->view()->visible());
  EXPECT_EQ(root1->view()->height(), collapsed);
}

TEST_F(Tree, ArrowsFollowTreeOrder) {
  Key(key::kDown);
  EXPECT_EQ(Focused(), root2->view());  // collapsed: to the next sibling
  Key(key::kUp);
  EXPECT_EQ(Focused(), root1->view());
  Key(key::kRight);
  Key(key::kDown);
  EXPECT_EQ(Focused(), disk->view());
  Key(key::kDown);
  EXPECT_EQ(Focused(), nvme->view());
  Key(key::kDown);  // the last child of an expanded node goes to the parent's next sibling
  EXPECT_EQ(Focused(), root2->view());
  Key(key::kUp);  // and back into the last visible descendant
  EXPECT_EQ(Focused(), nvme->view());
}

TEST_F(Tree, ClicksOnTheExpanderZoneToggleAndTheEdgeZoneActivates) {
  Bind(root1);
  const View* v = root1->view();
  Click(v->abs_x() + 10, v->abs_y() + 10);
  Run(2);
  EXPECT_TRUE(root1->expanded());
  Click(v->abs_x() + root1->inner()->width() - 10, v->abs_y() + 10);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kActivated);
  Click(v->abs_x() + 10, v->abs_y() + 10);
  Run(2);
  EXPECT_FALSE(root1->expanded());
}

// A relayout request keeps the label first among the holder's children; an item that is no tree node is passed
// over, so a node whose last item is such a one is itself the item before its next sibling.
TEST_F(Tree, ARelayoutKeepsTheLabelFirstAndOnlyNodesAreStepsInTreeOrder) {
  Widget* plain = Make<Widget>(root1->holder());
  plain->view()->SetBounds(0, 0, 300, 23);
  Key(key::kRight);
  Run(2);
  disk->OnNotify(msg::kRelayout);
  EXPECT_EQ(root1->holder()->first_child(), root1->label()->view());
  EXPECT_EQ(root1->holder()->last_child(), plain->view());
  session->focus().SetFocus(root2->view());
  Key(key::kUp);
  EXPECT_EQ(Focused(), root1->view());
}

}  // namespace
}  // namespace gui
