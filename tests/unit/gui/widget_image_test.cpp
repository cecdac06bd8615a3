#include <gtest/gtest.h>

#include "gui/widgets/image_widgets.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Images : public WidgetTest {};

TEST_F(Images, AHoverPictureGoesAwayWhenThePointerLeaves) {
  ImageWidget* w = ImageWidget::Create(main());
  AttributeBuilder b;
  b.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 64).U32(attr::kHeight, 64);
  b.U16(attr::kImageId1, 10).U16(attr::kImageId4, 11);
  w->ApplyAttributes(b.list());
  Move(120, 120);
  EXPECT_TRUE(w->second()->visible());
  Move(400, 400);
  EXPECT_FALSE(w->hovered());
  EXPECT_FALSE(w->second()->visible());
}

TEST_F(Images, AnImageButtonsLooksFollowStateAndTheAlternateSet) {
  ImageButton* b = ImageButton::Create(main());
  AttributeBuilder a;
  a.U16(attr::kImageId1, 1).U16(attr::kImageId2, 2).U16(attr::kImageId4, 4).U16(attr::kImageId5, 5);
  b->ApplyAttributes(a.list());
  b->alternate = true;
  b->OnFocusIn();
  EXPECT_EQ(b->shown_first, 4);
  EXPECT_EQ(b->shown_second, 2);
  b->alternate = false;
  b->selected = true;
  b->UpdateColors();
  EXPECT_EQ(b->shown_first, 1);
  Bind(b);
  b->SetFocusable(true);
  b->selected = false;
  b->SetState(WidgetState::kDisabled);
  b->OnKey(key::kEnter);
  EXPECT_TRUE(reports().empty());  // a disabled button takes no Enter
  b->SetState(WidgetState::kNormal);
  b->OnKey(key::kEnter);
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(Images, ASecondTransitionFinishesTheFirstAtOnce) {
  FadeImageButton* f = FadeImageButton::Create(main());
  f->view()->SetBounds(100, 100, 120, 60);
  Run(1);
  f->StartTransition();
  RunFor(100);
  EXPECT_GT(f->first()->x(), 0);
  f->StartTransition();
  EXPECT_EQ(f->first()->x(), 0);  // the first slide ends at once: the picture is at its place
  Run(1);
  EXPECT_GT(f->first()->x(), 100);  // and the new slide starts from the right
  RunFor(500);
  EXPECT_EQ(f->first()->x(), 0);
  EXPECT_FALSE(f->running());
  EXPECT_EQ(f->second()->alpha(), 0);
  // A press reports with a context, focusable or not; without one it reports nothing.
  Bind(f);
  Click(150, 120);
  EXPECT_EQ(reports().size(), 1u);
  f->SetCallbackContext(0);
  Click(150, 120);
  EXPECT_EQ(reports().size(), 1u);
}

}  // namespace
}  // namespace gui
