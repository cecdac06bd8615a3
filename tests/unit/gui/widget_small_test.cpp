#include <gtest/gtest.h>

#include <cstring>

#include "gui/widgets/dial_gauge.h"
#include "gui/widgets/small_widgets.h"
#include "gui/widgets/text_label.h"
#include "protocols/image_resource.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

template <typename T>
base::Buffer Of(T v) {
  return base::Buffer::CopyOf({reinterpret_cast<uint8_t*>(&v), sizeof v}).ReleaseValue();
}

class Small : public WidgetTest {};

TEST_F(Small, TheDialsScaleNumbersAndItsNeedlesTurn) {
  DialGauge* d = DialGauge::Create(main());
  AttributeBuilder b;
  b.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 200).U32(attr::kHeight, 200);
  b.U32(attr::kStartAngle, 0).U32(attr::kEndAngle, 180).U32(attr::kBackgroundColor, 0xffe8e8e8);
  d->ApplyAttributes(b.list());
  EXPECT_EQ(d->ScaleNumbers(), (std::vector<std::u16string>{u"", u"150", u"300", u"450", u"600", u"750", u"900"}));
  d->end_angle = 360;
  EXPECT_EQ(d->ScaleNumbers().size(), 12u);  // the tick at 360 is the first one again
  d->end_angle = 270;
  d->SetValueType(ValueType::kU16);
  d->SetValue(Of<uint16_t>(450));
  EXPECT_EQ(d->needle(0)->rotation(), 225);
  EXPECT_EQ(d->needle(1)->rotation(), 225);
  EXPECT_EQ(d->value_text(), u"450");
  d->SetValue(Of<uint32_t>(0x10000 + 900));  // only the first two bytes count
  EXPECT_EQ(d->needle(0)->rotation(), 360);
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 220, 220), "dial_gauge");
}

TEST_F(Small, ASwitchReportsTheOtherValueForAClickOnTheOtherHalf) {
  ToggleSwitch* t = ToggleSwitch::Create(main());
  AttributeBuilder b;
  b.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 120).U32(attr::kHeight, 32);
  b.U32(attr::kBackgroundColor, 0xff2d3440).U32(attr::kTextColor, 0xffe8e8e8).U8(attr::kFocusable, 1);
  t->ApplyAttributes(b.list());
  Bind(t);
  auto toggles = [] {
    std::vector<uint32_t> v;
    for (const auto& r : reports()) {
      if (r.code == cb::kActivated) v.push_back(r.detail);
    }
    return v;
  };
  t->SetValue(Of<uint8_t>(1));
  Click(120, 116);  // on, left half: nothing
  Click(160, 116);  // the middle: nothing
  EXPECT_TRUE(toggles().empty());
  Click(200, 116);
  EXPECT_EQ(toggles(), std::vector<uint32_t>{0});
  EXPECT_TRUE(t->on());  // the page sets the value
  t->SetValue(Of<uint8_t>(0));
  Click(120, 116);
  EXPECT_EQ(toggles(), (std::vector<uint32_t>{0, 1}));
  t->SetState(WidgetState::kDisabled);
  t->OnKey(key::kEnter);
  EXPECT_EQ(toggles().size(), 2u);  // a disabled switch ignores Enter too
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 140, 52), "toggle_off");
}

class SmallPictures : public WidgetTest {
 protected:
  SmallPictures() { with_pictures = true; }
};

