/*
 * Checks the base that widgets share: turning stored values into text and back, and the widget's
 * colours, states, messages, attributes, activation and dragging. The value tests build small byte
 * buffers and need no window. The widget tests use the shared fixture, whose Drag feeds pointer
 * steps through the loop and whose Run and RunFor let it go on, so motion is checked both at
 * release and after it has come to rest. Expected positions follow from the start at 100, 100 that
 * MakeWidget gives.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gui/widgets/widget.h"
#include "gui/widgets/widget_values.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

// Copies the bytes, so the buffer may outlive the local or parameter it was made from.
base::Buffer Bytes(const void* p, size_t n) {
  return base::Buffer::CopyOf({static_cast<const uint8_t*>(p), n}).ReleaseValue();
}
template <typename T>
base::Buffer Num(T v) {
  // The width of the buffer is that of T, so each caller must name the type that fits the value
  // type it tests.
  return Bytes(&v, sizeof v);
}

TEST(ValueFormat, ValuesBecomeText) {
  // The year is two bytes with the low one first: 0x07e8 is 2024. Month and day follow, and the
  // rest of the 16 bytes is 0.
  const uint8_t date[16] = {0xe8, 0x07, 1, 31};
  // The same layout, with hour, minute and second in bytes 4, 5 and 6.
  const uint8_t time[16] = {0, 0, 0, 0, 9, 5, 7};
  // A signed value is widened to 64 bits before it is shown in hex, hence sixteen F for one byte
  // of -1. The smallest 64-bit number has no positive counterpart, so it cannot be handled by
  // simply changing its sign. An unsigned type stays unsigned even in the signed base, and any
  // boolean that is not 0 shows as 1.
  const struct {
    const char* what;
    base::Buffer value;
    ValueType type;
    DisplayBase base;
    std::u16string text;
  } cases[] = {
      {"zero", Num<uint8_t>(0), ValueType::kU8, DisplayBase::kSigned, u"0"},
      {"byte in hex", Num<uint8_t>(255), ValueType::kU8, DisplayBase::kHex, u"FF"},
      {"signed -1 in hex", Num<int8_t>(-1), ValueType::kI8, DisplayBase::kHex, u"FFFFFFFFFFFFFFFF"},
      {"signed -1", Num<int8_t>(-1), ValueType::kI8, DisplayBase::kSigned, u"-1"},
      {"smallest", Num<int64_t>(INT64_MIN), ValueType::kI64, DisplayBase::kSigned, u"-9223372036854775808"},
      {"unsigned from 2^63", Num<uint64_t>(1ull << 63), ValueType::kU64, DisplayBase::kSigned, u"9223372036854775808"},
      {"date month first", Bytes(date, 16), ValueType::kDate, DisplayBase::kSigned, u"01/31/2024"},
      {"time", Bytes(time, 16), ValueType::kTime, DisplayBase::kSigned, u"09:05:07"},
      {"time without seconds", Bytes(time, 16), ValueType::kTimeNoSeconds, DisplayBase::kSigned, u"09:05"},
      {"boolean", Num<uint8_t>(2), ValueType::kBoolean, DisplayBase::kSigned, u"1"},
  };
  for (const auto& c : cases) {
    // A conversion without a result becomes a text that matches no row, so it fails with the row's
    // name.
    EXPECT_EQ(value_format::ValueToText(c.value, c.type, c.base).value_or(u"<none>"), c.text) << c.what;
  }
}

TEST(ValueFormat, TextWithoutTerminatorEndsWithItsBuffer) {
  // Four characters and no zero after them: the size of the buffer has to end the text.
  const char16_t full[4] = {u'a', u'b', u'c', u'd'};
  base::Buffer b = Bytes(full, sizeof full);
  EXPECT_EQ(value_format::ValueToText(b, ValueType::kText, DisplayBase::kSigned).value(), u"abcd");
  // One byte is too short for a 16-bit value, which gives no text and not a partial number.
  EXPECT_FALSE(value_format::ValueToText(Num<uint8_t>(1), ValueType::kU16, DisplayBase::kSigned));
}

TEST(ValueFormat, TextBecomesValues) {
  // In these rows a decimal number ends at the first character that does not belong to it, and
  // empty text is 0, while a wrong letter in hex refuses the whole text. Too large a number stops
  // at the highest value and does not wrap round.
  const struct {
    const char* what;
    std::u16string text;
    DisplayBase base;
    std::optional<uint64_t> value;
  } cases[] = {
      {"blanks and minus", u"  -12", DisplayBase::kSigned, static_cast<uint64_t>(-12)},
      {"trailing letters", u"12ab", DisplayBase::kSigned, 12},
      {"empty", u"", DisplayBase::kSigned, 0},
      {"beyond 64 bits", u"99999999999999999999", DisplayBase::kUnsigned, UINT64_MAX},
      {"hex letter g", u"1g", DisplayBase::kHex, std::nullopt},
      {"sixteen f", u"ffffffffffffffff", DisplayBase::kHex, UINT64_MAX},
  };
  for (const auto& c : cases) {
    std::optional<base::Buffer> v = value_format::TextToValue(c.text, ValueType::kU32, c.base);
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.what;
    if (!v) continue;
    // Eight bytes come back although the type asked for is 32 bits wide; a caller has to cut the
    // value down itself.
    ASSERT_EQ(v->size(), 8u) << c.what;
    uint64_t got;
    // Copied out, since a byte buffer promises no alignment for a 64-bit read.
    std::memcpy(&got, v->data(), 8);
    EXPECT_EQ(got, *c.value) << c.what;
  }
}

TEST(ValueFormat, CountsDigits) {
  // Zero counts as no digits, though it is shown as "0". A minus sign counts, so -100 gives 4.
  EXPECT_EQ(value_format::CountDigitsOf(DisplayBase::kSigned, 0), 0);
  EXPECT_EQ(value_format::CountDigitsOf(DisplayBase::kSigned, -100), 4);
  EXPECT_EQ(value_format::CountDigitsOf(DisplayBase::kHex, 255), 2);
  EXPECT_EQ(value_format::CountDigits(DisplayBase::kSigned, Num<uint64_t>(1ull << 63), ValueType::kU64), 19);
}

class WidgetBase : public WidgetTest {
 protected:
  Widget* MakeWidget(View* parent) {
    Widget* w = Make<Widget>(parent);
    // The drags below press at 110, 110, ten pixels inside this corner.
    w->view()->SetBounds(100, 100, 200, 40);
    return w;
  }
};

TEST_F(WidgetBase, ColoursFollowTheStatePrecedenceAndZeroKeepsTheColour) {
  Widget* w = MakeWidget(main());
  // The entries used here are the third for disabled, the fourth for hover and the fifth for hover
  // with focus. The 0 in the fifth means that no colour is given.
  w->border_colors = {0xff000001, 0xff000002, 0xff000003, 0xff000004, 0};
  w->SetState(WidgetState::kDisabled);
  w->OnFocusIn();
  w->OnPointerEnter({});
  w->UpdateColors();
  EXPECT_EQ(w->border_color, 0xff000003u);  // disabled wins over hover and focus
  w->SetState(WidgetState::kNormal);
  w->UpdateColors();
  EXPECT_EQ(w->border_color, 0xff000003u);  // hover with focus has no colour: kept
  // Only hover is left, so the fourth entry applies and the kept colour is replaced.
  w->OnFocusOut();
  w->UpdateColors();
  EXPECT_EQ(w->border_color, 0xff000004u);
}

TEST_F(WidgetBase, StateHidesAndDisablesTheView) {
  Widget* w = MakeWidget(main());
  w->SetState(WidgetState::kHidden);
  EXPECT_FALSE(w->view()->visible());
  EXPECT_FALSE(w->view()->enabled());
  // Going from hidden to disabled has to show the view again while it stays disabled.
  w->SetState(WidgetState::kDisabled);
  EXPECT_TRUE(w->view()->visible());
  EXPECT_FALSE(w->view()->enabled());
}

class Listener : public Widget {
 public:
  using Widget::Widget;
  // Records the message and does not call the base, so the message stops here.
  void OnNotify(WidgetMessage m) override { messages.push_back(m); }
  std::vector<WidgetMessage> messages;
};

TEST_F(WidgetBase, KeysBecomeMessagesToTheNearestOwnedAncestor) {
  Listener* outer = Make<Listener>(main());
  View* plain = View::Create(outer->inner());  // a view without owner is skipped
  Widget* w = MakeWidget(plain);
  // The message climbs from the widget past the plain view to the listener, and the key counts as
  // handled. Keys without a message return false and leave nothing in the list.
  EXPECT_TRUE(w->OnKey(key::kDown));
  EXPECT_TRUE(w->OnKey(key::kEnd));
  for (KeyActionCode unmapped : {key::kShiftTab, key::kEnter, key::kEscape}) EXPECT_FALSE(w->OnKey(unmapped));
  w->OnNotify(msg::kPointerEnter);  // not passed on by the base
  w->OnNotify(msg::kFocusIn);
  EXPECT_EQ(outer->messages, (std::vector<WidgetMessage>{msg::kDown, msg::kEnd, msg::kFocusIn}));
}

TEST_F(WidgetBase, AttributesApplyInOrderAndANewListDropsTheOldTexts) {
  Widget* w = MakeWidget(main());
  AttributeBuilder first;
  // The fill is set on and then off: records apply in order, so the last one wins.
  first.U32(attr::kX, 40).U32(attr::kWidth, 300).Text(attr::kText, u"Boot").U8(attr::kFillOn, 1).U8(attr::kFillOn, 0);
  // Ids 0 and 999 must do no harm to the records around them. The other two address one element of
  // a range, as first id plus index: the eighth layout parameter and the fourth border colour.
  first.U32(0, 7).U32(999, 7).U32(attr::kLayoutFirst + 7, 12).U32(attr::kBorderColors + 3, 0xff00ff00);
  w->ApplyAttributes(first.list());
  EXPECT_EQ(w->view()->x(), 40);
  EXPECT_EQ(w->view()->width(), 300);
  EXPECT_EQ(w->text.value_or(u""), u"Boot");
  EXPECT_FALSE(w->view()->fill_on());
  EXPECT_EQ(w->layout_params[7], 12);
  EXPECT_EQ(w->border_colors[3], 0xff00ff00u);
  // A record without value bytes reads as 0.
  const WidgetAttribute empty[] = {{attr::kX, {}}, {attr::kFontId, {}}, {attr::kImageId1, {}}};
  w->ApplyAttributes(empty);
  EXPECT_EQ(w->view()->x(), 0);
  // Texts and the list itself belong to the last list applied and go with it, unlike the position.
  w->ApplyAttributes({});
  EXPECT_FALSE(w->text);
  EXPECT_TRUE(w->attributes.empty());
  EXPECT_EQ(w->view()->x(), 0);  // view properties keep their values
}

TEST_F(WidgetBase, ActivationNeedsACallbackAContextAndAFocusableView) {
  Widget* w = MakeWidget(main());
  const struct {
    uint64_t context;
    bool focusable;
    bool reports;
  } cases[] = {{kContext, true, true}, {0, true, false}, {UINT64_MAX, true, false}, {kContext, false, false}};
  for (const auto& c : cases) {
    // Reports pile up across rows, so each row starts from none.
    reports().clear();
    Bind(w, c.context);
    w->SetFocusable(c.focusable);
    w->FireActivated();
    EXPECT_EQ(reports().size(), c.reports ? 1u : 0u) << c.context << " " << c.focusable;
  }
}

TEST_F(WidgetBase, ACallbackMayRemoveTheWidget) {
  Widget* w = MakeWidget(main());
  Bind(w);
  w->SetFocusable(true);
  // Fetched now, since the callback must not go through the widget while it is being removed.
  View* v = w->view();
  on_report() = [&](const testing::Report&) { main()->RemoveChild(v); };
  Ref<View> keep(v);  // as the dispatching view keeps itself while an event is delivered
  // False tells the caller that the widget is gone and must not be touched again.
  EXPECT_FALSE(w->FireActivated());
}

// A widget that drags with fling, on the real loop: the pointer moves 7 pixels every 10 ms (700 pixels a second).
TEST_F(WidgetBase, AFlingTravelsSpeedSquaredOverTwiceTheDeceleration) {
  Widget* w = MakeWidget(main());
  w->kinetic_drag = true;
  w->scroller.axes = DragAxes::kHorizontal;
  w->scroller.tracker.axes = DragAxes::kHorizontal;
  // Without this the stop point would be rounded and the exact distance could not be checked.
  w->scroller.snap = false;
  Drag(110, 110, 110 + 70, 110, 10);
  const int32_t released_at = w->view()->x();
  EXPECT_EQ(released_at, 170);
  // 700 pixels a second brought to rest in half a second is a deceleration of 1400. The distance
  // is 700 * 700 / (2 * 1400) = 175, so the widget stops at 170 + 175 = 345.
  EXPECT_EQ(w->scroller.fling_duration(), 500u);
  EXPECT_EQ(w->scroller.stop_x(), released_at + 175);
  // Longer than the 500 ms of the fling, so it has ended by then.
  RunFor(600);
  EXPECT_EQ(w->view()->x(), released_at + 175);
  EXPECT_FALSE(w->scroller.flinging());
}

TEST_F(WidgetBase, AShortOrSlowDragDoesNotFling) {
  Widget* w = MakeWidget(main());
  w->kinetic_drag = true;
  Drag(110, 110, 118, 110, 8);  // within 10 pixels of the press
  EXPECT_FALSE(w->scroller.flinging());
  Drag(110, 110, 200, 110, 4);  // fewer than five samples
  EXPECT_FALSE(w->scroller.flinging());
}

TEST_F(WidgetBase, SnappingRoundsTheStopPointTowardTheMotion) {
  Widget* w = MakeWidget(main());
  w->kinetic_drag = true;
  w->scroller.axes = DragAxes::kHorizontal;
  w->scroller.tracker.axes = DragAxes::kHorizontal;
  w->scroller.snap_x = 100;
  Drag(110, 110, 180, 110, 10);
  EXPECT_EQ(w->scroller.stop_x() % 100, 0);
  // Unrounded, the fling would stop at 345. The bound is 295, so 200 fails while 300 and 400 pass.
  EXPECT_GE(w->scroller.stop_x(), 170 + 175 - 50);
}

TEST_F(WidgetBase, DragLimitsAreOptionalAndMinusOneIsARealLimit) {
  Widget* w = MakeWidget(main());
  w->drag_to_move = true;
  w->tracker.limits.min_x = -1;
  w->tracker.limits.max_y = 0;
  // Moves by -110 and +190. Unlimited, the widget would reach -10, 290; the limits hold it at -1
  // and 0, which shows that neither value is read as "no limit".
  Drag(110, 110, 0, 300, 5);
  EXPECT_EQ(w->view()->x(), -1);
  EXPECT_EQ(w->view()->y(), 0);
  // Empty limits let it move freely from where it was held: -1 - 5 = -6 and 0 + 190 = 190.
  w->tracker.limits = {};
  Drag(10, 10, 5, 200, 5);
  EXPECT_EQ(w->view()->x(), -6);
  EXPECT_EQ(w->view()->y(), 190);
  // Crossed bounds give the lower one, every time.
  w->tracker.limits.min_x = 50;
  w->tracker.limits.max_x = 20;
  // The pointer alone would bring it to -6 + 300 = 294, beyond both bounds.
  Drag(0, 200, 300, 200, 5);
  EXPECT_EQ(w->view()->x(), 50);
}

TEST_F(WidgetBase, ScrollingIntoViewAnimatesOverOneHundredMilliseconds) {
  Widget* w = MakeWidget(main());
  View* viewport = View::Create(w->inner());
  viewport->SetBounds(0, 0, 200, 40);
  View* content = View::Create(viewport);
  content->SetBounds(0, 0, 200, 400);
  View* child = View::Create(content);
  child->SetBounds(0, 200, 200, 20);
  w->ScrollIntoViewAnimated(content, child, viewport, 0, Widget::Axis::kVertical, 2);
  // A few turns of the loop are not enough to arrive, which tells an animation from a jump.
  Run(3);
  EXPECT_GT(content->y(), -180);
  RunFor(120);
  // The child ends at 200 + 20 = 220 in the content and the viewport is 40 high: 40 - 220 = -180.
  EXPECT_EQ(content->y(), -180);  // the child's bottom meets the viewport's
  w->ScrollIntoViewNow(content, child, viewport, 5, 1);
  // Takes effect at once, with no turn of the loop. The child's top now lies 5 pixels below the
  // viewport's: 200 - 195 = 5.
  EXPECT_EQ(content->y(), -195);
}

}  // namespace
}  // namespace gui
