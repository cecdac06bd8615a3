#include "setup/frontend/page_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "gui/widgets/text_button.h"
#include "gui/widgets/view.h"
#include "setup/frontend/style_table.h"
#include "tests/unit/gui/widget_fixture.h"

namespace setup {
namespace {

// Items as the tests want them: a value and a control per record.
class TableItems : public ItemReader {
 public:
  std::optional<base::Buffer> ReadValue(ItemRecord& record) override {
    ++reads;
    auto it = values.find(&record);
    if (it == values.end()) return std::nullopt;
    base::Result<base::Buffer> b = base::Buffer::Allocate(it->second.size() * 2 + 2);
    std::memset(b->data(), 0, b->size());
    std::memcpy(b->data(), it->second.data(), it->second.size() * 2);
    return std::move(*b);
  }
  std::optional<Control> ControlOf(const ItemRecord& record) override {
    auto it = controls.find(&record);
    if (it == controls.end()) return std::nullopt;
    return it->second;
  }
  std::unique_ptr<gui::DataRecord> WidgetData(PageItemNode&) override { return nullptr; }
  Refreshed RefreshItem(ItemRecord& record, bool callbacks_allowed) override {
    refreshed.push_back(&record);
    Refreshed out = refresh;
    if (!callbacks_allowed) out.change = false;
    return out;
  }

  std::map<const ItemRecord*, std::u16string> values;
  std::vector<const ItemRecord*> refreshed;
  Refreshed refresh;
  std::map<const ItemRecord*, Control> controls;
  int reads = 0;
};

// A page: a container with two buttons and a label.
class PageDisplayTest : public gui::testing::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    context.main_view = main();
    display = std::make_unique<PageDisplay>(*session, context, items);
    page.widget_type = WidgetType::kPageContainer;
    page.style_id = 1;
    page.Own(ItemRecord::Gui(kind::kDialogRoot));
    for (PageItemNode* n : {&first, &second}) {
      n->widget_type = WidgetType::kTextButton;
      n->value_type = gui::ValueType::kText;
      n->Own(ItemRecord::Gui(kind::kStaticText));
      n->style_id = 2;
    }
    label.widget_type = WidgetType::kTextLabel;
    label.value_type = gui::ValueType::kText;
    label.Own(ItemRecord::Gui(kind::kStaticText));
    for (PageItemNode* n : {&first, &second, &label}) AppendChildItem(page, *n);
    ApplyStyleTable(page, kStyles, {});
    items.values[first.record] = u"First";
    items.values[second.record] = u"Second";
    items.values[label.record] = u"Label";
  }
  void TearDown() override {
    display.reset();
    FreeItemTree(page);
    WidgetTest::TearDown();
  }

  static std::u16string ValueOf(const PageItemNode& n) {
    const base::Buffer& v = n.widget->value();
    return std::u16string(reinterpret_cast<const char16_t*>(v.data()), v.size() / 2 - 1);
  }

  static constexpr StyleEntry kStyles[] = {{1, 303, 600}, {1, 304, 400}, {1, 0, 0}, {2, 303, 200},
                                           {2, 304, 40},  {2, 0, 0},     {0, 0, 0}};
  WidgetFactoryContext context;
  TableItems items;
  std::unique_ptr<PageDisplay> display;
  PageItemNode page, first, second, label;
};

TEST_F(PageDisplayTest, AFirstShowMakesTheWidgetsReadsTheValuesAndFocusesTheItemAsked) {
  display->ShowPage(&page, second.record);
  ASSERT_NE(first.widget, nullptr);
  ASSERT_NE(label.widget, nullptr);
  EXPECT_EQ(ValueOf(first), u"First");
  EXPECT_EQ(ValueOf(label), u"Label");
  EXPECT_TRUE(first.widget->view()->focusable());
  EXPECT_FALSE(label.widget->view()->focusable());
  EXPECT_EQ(session->focus().focused(), second.widget->view());
  EXPECT_EQ(display->current_page(), &page);
  EXPECT_EQ(session->display().key_target(), page.widget->view());
  EXPECT_EQ(first.dirty, DirtyLevel::kClean);
  EXPECT_GE(display->refresh_timer(), 0);
}

