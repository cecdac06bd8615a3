/*
 * Puts horizontal strips and rows on a test screen, steers them with focus changes and key
 * presses, and checks which view ends up focused, where it lies and what was reported. The fixture
 * lends the tests a cell builder and an attribute builder. A test builds its widgets first, then
 * moves the focus, and lets frames run where layout or scrolling must settle before positions are
 * read. Widgets whose callbacks matter go through Bind before the focus moves, and what they sent
 * is read back from reports().
 */
#include <gtest/gtest.h>

#include "gui/runtime/focus.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/strip_and_row.h"
#include "gui/widgets/text_button.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

class StripRow : public WidgetTest {
 protected:
  TextButton* Cell(View* parent, std::u16string_view text, int32_t w, int32_t h) {
    // The cell starts at 0,0 because its container places it; a caller gives only the size.
    // Colours are set explicitly and applied by UpdateColors, so they do not hang on defaults.
    TextButton* b = TextButton::Create(parent);
    b->view()->SetBounds(0, 0, w, h);
    b->background_colors = {0xff2d3440, 0xff3a4250, 0, 0xff343b48, 0xff3a4250};
    b->text_colors = {0xffe8e8e8, 0xfff2b700, 0, 0xffffffff, 0xfff2b700};
    b->label()->view()->SetX(10);
    b->label()->view()->SetVAlign(Align::kCentre);
    b->SetLabelText(text);
    b->UpdateColors();
    b->RegisterFocus();
    return b;
  }
  View* Focused() { return session->focus().focused(); }
  // GoogleTest constructs a new fixture for each test, so this starts empty every time; within one
  // test the calls add up.
  AttributeBuilder attrs;
};

TEST_F(StripRow, AStripWrapsAndScrollsTheFocusedItemIntoSight) {
  HorizontalList* h = HorizontalList::Create(main());
  h->view()->SetBounds(100, 100, 300, 40);
  std::vector<TextButton*> tabs;
  // Five tabs of 110 pixels need 550, while the strip is 300 wide, so the last one can only be
  // seen after scrolling.
  for (int i = 0; i < 5; ++i) tabs.push_back(Cell(h->content(), u"Tab " + std::u16string(1, u'1' + i), 110, 40));
  attrs.U32(attr::kLayoutFirst + 7, 10);
  h->ApplyAttributes(attrs.list());
  session->focus().SetFocus(tabs[0]->view());
  for (int i = 0; i < 4; ++i) Key(key::kRight);
  RunFor(200);
  EXPECT_EQ(Focused(), tabs[4]->view());
  // The last tab must end at 390, which puts its left edge at 280.
  EXPECT_EQ(tabs[4]->view()->abs_x() + 110, 100 + 300 - 10);  // right edge m pixels inside
  // One more step past the last tab wraps to the first, and the strip scrolls all the way back to
  // its leading margin.
  Key(key::kRight);
  RunFor(200);
  EXPECT_EQ(Focused(), tabs[0]->view());
  EXPECT_EQ(tabs[0]->view()->abs_x(), 100 + 10);
  // Without wrapping, Left on the first tab is returned as unhandled and the focus stays put, so a
  // caller can pass the key on.
  h->no_wrap = true;
  EXPECT_FALSE(h->OnKey(key::kLeft));
  EXPECT_EQ(Focused(), tabs[0]->view());
}

TEST_F(StripRow, ARowGrowsToItsCellsAndHighlightsWhileFocused) {
  RowContainer* r = RowContainer::Create(main());
  attrs.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 500).U8(attr::kAutoHeight, 1);
  attrs.U32(attr::kFocusedBackground, 0xff3a4250).U32(attr::kLayoutFirst + 2, 10).U32(attr::kLayoutFirst + 4, 20);
  r->ApplyAttributes(attrs.list());
  Bind(r);
  TextButton* prompt = Cell(r->row(), u"Boot Mode", 200, 40);
  // Cell registers each button for focus, so the prompt has to be taken out again; the value is
  // then the row's one focusable cell.
  prompt->SetFocusable(false);
  TextButton* value = Cell(r->row(), u"UEFI", 150, 40);
  Run(2);
  // No height was given: auto height takes it from the 40 pixel cells. The band is inset by 3
  // pixels above and below, hence 40 - 6 = 34 at y 3.
  EXPECT_EQ(r->row()->height(), 40);
  EXPECT_EQ(r->band()->height(), 34);
  EXPECT_EQ(r->band()->y(), 3);
  session->focus().SetFocus(value->view());
  // Asserted before reports()[0] is read, since indexing an empty vector would be undefined.
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].code, cb::kRowFocus);
  EXPECT_EQ(reports()[0].detail, 0xDEADu);
  EXPECT_EQ(r->band()->background_color(), 0xff3a4250u);
  EXPECT_SCREENSHOT(ScreenPart(90, 90, 520, 60), "row_focused");
  session->focus().ClearFocus(value->view());
  // Gaining and losing focus share the code kRowFocus; only the detail tells them apart, 0xDEAD
  // for entering and 3 for leaving.
  EXPECT_EQ(reports().back().detail, 3u);
  EXPECT_EQ(r->band()->background_color(), 0u);
}