// The halves show the picture of the state and value; a hover picture goes when the pointer leaves, also from a
// focused switch, which has no picture of its own here; hover-with-focus pictures given as files are shown.
TEST_F(SmallPictures, ASwitchsHoverPictureGoesWhenThePointerLeaves) {
  ToggleSwitch* t = ToggleSwitch::Create(main());
  AttributeBuilder b;
  b.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 120).U32(attr::kHeight, 32);
  b.U8(attr::kFocusable, 1).U16(549, 1).U16(550, 2).U16(555, 3).U16(556, 4);  // normal and hover, on and off
  t->ApplyAttributes(b.list());
  t->SetValue(Of<uint8_t>(1));
  t->RegisterFocus();
  View* halves = t->GetContentView();
  auto shown = [&]() -> Picture* { return halves->background_image_on() ? halves->image() : nullptr; };
  auto picture = [&](uint16_t id) { return images->GetById(protocols::kCursorImagePackage, id).get(); };
  EXPECT_EQ(shown(), picture(1));
  session->focus().SetFocus(t->view());
  Move(150, 116);
  EXPECT_EQ(shown(), picture(3));
  EXPECT_TRUE(t->focused());
  Move(600, 600);
  EXPECT_EQ(shown(), picture(1));
  ToggleSwitch* files = ToggleSwitch::Create(main());
  AttributeBuilder f;
  f.U32(attr::kX, 300).U32(attr::kY, 100).U32(attr::kWidth, 120).U32(attr::kHeight, 32);
  f.U8(attr::kFocusable, 1).U16(555, 3).U16(556, 4);
  f.Guid(509, uefi::MakeGuid("33333333-3333-3333-3333-333333333333"));
  f.Guid(510, uefi::MakeGuid("33333333-3333-3333-3333-333333333334"));
  files->ApplyAttributes(f.list());
  files->SetValue(Of<uint8_t>(0));
  files->RegisterFocus();
  session->focus().SetFocus(files->view());
  Move(350, 116);
  EXPECT_TRUE(files->hovered() && files->focused());
  EXPECT_EQ(files->GetContentView()->image(),
            images->GetById(uefi::MakeGuid("33333333-3333-3333-3333-333333333334"), 0).get());
  Move(600, 600);
  EXPECT_FALSE(files->GetContentView()->background_image_on());  // no normal picture
  // The focused pictures' files come from 507 (on) and 508 (off).
  AttributeBuilder g;
  g.U8(attr::kFocusable, 1).Guid(507, uefi::MakeGuid("44444444-4444-4444-4444-444444444444"));
  g.Guid(508, uefi::MakeGuid("44444444-4444-4444-4444-444444444445"));
  files->ApplyAttributes(g.list());
  files->SetValue(Of<uint8_t>(1));
  EXPECT_EQ(files->GetContentView()->image(),
            images->GetById(uefi::MakeGuid("44444444-4444-4444-4444-444444444444"), 0).get());
}

TEST_F(Small, ALevelBarShowsItsShareOfTheMaximum) {
  LevelBar* l = LevelBar::Create(main());
  l->view()->SetBounds(100, 100, 402, 20);
  l->SetLevel(Of<uint32_t>(50), 0);
  EXPECT_EQ(l->bar()->width(), 200);
  EXPECT_EQ(l->bar()->background_color(), LevelBar::kBarColor);
  l->SetLevel(Of<uint32_t>(1), 3);
  EXPECT_EQ(l->bar()->width(), 400 * 33 / 100);
  l->SetLevel(base::Buffer(), 3);
  EXPECT_EQ(l->bar()->width(), 400 * 33 / 100);
}

TEST_F(Small, ABusyIndicatorStepsThroughItsSequence) {
  BusyIndicator* b = BusyIndicator::Create(main());
  b->view()->SetBounds(100, 100, 32, 32);
  b->SetStyle(1);
  EXPECT_EQ(b->PictureId(), 1854);
  step_ms = 11;
  b->SetRunning(true);
  RunFor(40);
  EXPECT_EQ(b->PictureId(), 1853);
  RunFor(33 * 9);
  EXPECT_EQ(b->PictureId(), 1854);  // ten steps: once round the sequence
  b->SetRunning(false);
  const uint16_t stopped = b->PictureId();
  RunFor(200);
  EXPECT_EQ(b->PictureId(), stopped);
  b->still_picture = 1837;
  EXPECT_EQ(b->PictureId(), 1837);
}