TEST_F(PageDisplayTest, AfterADialogTheFocusGoesBackToTheItemThatHeldIt) {
  display->ShowPage(&page, nullptr);
  // A dialog over the page, then the page again with its return item: its root, or the item that opened the form
  // (a tab, which can take the focus itself), as dialogs return.
  PageItemNode dialog, button;
  dialog.widget_type = WidgetType::kPageContainer;
  dialog.style_id = 1;
  dialog.Own(ItemRecord::Gui(kind::kDialogRoot));
  button.widget_type = WidgetType::kTextButton;
  button.value_type = gui::ValueType::kText;
  button.Own(ItemRecord::Gui(kind::kStaticText));
  button.style_id = 2;
  AppendChildItem(dialog, button);
  ApplyStyleTable(dialog, kStyles, {});
  items.values[button.record] = u"Ok";
  for (const ItemRecord* return_item : {page.record, first.record}) {
    session->focus().SetFocus(second.widget->view());
    display->ShowPage(&dialog, button.record);
    EXPECT_EQ(session->focus().focused(), button.widget->view());
    display->ShowPage(&page, return_item);
    EXPECT_EQ(session->focus().focused(), second.widget->view()) << (return_item == page.record ? "root" : "item");
  }
  // A page shown afresh, not returned to, focuses the item it is asked to.
  display->ShowPage(&page, first.record);
  EXPECT_EQ(session->focus().focused(), first.widget->view());
  if (dialog.view() != nullptr) main()->RemoveChild(dialog.view());
  FreeItemTree(dialog);
}

TEST_F(PageDisplayTest, ShowingTheSamePageAgainKeepsTheFocusListsAndTheFocus) {
  display->ShowPage(&page, nullptr);
  session->focus().SetFocus(second.widget->view());
  const size_t registered = session->focus().size();
  gui::View* view = first.widget->view();
  display->ShowPage(&page, nullptr);
  EXPECT_EQ(first.widget->view(), view);  // not made again
  EXPECT_EQ(session->focus().size(), registered);
  EXPECT_EQ(session->focus().focused(), second.widget->view());
}

TEST_F(PageDisplayTest, DirtyLevelsDoTheirRefreshAndAreCleared) {
  display->ShowPage(&page, nullptr);
  items.values[first.record] = u"Changed";
  items.values[label.record] = u"Changed too";

  // 3 is no level: it is cleared and nothing is read.
  first.dirty = static_cast<DirtyLevel>(3);
  const int reads = items.reads;
  display->ApplyItemDirtyLevels(page);
  EXPECT_EQ(first.dirty, DirtyLevel::kClean);
  EXPECT_EQ(items.reads, reads);
  EXPECT_EQ(ValueOf(first), u"First");

  first.dirty = DirtyLevel::kValue;
  display->ApplyItemDirtyLevels(page);
  EXPECT_EQ(ValueOf(first), u"Changed");
  EXPECT_EQ(ValueOf(label), u"Label");

  // A rebuild makes the subtree's widgets again and brings them up to date.
  gui::View* old = label.widget->view();
  page.dirty = DirtyLevel::kRebuild;
  display->ApplyItemDirtyLevels(page);
  ASSERT_NE(label.widget, nullptr);
  EXPECT_NE(label.widget->view(), old);
  EXPECT_EQ(ValueOf(label), u"Changed too");
  EXPECT_EQ(page.dirty, DirtyLevel::kClean);
}

TEST_F(PageDisplayTest, EngineConditionsBecomeWidgetStates) {
  using engine::ConditionCode;
  const struct {
    const char* what;
    bool read_only;
    ConditionCode condition;
    ConditionState before;
    ConditionState expected;
  } cases[] = {
      {"plain", false, ConditionCode::kNone, ConditionState::kHidden, ConditionState::kNormal},
      {"read-only without condition", true, ConditionCode::kNone, ConditionState::kNormal, ConditionState::kDisabled},
      {"greyed out", false, ConditionCode::kGreyedOut, ConditionState::kNormal, ConditionState::kDisabled},
      {"suppressed", false, ConditionCode::kSuppressed, ConditionState::kNormal, ConditionState::kHidden},
      {"hidden", false, ConditionCode::kHidden, ConditionState::kNormal, ConditionState::kHidden},
      {"inconsistent keeps the state", false, ConditionCode::kInconsistent, ConditionState::kDisabled,
       ConditionState::kDisabled},
      {"no submit keeps the state", false, ConditionCode::kNoSubmit, ConditionState::kHidden, ConditionState::kHidden},
  };
  std::unique_ptr<ItemRecord> cell = ItemRecord::Engine(kind::kControlCell, {});
  for (const auto& c : cases) {
    items.controls[cell.get()] = {6, c.read_only, c.condition};
    ConditionState state = c.before;
    display->EvaluateItemCondition(state, cell.get());
    EXPECT_EQ(state, c.expected) << c.what;
  }
  // A GUI item of another kind says nothing, whatever is known of it.
  items.controls[first.record] = {6, true, ConditionCode::kSuppressed};
  ConditionState state = ConditionState::kNormal;
  display->EvaluateItemCondition(state, first.record);
  EXPECT_EQ(state, ConditionState::kNormal);
}