TEST_F(StripRow, ARowStaysFocusedWhileItsComboListOpensMovesAndCloses) {
  RowContainer* r = RowContainer::Create(main());
  attrs.U32(attr::kX, 100).U32(attr::kY, 100).U32(attr::kWidth, 500).U32(attr::kHeight, 40);
  attrs.U32(attr::kFocusedBackground, 0xff3a4250);
  r->ApplyAttributes(attrs.list());
  Bind(r);
  ComboBox* c = ComboBox::Create(r->row());
  c->view()->SetBounds(200, 2, 280, 36);
  c->SetFocusable(true);
  c->SetValueFormat(ValueFormat::kOptionList);
  auto options = std::make_unique<OptionListData>();
  for (const char16_t* t : {u"Balanced", u"Maximum performance", u"Quiet"})
    options->options.push_back({ValueType::kText, t});
  c->SetData(std::move(options));
  c->SetValueType(ValueType::kOption);
  c->RegisterFocus();
  session->focus().SetFocus(c->view());
  ASSERT_EQ(reports().size(), 1u);
  // The list's highlight moving from row to row is no news to the row: it keeps its band and reports no leaving.
  for (KeyActionCode k : {key::kEnter, key::kDown, key::kDown, key::kEscape, key::kEnter, key::kDown, key::kEnter}) {
    // The sequence opens the list, moves and cancels with Escape, then opens it again and chooses
    // with Enter, so both ways of closing are covered. The band is checked after every key, not
    // just at the end.
    Key(k);
    EXPECT_EQ(r->band()->background_color(), 0xff3a4250u) << k;
  }
  EXPECT_FALSE(c->open());
  // Other reports may arrive in between, so the loop excludes just the one that says the row was
  // left.
  for (const auto& report : reports()) EXPECT_FALSE(report.code == cb::kRowFocus && report.detail == 3u);
}

TEST_F(StripRow, ARowKeepsOrHandsOnItsKeysByItsMode) {
  // Focus begins on the last of three cells, where wrapping (index 0) and handing the key to the
  // page (index 3) give different results.
  const struct {
    const char* what;
    uint32_t page_mode, row_mode;
    KeyActionCode key;
    int to;  // 0-2 the row's cells, 3 the item after the row
  } cases[] = {
      {"mode 0 hands Right to the page", 1, 0, key::kRight, 3},
      {"mode 3 wraps Right round its cells", 1, 3, key::kRight, 0},
      {"mode 1 wraps Tab round its cells", 8, 1, key::kTab, 0},
      {"mode 0 hands Tab to the page", 8, 0, key::kTab, 3},
  };
  for (const auto& c : cases) {
    PageContainer* page = PageContainer::Create(main());
    // Builders are local to the loop so that one case's modes do not carry over into the next.
    AttributeBuilder pa;
    pa.U32(attr::kX, 50).U32(attr::kY, 50).U32(attr::kWidth, 800).U32(attr::kHeight, 200);
    pa.U8(attr::kNavigationMode, static_cast<uint8_t>(c.page_mode));
    page->ApplyAttributes(pa.list());
    RowContainer* r = RowContainer::Create(page->inner());
    AttributeBuilder ra;
    ra.U32(attr::kWidth, 500).U32(attr::kHeight, 40).U32(attr::kRowMode, c.row_mode);
    r->ApplyAttributes(ra.list());
    std::vector<View*> views;
    for (int i = 0; i < 3; ++i) views.push_back(Cell(r->row(), u"Cell", 120, 40)->view());
    TextButton* after = Cell(page->inner(), u"After", 120, 40);
    after->view()->SetX(600);
    views.push_back(after->view());
    session->focus().SetFocus(views[2]);
    Key(c.key);
    EXPECT_EQ(Focused(), views[static_cast<size_t>(c.to)]) << c.what;
    // The focused view belongs to the page being removed, so the session's focus is cleared too
    // and a frame runs before the next case builds its own page.
    main()->RemoveChild(page->view());
    session->focus().Clear();
    Run(1);
  }
}

TEST_F(StripRow, AStripThatActivatesOnMovePressesTheItemItMovesTo) {
  HorizontalList* h = HorizontalList::Create(main());
  h->view()->SetBounds(100, 100, 300, 40);
  std::vector<TextButton*> tabs;
  for (int i = 0; i < 3; ++i) {
    tabs.push_back(Cell(h->content(), u"Tab", 90, 40));
    // Each tab gets its own context value, which lets the last check tell which tab was pressed.
    Bind(tabs.back(), kContext + static_cast<uint64_t>(i));
  }
  attrs.U8(attr::kActivateOnMove, 1);
  h->ApplyAttributes(attrs.list());
  session->focus().SetFocus(tabs[0]->view());
  // Drops whatever setting the initial focus reported, so that what follows stems from the key
  // press.
  reports().clear();
  Key(key::kRight);
  EXPECT_EQ(Focused(), tabs[1]->view());
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().code, cb::kActivated);
  EXPECT_EQ(reports().back().context, kContext + 1);
}

}  // namespace
}  // namespace gui
