/*
 * Drives a list box and a drop-down combo with simulated keys and pointer clicks, then checks the
 * current row, the shown texts and the reports sent out. The two makers bind, fill and focus a
 * widget, so the keys that follow reach it at once. Options travel as owned option lists and the
 * chosen one as a two-byte index into them. Reports pile up over a whole test, so the expected
 * counts are running totals, and a step that must stay silent is proved by an unchanged count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gui/runtime/focus.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/list_box.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

// Only the last letter differs and it starts over after 26 options, so in a list of 30 the rows 0
// and 26 both read "Option A". Tests on long lists therefore compare indexes, not texts.
std::unique_ptr<OptionListData> Options(int n, const char16_t* stem = u"Option ") {
  auto o = std::make_unique<OptionListData>();
  for (int i = 0; i < n; ++i) o->options.push_back({ValueType::kText, stem + std::u16string(1, u'A' + i % 26)});
  return o;
}

// Tags are stored as raw text here; decoding them is left to the widget that gets the list.
std::unique_ptr<OptionListData> Texts(std::initializer_list<std::u16string> texts) {
  auto o = std::make_unique<OptionListData>();
  for (const auto& t : texts) o->options.push_back({ValueType::kText, t});
  return o;
}

// The bytes are those of the by-value parameter, which is gone on return, so the buffer must hold
// a copy of its own.
base::Buffer Index(int16_t i) { return base::Buffer::CopyOf({reinterpret_cast<uint8_t*>(&i), 2}).ReleaseValue(); }

class Lists : public WidgetTest {
 protected:
  // The options go in before the value, because the value is an index into them. Focus comes last,
  // so a test starts with row 0 current and the keys going to the list.
  ListBox* MakeList(int n, int x = 100, int y = 100) {
    ListBox* l = ListBox::Create(main());
    l->view()->SetBounds(x, y, 300, 200);
    Bind(l);
    l->SetFocusable(true);
    l->SetValueFormat(ValueFormat::kOptionList);
    l->SetData(Options(n));
    l->SetValueType(ValueType::kOption);
    l->SetValue(Index(0));
    l->RegisterFocus();
    session->focus().SetFocus(l->view());
    return l;
  }
  // y places the combo on the screen, and with it decides whether there is room for the list
  // below; chosen is the option it shows while closed. The colours set here are the ones a test
  // expects back after a coloured option.
  ComboBox* MakeCombo(int n, int32_t y, int16_t chosen = 0) {
    ComboBox* c = ComboBox::Create(main());
    c->view()->SetBounds(200, y, 320, 36);
    AttributeBuilder b;
    b.U32(attr::kWidth, 320).U32(attr::kHeight, 36).U32(attr::kButtonWidth, 28).U32(attr::kButtonHeight, 28);
    b.U32(attr::kTextColor, 0xffe8e8e8).U32(attr::kFocusedTextColor, 0xfff2b700).U32(attr::kContentX, 10);
    b.U32(attr::kListOwnColors + 2, 0xfff2b700).U32(attr::kListOwnColors + 3, 0xff30363f);
    attrs_ = b;
    c->ApplyAttributes(attrs_.list());
    c->button()->label()->view()->SetForegroundColor(0xffe8e8e8);
    c->button()->SetLabelText(u"\u25BC");
    Bind(c);
    c->SetFocusable(true);
    c->SetValueFormat(ValueFormat::kOptionList);
    c->SetData(Options(n));
    c->SetValueType(ValueType::kOption);
    c->SetValue(Index(chosen));
    c->RegisterFocus();
    session->focus().SetFocus(c->view());
    return c;
  }
  // Outlives MakeCombo, so a test can append further attributes and apply the whole set again.
  AttributeBuilder attrs_;
};

// Rows 0 to 9 are in sight at first, so Page Down goes ten beyond the last of them, 9 + 10 = 19.
// Down on the last row and Up on the first stay put: the arrows do not wrap.
TEST_F(Lists, TwentyFiveOptionsShowTenRowsAndPageByWhatIsHidden) {
  ListBox* l = MakeList(25);
  EXPECT_EQ(l->item_count(), 25);
  EXPECT_EQ(l->visible_rows(), 10);
  Key(key::kPageUp);
  EXPECT_EQ(l->current_index(), 0);  // the first row is in sight
  Key(key::kPageDown);
  EXPECT_EQ(l->current_index(), 19);
  // Gives the scrolling time to finish; only then do the absolute positions tell whether row 19
  // lies fully inside the inner view.
  RunFor(200);
  const View* row = l->item(19)->label()->view();
  EXPECT_LE(row->abs_y() + row->height(), l->inner()->abs_y() + l->inner()->height());
  Key(key::kEnd);
  Key(key::kDown);
  EXPECT_EQ(l->current_index(), 24);
  Key(key::kHome);
  Key(key::kUp);
  EXPECT_EQ(l->current_index(), 0);
}

TEST_F(Lists, AFocusedListShowsItsCurrentRowBeforeAnyKey) {
  ListBox* l = MakeList(4);
  EXPECT_TRUE(l->item(0)->focused());
  // Options and the value given while the list has the focus, as a dialog that is shown again gives them.
  l->SetData(Options(5));
  // The replaced options must show the focus again by themselves, since no key or focus change
  // follows to trigger it.
  EXPECT_TRUE(l->item(0)->focused());
  l->SetValue(Index(3));
  EXPECT_TRUE(l->item(3)->focused());
  EXPECT_FALSE(l->item(0)->focused());
  session->focus().ClearFocus(l->view());
  EXPECT_FALSE(l->item(3)->focused());
}

// Plus and Minus choose at once, without Enter, and report the new index: from row 2 of three Plus
// gives 0, and Minus from there gives 2.
TEST_F(Lists, PlusWrapsAndTheListStaysFocusable) {
  ListBox* l = MakeList(3);
  Key(key::kEnd);
  Key(key::kPlus);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kActivated);
  EXPECT_EQ(reports()[0].detail, 0u);
  EXPECT_TRUE(l->view()->focusable());
  Key(key::kMinus);
  EXPECT_EQ(reports().back().detail, 2u);
}

// Plus moves the current option one place towards the start and Minus one towards the end. Each
// entry of order() is the original index of the option now at that place: C goes from 0 1 2 3
// through 0 2 1 3 to 2 0 1 3.
TEST_F(Lists, AReorderingListMovesTheCurrentOptionAndReportsOnlyEnter) {
  ListBox* l = MakeList(4);
  l->reorders = true;
  Key(key::kDown);
  Key(key::kDown);
  Key(key::kPlus);  // C one place towards the start
  Key(key::kPlus);  // and to the start
  Key(key::kPlus);  // already there: nothing moves
  EXPECT_TRUE(reports().empty()) << "moving chooses nothing";
  EXPECT_EQ(l->order(), (std::vector<uint16_t>{2, 0, 1, 3}));
  EXPECT_EQ(l->current_index(), 0) << "the moved option stays the current one";
  EXPECT_EQ(l->item(0)->shown_text(), u"Option C");
  Key(key::kEnd);
  Key(key::kMinus);  // the last cannot go further
  // The current place is now 2, which holds B, so Minus swaps B with D and gives 2 0 3 1.
  Key(key::kUp);
  Key(key::kMinus);  // B to the end
  EXPECT_EQ(l->order(), (std::vector<uint16_t>{2, 0, 3, 1}));
  EXPECT_EQ(l->item(3)->shown_text(), u"Option B");

  // A click makes an option current; Enter reports the current place.
  const View* row = l->item(1)->view();
  Click(row->abs_x() + 40, row->abs_y() + row->height() / 2);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(l->current_index(), 1);
  Key(key::kEnter);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kActivated);
  // This is the place in the new order, not the original index: place 1 holds option A, whose
  // original index is 0.
  EXPECT_EQ(reports()[0].detail, 1u);
}

TEST_F(Lists, EscapeReportsAndGoesBackToTheChosenOption) {
  ListBox* l = MakeList(5);
  Key(key::kDown);
  Key(key::kDown);
  Key(key::kEscape);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kClosed);
  EXPECT_EQ(l->current_index(), 0);
  // Shows that the keys also start again from the chosen option; from the abandoned row 2 this
  // would reach 3.
  Key(key::kDown);
  EXPECT_EQ(l->current_index(), 1);
}

TEST_F(Lists, AModalPopupEndsWithTheChosenIndexInsteadOfAReport) {
  ListBox* l = MakeList(5);
  host.Popup().modal_active = true;
  keys.queue.clear();
  Key(key::kDown);
  Key(key::kDown);
  testing::ScriptedKeys& k = keys;
  KeyRecord enter;
  enter.rest[0] = key::kEnter;
  // Enter is queued instead of sent with Key, because the modal loop has to read it itself in
  // order to end.
  k.queue.push_back(enter);
  session->app().RunModalLoop();
  EXPECT_TRUE(host.Popup().confirmed);
  EXPECT_EQ(host.Popup().chosen_index, 2);
  EXPECT_TRUE(reports().empty());
  (void)l;
}

TEST_F(Lists, TagsAreDecodedAndShortTextsArePlain) {
  ListBox* l = MakeList(1);
  // The two digits after the tag's letter give the number of characters to show, so 05 cuts "Hello
  // world" to "Hello"; the two colours after it are for the text and the background. The second
  // text breaks off inside its tag and is shown as it stands.
  l->SetData(Texts({u"[:C?05?FF00FF00?FF000000?Hello world", u"[:C?0", u"Plain", u"[:01?W???]"}));
  EXPECT_EQ(l->item_count(), 4);  // a status tag counts as a row unless it is the third of three
  EXPECT_EQ(l->item(0)->shown_text(), u"Hello");
  EXPECT_EQ(l->item(0)->label()->view()->foreground_color(), 0xff00ff00u);
  EXPECT_EQ(l->item(0)->view()->background_color(), 0xff000000u);
  EXPECT_EQ(l->item(1)->shown_text(), u"[:C?0");
  // A second list of another length reuses, adds or drops rows, and no colour of a tag stays behind.
  l->SetData(Texts({u"One", u"Two", u"[:S?08?W????]Disabled"}));
  // Here the status tag is the third of three options, so it gets no row.
  EXPECT_EQ(l->item_count(), 2);
  EXPECT_EQ(l->item(0)->shown_text(), u"One");
  EXPECT_NE(l->item(0)->label()->view()->foreground_color(), 0xff00ff00u);
  // The two rows left over from the list of four must be gone from the content view, not merely
  // uncounted.
  EXPECT_EQ(l->content()->first_child()->next()->next(), nullptr);
  Key(key::kEnd);
  EXPECT_EQ(l->current_index(), 1);
  l->SetData(Options(30));
  EXPECT_EQ(l->item_count(), 30);
  Key(key::kEnd);
  EXPECT_EQ(l->current_index(), 29);
  l->SetData(Texts({u"[:C?00?FF00FF00?FF000000?Hidden", u"Two"}));  // no characters: the reused row shows none
  EXPECT_EQ(l->item(0)->shown_text(), u"");
}

TEST_F(Lists, AComboOpensChoosesAndChangesNothingOnEscape) {
  ComboBox* c = MakeCombo(25, 120, 3);
  EXPECT_EQ(c->shown_text(), u"Option D");
  Key(key::kEnter);
  ASSERT_TRUE(c->open());
  EXPECT_EQ(c->list()->current_index(), 3);
  EXPECT_GT(c->list()->view()->y(), 0);  // room below: it drops down
  Key(key::kPageDown);
  RunFor(200);
  EXPECT_SCREENSHOT(ScreenPart(180, 100, 360, 440), "combo_open_paged");
  Key(key::kEscape);
  EXPECT_FALSE(c->open());
  ASSERT_EQ(reports().size(), 0u);
  EXPECT_EQ(c->shown_text(), u"Option D");
  // Opening again starts from the chosen option 3, not from the row paged to before Escape, so one
  // Down and Enter report 4.
  Key(key::kEnter);
  Key(key::kDown);
  Key(key::kEnter);
  EXPECT_FALSE(c->open());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kActivated);
  EXPECT_EQ(reports()[0].detail, 4u);
  EXPECT_SCREENSHOT(ScreenPart(180, 100, 360, 80), "combo_closed_focused");
}

TEST_F(Lists, AComboNearTheBottomOpensUpwards) {
  ComboBox* c = MakeCombo(25, 700);
  Key(key::kEnter);
  ASSERT_TRUE(c->open());
  EXPECT_LT(c->list()->view()->y(), 0);
  // The list's lower edge may touch the combo's upper edge but not cover it.
  EXPECT_LE(c->list()->view()->abs_y() + c->list()->view()->height(), c->view()->abs_y());
  RunFor(100);
  EXPECT_SCREENSHOT(ScreenPart(180, 300, 360, 460), "combo_open_upwards");
}

// The choice wraps from the last option, 2, to 0 and is reported as if it had been made in the
// open list.
TEST_F(Lists, PlusOnAClosedComboChoosesWithoutOpening) {
  ComboBox* c = MakeCombo(3, 120, 2);
  Key(key::kPlus);
  EXPECT_FALSE(c->open());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].detail, 0u);
  EXPECT_FALSE(c->list()->view()->focusable());  // a closed drop-down stays out of the focus order
}

TEST_F(Lists, PointerClicksAnItemAndAClickElsewhereCloses) {
  ComboBox* c = MakeCombo(6, 120);
  Click(300, 138);
  ASSERT_TRUE(c->open());
  RunFor(50);
  // The row's position is read only after the list has opened and run for a while, as the click
  // needs its place on the screen.
  const View* row = c->list()->item(2)->view();
  Click(row->abs_x() + 40, row->abs_y() + row->height() / 2);
  EXPECT_FALSE(c->open());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].detail, 2u);
  Click(300, 138);
  ASSERT_TRUE(c->open());
  Click(900, 600);
  EXPECT_FALSE(c->open());
}

TEST_F(Lists, StatusTagTurnsTheComboIntoAStatusText) {
  ComboBox* c = MakeCombo(1, 120);
  // Adds hover colours to the set, so that the return from a coloured option can be checked for
  // more than the normal state.
  attrs_.U32(attr::kHoverTextColor, 0xffffffff).U32(attr::kHoverFocusedTextColor, 0xfff2b700);
  c->ApplyAttributes(attrs_.list());
  c->SetData(Texts({u"Auto", u"Manual", u"[:S?0A?R????]Overheated"}));
  c->SetValue(Index(0));
  EXPECT_TRUE(c->status_mode());
  // The status text wins over the value, which still points at "Auto". Its count 0A is
  // hexadecimal: the ten letters of "Overheated".
  EXPECT_EQ(c->shown_text(), u"Overheated");
  EXPECT_FALSE(c->view()->border_on());
  EXPECT_FALSE(c->button()->view()->visible());
  // A third option tagged N instead of S does not switch to status mode, so the value picks the
  // text again.
  c->SetData(Texts({u"Auto", u"[:C?03?FFFF0000?FF000000?Hot!", u"[:N?0A?R????]Overheated"}));
  c->SetValue(Index(1));
  EXPECT_FALSE(c->status_mode());
  EXPECT_EQ(c->shown_text(), u"Hot");  // a colour tag among three options is decoded too
  c->SetValue(Index(0));
  EXPECT_EQ(c->shown_text(), u"Auto");
  EXPECT_EQ(c->text_colors[kNormalSet], 0xffe8e8e8u);  // and its colours do not stay
  EXPECT_EQ(c->text_colors[kHoverSet], 0xffffffffu);
  EXPECT_EQ(c->text_colors[kHoverFocusedSet], 0xfff2b700u);
  // A status of no characters shows nothing, not the freed text of the choice before.
  c->SetData(Texts({u"A choice long enough for the heap", u"Other"}));
  c->SetValue(Index(0));
  EXPECT_EQ(c->label_text(), u"A choice long enough for the heap");
  c->SetData(Texts({u"Auto", u"Manual", u"[:S?00?R????]"}));
  c->SetValue(Index(0));
  EXPECT_TRUE(c->status_mode());
  EXPECT_EQ(c->label_text(), u"");
}

TEST_F(Lists, AChoiceMayTearTheComboDown) {
  ComboBox* c = MakeCombo(4, 120);
  View* v = c->view();
  // The handler removes the combo from its parent while the combo is still handling Enter. After
  // that the test touches neither c nor v.
  on_report() = [&](const testing::Report&) { main()->RemoveChild(v); };
  Key(key::kEnter);
  Key(key::kDown);
  Key(key::kEnter);
  EXPECT_EQ(reports().size(), 1u);
  // A few more rounds would bring out anything that still refers to the removed view.
  Run(3);
}

}  // namespace
}  // namespace gui