TEST_F(PageDisplayTest, ATimedRefreshComesWhenItsCountdownRunsOutAndRereadsItsRow) {
  // A setup row of an engine control whose cell refreshes every second tick.
  PageItemNode row;
  row.Own(ItemRecord::Engine(kind::kSetupRow, {}));
  PageItemNode& cell = AddOwnedChild(row, &row);
  cell.Own(ItemRecord::Engine(kind::kControlCell, {}));
  cell.value_type = gui::ValueType::kText;
  cell.record->refresh_countdown = 1;
  items.values[cell.record] = u"12:00:00";
  items.refresh = {true, false, false, 2};

  EXPECT_TRUE(display->TickItemRefresh(row, true));
  ASSERT_EQ(items.refreshed.size(), 1u);
  EXPECT_EQ(cell.record->refresh_countdown, 2);
  EXPECT_EQ(cell.dirty, DirtyLevel::kValue) << "the new value is shown";
  cell.dirty = DirtyLevel::kClean;

  items.values[cell.record] = u"12:00:01";
  EXPECT_FALSE(display->TickItemRefresh(row, true)) << "one tick of two";
  EXPECT_TRUE(display->TickItemRefresh(row, true));
  EXPECT_EQ(items.refreshed.size(), 2u);
  EXPECT_EQ(cell.dirty, DirtyLevel::kValue);

  // An item without a countdown is never refreshed; one whose next countdown is 0 stops.
  items.refresh.next_countdown = 0;
  cell.record->refresh_countdown = 1;
  EXPECT_TRUE(display->TickItemRefresh(row, true));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(display->TickItemRefresh(row, true));
  EXPECT_EQ(items.refreshed.size(), 3u);
}

TEST(ItemFocusRules, EngineCellsByKindAndGuiItemsByClass) {
  using Control = ItemReader::Control;
  const struct {
    const char* what;
    uint32_t kind;
    WidgetType widget;
    std::optional<Control> control;
    bool focusable;
  } cases[] = {
      {"prompt of a submenu", kind::kPromptCell, WidgetType::kTextLabel, Control{1, false}, true},
      {"prompt of a one-of", kind::kPromptCell, WidgetType::kTextLabel, Control{6, false}, false},
      {"read-only submenu", kind::kPromptCell, WidgetType::kTextLabel, Control{1, true}, false},
      {"cell of a one-of", kind::kControlCell, WidgetType::kComboBox, Control{6, false}, true},
      {"cell of a date", kind::kControlCell, WidgetType::kDateEditor, Control{4, false}, true},
      {"cell of a read-only time", kind::kControlCell, WidgetType::kTimeEditor, Control{5, true}, false},
      {"cell of an action", kind::kControlCell, WidgetType::kTextButton, Control{27, false}, false},
      {"help text", kind::kHelpText, WidgetType::kTextLabel, Control{6, false}, false},
      {"stale control", kind::kControlCell, WidgetType::kComboBox, std::nullopt, false},
  };
  for (const auto& c : cases) {
    PageItemNode node;
    node.widget_type = c.widget;
    node.Own(ItemRecord::Engine(c.kind, {}));
    EXPECT_EQ(ItemTakesFocus(node, c.control), c.focusable) << c.what;
  }
  PageItemNode button;
  button.widget_type = WidgetType::kTextButton;
  button.Own(ItemRecord::Gui(kind::kStaticText));
  EXPECT_TRUE(ItemTakesFocus(button, std::nullopt));
  button.record->kind = 0x10017;
  EXPECT_FALSE(ItemTakesFocus(button, std::nullopt));
  PageItemNode bare;
  bare.widget_type = WidgetType::kTextButton;
  EXPECT_FALSE(ItemTakesFocus(bare, std::nullopt));
}

}  // namespace
}  // namespace setup
