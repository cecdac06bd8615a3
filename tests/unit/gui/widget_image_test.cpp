#include <gtest/gtest.h>

#include "gui/widgets/dial_gauge.h"
#include "gui/widgets/image_widgets.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class Images : public WidgetTest {
 protected:
  Images() { with_pictures = true; }
};

template <typename T>
base::Buffer Of(T v) {
  return base::Buffer::CopyOf({reinterpret_cast<uint8_t*>(&v), sizeof v}).ReleaseValue();
}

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

// The pictures themselves: a labelled picture with its text centred, an image button in its focused look, a fade
// button halfway through its slide, and a dial whose needle pictures turn to the value.
TEST_F(Images, ThePicturesAreShownForEachWidgetsStateAndTheDialsNeedlesTurn) {
  using testing::TestPictures;
  LabeledImage* l = LabeledImage::Create(main());
  AttributeBuilder lb;
  lb.U32(attr::kX, 20).U32(attr::kY, 20).U32(attr::kWidth, 96).U32(attr::kHeight, 64).U16(attr::kImageId1, 1);
  lb.U32(attr::kTextColor, 0xff000000);
  l->ApplyAttributes(lb.list());
  const char16_t text[] = u"CPU";
  l->SetValue(base::Buffer::CopyOf(base::AsBytes(text, sizeof text)).ReleaseValue());
  l->SetState(WidgetState::kNormal);
  ImageButton* b = ImageButton::Create(main());
  AttributeBuilder bb;
  bb.U32(attr::kX, 140).U32(attr::kY, 20).U32(attr::kWidth, 32).U32(attr::kHeight, 32);
  bb.U16(attr::kImageId1, 2).U16(attr::kImageId2, 3);
  b->ApplyAttributes(bb.list());
  b->OnFocusIn();
  FadeImageButton* f = FadeImageButton::Create(main());
  f->view()->SetBounds(200, 20, 64, 32);
  f->SetImageId(4);
  DialGauge* d = DialGauge::Create(main());
  AttributeBuilder db;
  db.U32(attr::kX, 20).U32(attr::kY, 100).U32(attr::kWidth, 200).U32(attr::kHeight, 200);
  db.U32(attr::kStartAngle, 0).U32(attr::kEndAngle, 270).U32(attr::kBackgroundColor, 0xffe8e8e8);
  db.Guid(attr::kNeedle1Picture, uefi::MakeGuid("33333333-3333-3333-3333-333333333333"));
  d->ApplyAttributes(db.list());
  d->SetValueType(ValueType::kU16);
  d->SetValue(Of<uint16_t>(300));
  Run(1);
  f->StartTransition();
  RunFor(200);
  const Bitmap shot = ScreenPart(10, 10, 280, 300);
  // The labelled picture's lower half is its own colour, the focused button shows its second picture.
  EXPECT_EQ(shot.at(20, 65), TestPictures::ColorOf(1));
  EXPECT_EQ(shot.at(140, 35), TestPictures::ColorOf(3));
  EXPECT_SCREENSHOT(shot, "image_widgets");
}

}  // namespace
}  // namespace gui
