#include <gtest/gtest.h>

#include <cstring>

#include "gui/runtime/focus.h"
#include "gui/widgets/reorder_containers.h"
#include "gui/widgets/scroll_view.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/vertical_list.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Containers : public WidgetTest {
 protected:
  TextButton* Item(View* parent, std::u16string_view text, int32_t w, int32_t h, int32_t id) {
    TextButton* b = TextButton::Create(parent);
    b->view()->SetWidth(w);
    b->view()->SetHeight(h);
    b->view()->SetId(id);
    b->background_colors = {0xff2d3440, 0xff3a4250, 0, 0xff343b48, 0xff3a4250};
    b->text_colors = {0xffe8e8e8, 0xfff2b700, 0, 0xffffffff, 0xfff2b700};
    b->label()->view()->SetX(10);
    b->label()->view()->SetVAlign(Align::kCentre);
    b->SetLabelText(text);
    b->UpdateColors();
    b->RegisterFocus();
    return b;
  }
  StackContainer* Stack(int32_t x, int32_t y, int32_t w, int32_t h) {
    StackContainer* s = StackContainer::Create(main());
    s->view()->SetBounds(x, y, w, h);
    AttributeBuilder b;
    b.U32(attr::kLayoutFirst, 0).U32(attr::kLayoutFirst + 6, 10).U32(attr::kLayoutFirst + 7, 10);
    attrs_ = b;
    return s;
  }
  AttributeBuilder attrs_;
};

// A list's relayout request puts its parent's children back in order and reaches the nearest owner above, past a
// view that has none.
TEST_F(Containers, ARelayoutRequestFromAListReachesTheNearestOwnerAbove) {
  struct Listener : Widget {
    using Widget::Widget;
    void OnNotify(WidgetMessage m) override { heard.push_back(m); }
    std::vector<WidgetMessage> heard;
  };
  Listener* top = Make<Listener>(main());
  View* plain = View::Create(top->inner());
  Ref<ListLayout> layout = MakeRef<ListLayout>();
  plain->SetLayout(layout.get());
  VerticalList* a = Make<VerticalList>(plain);
  VerticalList* b = Make<VerticalList>(plain);
  for (VerticalList* l : {a, b}) l->view()->SetHeight(40);
  b->view()->SendToBack();  // out of the layout's order
  a->OnNotify(msg::kRelayout);
  EXPECT_EQ(plain->first_child(), a->view());
  EXPECT_EQ(b->view()->y(), 40);
  ASSERT_EQ(top->heard.size(), 1u);
  EXPECT_EQ(top->heard[0], msg::kRelayout);
}

TEST_F(Containers, AStackPlacesItemsAndMeasuresToTheLastVisibleOne) {
  StackContainer* s = Stack(100, 100, 200, 300);
  for (int i = 0; i < 3; ++i) Item(s->content(), u"Row", 180, 40, i + 1);
  s->ApplyAttributes(attrs_.list());
  View* c = s->content();
  EXPECT_EQ(c->first_child()->y(), 10);
  EXPECT_EQ(c->first_child()->next()->y(), 60);
  EXPECT_EQ(c->last_child()->y(), 110);
  EXPECT_EQ(s->layout()->extent(), 160);
  c->last_child()->SetVisible(false);
  s->layout()->Arrange(*c);
  EXPECT_EQ(s->layout()->extent(), 110);  // the hidden last row takes no room
  c->first_child()->SetVisible(false);
  s->layout()->Arrange(*c);
  EXPECT_EQ(s->layout()->extent(), 70);  // a hidden first row: measured from 0 (50 - 0 + 20)
}

TEST_F(Containers, HomeAndEndInAVerticalStackScrollItsEndsIntoSight) {
  StackContainer* s = Stack(100, 100, 200, 150);
  std::vector<TextButton*> rows;
  for (int i = 0; i < 8; ++i) rows.push_back(Item(s->content(), u"Row", 180, 40, i + 1));
  s->ApplyAttributes(attrs_.list());
  Run(2);
  session->focus().SetFocus(rows[0]->view());
  Key(key::kEnd);
  RunFor(200);
  EXPECT_EQ(session->focus().focused(), rows[7]->view());
  // The last row's bottom edge meets the inner view's, less the margin.
  EXPECT_EQ(rows[7]->view()->abs_y() + 40, 100 + 150 - 10);
  Key(key::kHome);
  RunFor(200);
  EXPECT_EQ(session->focus().focused(), rows[0]->view());
  EXPECT_EQ(rows[0]->view()->abs_y(), 100 + 10);
}

