#include "setup/frontend/widget_factory.h"

#include <gtest/gtest.h>

#include "gui/widgets/page_container.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_label.h"
#include "gui/widgets/view.h"
#include "setup/frontend/style_table.h"
#include "tests/unit/gui/widget_fixture.h"

namespace setup {
namespace {

void OnItem(uint64_t, uint32_t, void*) {}

// A full-screen page: a bare view holding a page container with an engine prompt, a node of the class that makes
// nothing, an active button and a passive label.
class WidgetFactoryTest : public gui::testing::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    context.main_view = main();
    context.on_item_event = OnItem;
    screen.widget_type = WidgetType::kBareView;
    page.widget_type = WidgetType::kPageContainer;
    page.style_id = 1;
    page.Own(ItemRecord::Gui(kind::kDialogRoot));
    prompt.widget_type = WidgetType::kTextLabel;
    prompt.Own(ItemRecord::Engine(kind::kPromptCell, {}));
    nothing.widget_type = WidgetType::kNothing;
    button.widget_type = WidgetType::kTextButton;
    button.active = true;
    button.Own(ItemRecord::Gui(kind::kStaticText));
    label.widget_type = WidgetType::kTextLabel;
    label.Own(ItemRecord::Gui(kind::kStaticText));
    AppendChildItem(screen, page);
    for (PageItemNode* n : {&prompt, &nothing, &button, &label}) AppendChildItem(page, *n);
    ApplyStyleTable(screen, kStyles, {});
  }

  static constexpr StyleEntry kStyles[] = {{1, 301, 40}, {1, 303, 300}, {1, 0, 0}, {0, 0, 0}};
  WidgetFactoryContext context;
  PageItemNode screen, page, prompt, nothing, button, label;
};

TEST_F(WidgetFactoryTest, ATreeGetsItsWidgetsInsideItsContainersAndIsBound) {
  CreateItemTreeWidgets(screen, context);
  UpdateItemTreeWidgets(screen, TreeUpdate::kBind, context);

  ASSERT_TRUE(screen.bare);
  EXPECT_EQ(screen.widget, nullptr);
  EXPECT_EQ(screen.bare->parent(), nullptr);
  EXPECT_EQ(screen.bare->width(), 1024);
  EXPECT_EQ(screen.bare->height(), 768);

  ASSERT_NE(page.widget, nullptr);
  EXPECT_TRUE(page.widget->IsKindOf(gui::PageContainer::kClass));
  EXPECT_EQ(page.widget->view()->parent(), screen.bare.get());
  EXPECT_EQ(page.widget->view()->id(), PageIdentity(page.record));
  EXPECT_EQ(screen.bare->FindById(PageIdentity(page.record)), page.widget->view());
  EXPECT_EQ(page.widget->view()->x(), 40);  // the style run reached the widget
  EXPECT_EQ(page.widget->view()->width(), 300);

  EXPECT_EQ(nothing.widget, nullptr);
  for (PageItemNode* n : {&prompt, &button, &label}) {
    ASSERT_NE(n->widget, nullptr);
    EXPECT_EQ(n->widget->view()->parent(), ContainerViewOf(page));
    EXPECT_EQ(n->widget->callback_context(), reinterpret_cast<uint64_t>(n->record));
  }
  EXPECT_EQ(prompt.widget->callback(), &OnItem);  // engine prompts always report
  EXPECT_EQ(button.widget->callback(), &OnItem);
  EXPECT_EQ(label.widget->callback(), nullptr);
}

TEST_F(WidgetFactoryTest, DestroyedWidgetsAreForgottenAndCanBeMadeAgain) {
  CreateItemTreeWidgets(screen, context);
  gui::View* container = ContainerViewOf(page);
  ASSERT_NE(container, nullptr);

  DestroyItemWidgets(page);
  EXPECT_EQ(page.widget, nullptr);
  EXPECT_EQ(prompt.widget, nullptr);
  EXPECT_EQ(button.widget, nullptr);
  EXPECT_EQ(screen.bare->first_child(), nullptr);

  CreateItemTreeWidgets(screen, context);
  ASSERT_NE(page.widget, nullptr);
  EXPECT_EQ(screen.bare->first_child(), page.widget->view());
  EXPECT_NE(button.widget, nullptr);
  Run(2);  // the new widgets live through loop passes
}

TEST_F(WidgetFactoryTest, RootsGoToTheMainViewAndNodesWithoutContainerStayEmpty) {
  PageItemNode root, child;
  root.widget_type = static_cast<WidgetType>(4242);  // no such class
  child.widget_type = WidgetType::kTextLabel;
  AppendChildItem(root, child);
  CreateItemTreeWidgets(root, context);
  EXPECT_EQ(root.widget, nullptr);
  EXPECT_EQ(child.widget, nullptr);
  UpdateItemTreeWidgets(root, TreeUpdate::kBind, context);  // passes them over

  PageItemNode dialog;
  dialog.widget_type = WidgetType::kTextButton;
  CreateItemTreeWidgets(dialog, context);
  ASSERT_NE(dialog.widget, nullptr);
  EXPECT_EQ(dialog.widget->view()->parent(), main());
  UpdateItemTreeWidgets(dialog, TreeUpdate::kBind, context);
  EXPECT_EQ(dialog.widget->callback_context(), ~uint64_t{0});  // no record
  DestroyItemWidgets(dialog);
  EXPECT_EQ(dialog.widget, nullptr);
}

}  // namespace
}  // namespace setup