// A label sizes itself to its text, at least to its minimum height; a value without text collapses it and leaves
// the element showing the old text, which the label still holds.
TEST_F(Small, ALabelSizesToItsTextAndKeepsTheOldTextForAnEmptyValue) {
  TextLabel* l = TextLabel::Create(main());
  AttributeBuilder b;
  b.U32(attr::kX, 100).U32(attr::kY, 100).U8(attr::kAutoHeight, 1).U8(attr::kAutoWidth, 1);
  b.U16(attr::kMinimumHeight, 60);
  l->ApplyAttributes(b.list());
  l->SetValueType(ValueType::kText);
  l->SetValue(TextValue(u"Fan").ReleaseValue());
  EXPECT_EQ(l->view()->height(), 60);  // the text is lower than the minimum
  EXPECT_EQ(l->view()->width(), l->label()->view()->width());
  EXPECT_GT(l->view()->width(), 0);
  l->SetValue(TextValue(u"").ReleaseValue());
  EXPECT_EQ(l->view()->width(), 0);
  EXPECT_EQ(l->view()->height(), 0);
  EXPECT_EQ(l->shown_text(), u"Fan");
  l->SetValue(TextValue(u"CPU fan").ReleaseValue());
  EXPECT_EQ(l->shown_text(), u"CPU fan");
  EXPECT_EQ(l->view()->height(), 60);
}

// Clicks report code 32 with or without a context, but not while disabled; leaving the hover brings back the
// normal background even when that is clear; a full-width label reports Enter and lets Tab pass, and a label that
// takes the focus and reports activates on Enter too.
TEST_F(Small, LabelsReportClicksAndEnterAndRestoreTheirPlainLook) {
  TextLabel* l = TextLabel::Create(main());
  l->view()->SetBounds(100, 100, 200, 40);
  l->background_colors[kHoverSet] = 0xff336699;
  Bind(l, 0);
  Click(150, 120);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kLabelClicked);
  EXPECT_EQ(l->view()->background_color(), 0xff336699u);  // still under the pointer
  Move(600, 600);
  EXPECT_EQ(l->view()->background_color(), 0u);
  l->SetState(WidgetState::kDisabled);
  Click(150, 120);
  EXPECT_EQ(reports().size(), 1u);
  FullWidthLabel* f = FullWidthLabel::Create(main());
  Bind(f);
  EXPECT_FALSE(f->OnKey(key::kTab));
  EXPECT_TRUE(f->OnKey(key::kEnter));
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[1].code, cb::kActivated);
  // A label that takes the focus and reports (a password's prompt) activates on Enter; one that does not, not.
  TextLabel* prompt = TextLabel::Create(main());
  Bind(prompt);
  prompt->SetFocusable(false);
  EXPECT_FALSE(prompt->OnKey(key::kEnter));
  prompt->SetFocusable(true);
  EXPECT_TRUE(prompt->OnKey(key::kEnter));
  ASSERT_EQ(reports().size(), 3u);
  EXPECT_EQ(reports()[2].code, cb::kActivated);
}

TEST_F(Small, ASeparatorIsATwoPixelLineAcrossItsInnerView) {
  SeparatorLine* s = SeparatorLine::Create(main());
  AttributeBuilder b;
  b.U32(attr::kX, 100).U32(attr::kWidth, 500).U32(attr::kHeight, 30).U32(attr::kY, 100);
  s->ApplyAttributes(b.list());
  EXPECT_EQ(s->line()->width(), 500);
  EXPECT_EQ(s->line()->height(), 2);
  EXPECT_EQ(s->line()->y(), 15);
  EXPECT_EQ(s->line()->foreground_color(), 0xffffffffu);
  // Two rows of the line's colour across the inner view, nothing above or below.
  AttributeBuilder grey;
  grey.U32(attr::kTextColor, 0xff404040);
  s->ApplyAttributes(grey.list());
  const Bitmap shot = ScreenPart(100, 114, 500, 4);
  for (int32_t x : {0, 250, 499}) {
    EXPECT_EQ(shot.at(x, 1), 0xff404040u) << x;
    EXPECT_EQ(shot.at(x, 2), 0xff404040u) << x;
    EXPECT_NE(shot.at(x, 0), 0xff404040u) << x;
    EXPECT_NE(shot.at(x, 3), 0xff404040u) << x;
  }
}

}  // namespace
}  // namespace gui