TEST_F(Containers, AnItemWiderThanTheFlowSettlesOnTheLeftMargin) {
  FlowContainer* f = FlowContainer::Create(main());
  f->view()->SetBounds(100, 100, 300, 200);
  f->ApplyAttributes({});
  TextButton* wide = Item(f->content(), u"Wide", 320, 40, 1);
  Run(2);
  Move(150, 120);
  Press(150, 120);
  for (int i = 1; i <= 4; ++i) {
    PointerState p;
    p.x = 150 + 5 * i;
    p.y = 120;
    p.left = true;
    pointer.states.push_back(p);
    Run(1);
  }
  Run(1);
  EXPECT_EQ(wide->view()->x(), 0);  // the lower bound wins over the right margin it cannot keep
  // A clamp swinging between its two bounds would still be at work when the pass ends.
  EXPECT_FALSE(Env().deferred->any_pending());
  Release(170, 120);
}

TEST_F(Containers, DraggingAStackItemReportsEveryIdInTheNewOrder) {
  StackContainer* s = Stack(100, 100, 200, 300);
  Bind(s);
  Item(s->content(), u"Hard disk", 180, 40, 3);
  Item(s->content(), u"Network", 180, 40, 7);
  TextButton* hidden = Item(s->content(), u"Hidden", 180, 40, 9);
  Item(s->content(), u"USB", 180, 40, 5);
  hidden->SetState(WidgetState::kHidden);
  s->ApplyAttributes(attrs_.list());
  Run(2);
  // "USB" (y 110 in the content) is dragged above "Hard disk"; sideways motion snaps back to the column.
  Drag(150, 100 + 110 + 20, 190, 100 + 5, 12);
  Run(2);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kActivated);
  EXPECT_EQ(reports()[0].detail, 4u);  // the count: all four items, the hidden one included
  View* c = s->content();
  std::vector<int32_t> ids;
  for (View* v = c->first_child(); v; v = v->next()) ids.push_back(v->id());
  EXPECT_EQ(ids[0], 5);
  EXPECT_EQ(c->first_child()->x(), 0);
  EXPECT_EQ(c->first_child()->y(), 10);
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 220, 200), "stack_reordered");
}

TEST_F(Containers, FlowRowsBreakAndAnItemDraggedRightSwapsPastTheMiddle) {
  FlowContainer* f = FlowContainer::Create(main());
  f->view()->SetBounds(100, 100, 300, 200);
  AttributeBuilder b;
  b.U32(attr::kLayoutFirst + 4, 10).U32(attr::kLayoutFirst + 5, 10);
  f->ApplyAttributes(b.list());
  TextButton* one = Item(f->content(), u"One", 100, 40, 1);
  TextButton* two = Item(f->content(), u"Two", 100, 40, 2);
  TextButton* three = Item(f->content(), u"Three", 100, 40, 3);
  EXPECT_EQ(three->view()->x(), 0);  // 220 + 100 + 10 > 300: a second row
  EXPECT_EQ(three->view()->y(), 50);
  Run(2);
  Drag(130, 120, 175, 120, 10);  // right edge 145 passes the middle of "Two" (160)? not yet at 45 pixels
  Run(2);
  EXPECT_EQ(one->view()->x(), 0);
  Drag(130, 120, 200, 120, 10);
  Run(2);
  EXPECT_EQ(one->view()->x(), 110);
  EXPECT_EQ(two->view()->x(), 0);
  EXPECT_EQ(session->focus().Navigate(FocusList::Move::kLast), two->view());  // the first in key order
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 320, 110), "flow_reordered");
}

TEST_F(Containers, ALongListScrollsByKeysDragAndFling) {
  VerticalList* l = Make<VerticalList>(main());
  l->view()->SetBounds(100, 100, 300, 200);
  l->SetFocusable(false);
  std::vector<TextButton*> rows;
  for (int i = 0; i < 30; ++i) {
    rows.push_back(Item(l->content(), u"Setting " + std::u16string(1, u'A' + i % 26), 280, 30, i));
  }
  session->focus().SetFocus(rows[0]->view());
  for (int i = 0; i < 9; ++i) Key(key::kDown);
  RunFor(200);
  EXPECT_EQ(session->focus().focused(), rows[9]->view());
  EXPECT_EQ(l->content()->y(), 200 - 300);  // the tenth row's bottom meets the list's
  Key(key::kEnd);
  RunFor(200);
  EXPECT_EQ(l->content()->y(), 200 - 900);
  Key(key::kHome);
  RunFor(200);
  EXPECT_EQ(l->content()->y(), 0);
  // A slow drag moves the content with the pointer; a fast one flings it on, and it stops at the end.
  Drag(200, 250, 200, 230, 10);
  EXPECT_EQ(l->content()->y(), -20);
  Drag(200, 280, 200, 130, 6);
  const int32_t released = l->content()->y();
  RunFor(3000);
  EXPECT_LT(l->content()->y(), released);
  EXPECT_GE(l->content()->y(), 200 - 900);
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 320, 220), "list_flung");
}

}  // namespace
}  // namespace gui
