// Every widget on one screen, driven by random keys and pointer input on the real loop: nothing may crash, hang or
// leak (the sanitizers watch), and the loop must keep running.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "gui/runtime/focus.h"
#include "gui/widgets/clock_display.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/date_time_editor.h"
#include "gui/widgets/dial_gauge.h"
#include "gui/widgets/edit_box.h"
#include "gui/widgets/fan_curve.h"
#include "gui/widgets/image_widgets.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/list_item.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/reorder_containers.h"
#include "gui/widgets/slide_panel.h"
#include "gui/widgets/small_widgets.h"
#include "gui/widgets/strip_and_row.h"
#include "gui/widgets/tree_node.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

// The buffer holds the raw bytes of v, so the type argument sets its length: Of<int16_t>(2) gives
// 2 bytes, Of<uint64_t>(35) gives 8. T has to be a plain type whose bytes can be copied.
template <typename T>
base::Buffer Of(T v) {
  return base::Buffer::CopyOf({reinterpret_cast<uint8_t*>(&v), sizeof v}).ReleaseValue();
}

// Gives the widgets a callback to call without storing anything, unlike Recorder(), whose list
// grows with each report.
void Ignore(uint64_t, uint32_t, void*) {}

// Holds the data the widgets refer to as well as building them. TearDown() destroys the session,
// and with it the widgets, before the members of this class go, so the attribute lists outlast
// their users.
class Gallery : public WidgetTest {
 protected:
  // SetUp() reads the flag once, when it decides whether to create the image cache, so setting it
  // in a test body would be too late.
  Gallery() { with_pictures = true; }
  // Creates a widget that can take the focus and can report. The context is 1 because a widget may
  // stay silent with a context of 0, as FadeImageButton does.
  template <typename W>
  W* Place(View* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    W* widget = Make<W>(parent);
    widget->view()->SetBounds(x, y, w, h);
    widget->SetCallbackContext(1);
    widget->SetCallback(&Ignore);
    widget->SetFocusable(true);
    widget->RegisterFocus();
    return widget;
  }
  // Makes a button for the inside of a container, so its position starts at 0, 0. Unlike Place()
  // it sets no callback and no context.
  TextButton* Button(View* parent, std::u16string_view text, int32_t w, int32_t h) {
    TextButton* b = TextButton::Create(parent);
    b->view()->SetBounds(0, 0, w, h);
    b->background_colors = {0xff2d3440, 0xff3a4250, 0, 0xff343b48, 0xff3a4250};
    b->text_colors = {0xffe8e8e8, 0xfff2b700, 0, 0xffffffff, 0xfff2b700};
    b->label()->view()->SetX(8);
    b->label()->view()->SetVAlign(Align::kCentre);
    b->SetLabelText(text);
    // Comes after the two colour tables are filled, so that the button takes its look from them.
    b->UpdateColors();
    b->RegisterFocus();
    return b;
  }
  // Fills the page from top to bottom, then the pictures, then the editors and strips. Attributes
  // follow one pattern throughout: fill a local builder, put a copy in keep_, and apply the list
  // of that copy.
  void Build() {
    PageContainer* page = Place<PageContainer>(main(), 0, 0, 1024, 768);
    View* p = page->inner();
    p->SetBounds(0, 0, 1024, 768);
    auto options = std::make_unique<OptionListData>();
    // Runs from "Choice A" to "Choice Y", as u'A' + 24 is u'Y'.
    for (int i = 0; i < 25; ++i)
      options->options.push_back({ValueType::kText, u"Choice " + std::u16string(1, u'A' + i)});
    ComboBox* combo = Place<ComboBox>(p, 40, 40, 300, 36);
    AttributeBuilder ca;
    ca.U32(attr::kWidth, 300).U32(attr::kHeight, 36).U32(attr::kButtonWidth, 28).U32(attr::kButtonHeight, 28);
    ca.U32(attr::kTextColor, 0xffe8e8e8).U32(attr::kContentX, 10);
    keep_.push_back(ca);
    // Takes the list of the stored copy and not of ca, which is gone when Build() returns while
    // the combo box lives on.
    combo->ApplyAttributes(keep_.back().list());
    combo->SetValueFormat(ValueFormat::kOptionList);
    combo->SetData(std::move(options));
    combo->SetValueType(ValueType::kOption);
    combo->SetValue(Of<int16_t>(2));
    EditBox* edit = Place<EditBox>(p, 40, 100, 300, 36);
    edit->SetValueFormat(ValueFormat::kUnsigned8);
    edit->SetData(std::make_unique<NumericLimits>(ValueFormat::kUnsigned8, 0, 200, 5, DisplayBase::kSigned));
    edit->SetValueType(ValueType::kU8);
    // The value goes in as 8 bytes although its type is kU8; the keypad test fills its number box
    // the same way.
    edit->SetValue(Of<uint64_t>(35));
    EditBox* password = Place<EditBox>(p, 40, 150, 300, 36);
    password->SetData(std::make_unique<TextLimits>(0, 10));
    password->SetValueType(ValueType::kPassword);
    password->SetValue(TextValue(u"").ReleaseValue());
    // Both boxes get the same attributes, but each from its own entry in keep_, as ea ends with
    // each round.
    for (EditBox* e : {edit, password}) {
      AttributeBuilder ea;
      ea.U32(attr::kTextColor, 0xffe8e8e8).U32(attr::kHMargin, 8).U32(attr::kVMargin, 4);
      keep_.push_back(ea);
      e->ApplyAttributes(keep_.back().list());
      e->UpdateColors();
    }
    ToggleSwitch* toggle = Place<ToggleSwitch>(p, 40, 200, 120, 32);
    AttributeBuilder tga;
    tga.U32(attr::kBackgroundColor, 0xff2d3440).U32(attr::kTextColor, 0xffe8e8e8).U32(attr::kWidth, 120);
    keep_.push_back(tga);
    toggle->ApplyAttributes(keep_.back().list());
    toggle->SetValue(Of<uint8_t>(1));
    DialGauge* dial = Place<DialGauge>(p, 380, 40, 200, 200);
    AttributeBuilder da;
    da.U32(attr::kStartAngle, 0).U32(attr::kEndAngle, 270);
    // TestPictures ignores the GUID of a firmware file and draws the needle for whichever one it
    // is asked for.
    da.Guid(attr::kNeedle1Picture, uefi::MakeGuid("33333333-3333-3333-3333-333333333333"));
    keep_.push_back(da);
    dial->ApplyAttributes(keep_.back().list());
    dial->SetValueType(ValueType::kU16);
    dial->SetValue(Of<uint16_t>(300));
    // Hides the fixture's clock member for the rest of Build(); the manual clock is out of reach
    // by that name here.
    ClockDisplay* clock = Place<ClockDisplay>(p, 620, 40, 170, 36);
    clock->ApplyAttributes({});
    LevelBar* level = Place<LevelBar>(p, 620, 100, 300, 16);
    level->SetLevel(Of<uint32_t>(60), 0);
    StackContainer* stack = Place<StackContainer>(p, 40, 260, 220, 200);
    // The view ids run from 0 to 3, so the four entries can be told apart. They are added before
    // the container gets its layout attributes.
    for (int i = 0; i < 4; ++i)
      Button(stack->content(), u"Boot " + std::u16string(1, u'1' + i), 200, 36)->view()->SetId(i);
    AttributeBuilder sa;
    sa.U32(attr::kLayoutFirst + 6, 8).U32(attr::kLayoutFirst + 7, 8);
    keep_.push_back(sa);
    stack->ApplyAttributes(keep_.back().list());
    FlowContainer* flow = Place<FlowContainer>(p, 300, 280, 320, 120);
    for (int i = 0; i < 5; ++i) Button(flow->content(), u"Tile " + std::u16string(1, u'1' + i), 90, 36);
    AttributeBuilder fa;
    fa.U32(attr::kLayoutFirst + 4, 10).U32(attr::kLayoutFirst + 5, 10);
    keep_.push_back(fa);
    flow->ApplyAttributes(keep_.back().list());
    VerticalList* list = Place<VerticalList>(p, 660, 160, 320, 200);
    AttributeBuilder ta;
    ta.U8(attr::kAutoHeight, 1).U8(attr::kHasExpander, 1).U32(attr::kFontSize, 18);
    // Both ids lie in the range 590 to 619, so they are drawn as 12 x 12 icons. Their colours
    // differ: 599 % 6 is 5 and 600 % 6 is 0.
    ta.U16(attr::kExpandedImage, 599).U16(attr::kCollapsedImage, 600);
    // Stored once for all the tree nodes: the loops below read keep_.back() each time, which works
    // as long as nothing in them adds to keep_.
    keep_.push_back(ta);
    for (int n = 0; n < 3; ++n) {
      TreeNode* node = TreeNode::Create(list->content());
      node->view()->SetBounds(0, 0, 300, 23);
      node->SetFocusable(true);
      node->ApplyAttributes(keep_.back().list());
      node->SetValueType(ValueType::kText);
      node->SetValue(TextValue(u"Group " + std::u16string(1, u'A' + n)).ReleaseValue());
      node->SetState(WidgetState::kNormal);
      node->RegisterFocus();
      // Children go into the node's holder and not into the list, which makes a tree of three
      // groups with three items each.
      for (int c = 0; c < 3; ++c) {
        TreeNode* child = TreeNode::Create(node->holder());
        child->view()->SetBounds(0, 0, 280, 23);
        child->SetFocusable(true);
        child->ApplyAttributes(keep_.back().list());
        child->SetValueType(ValueType::kText);
        child->SetValue(TextValue(u"Item " + std::u16string(1, u'1' + c)).ReleaseValue());
        child->SetState(WidgetState::kNormal);
        child->RegisterFocus();
      }
    }
    FanCurve* fan = Place<FanCurve>(p, 300, 480, 515, 266);
    FanCurveTable table;
    // The points run from 20 to 80 degrees in steps of 15, while y falls from 200 to 40 in steps
    // of 40. For k = 2 that is 50 degrees at y = 120.
    for (int k = 0; k < 5; ++k) {
      table.curves[FanCurveTable::kManual].x[k] = XOfTemperature(20 + 15 * k);
      table.curves[FanCurveTable::kManual].y[k] = 200 - 40 * k;
    }
    // The serialized table is kept in a member because the attribute is given a pointer and a
    // size; a local array would end with Build().
    fan_table_ = table.Serialize();
    AttributeBuilder fna;
    fna.Bytes(attr::kFanTable, {fan_table_.data(), fan_table_.size()}).U32(attr::kBackgroundColor, 0xff262c35);
    keep_.push_back(fna);
    fan->ApplyAttributes(keep_.back().list());
    // One small button for each point of the curve, at the same coordinates as in the table above.
    // The two loops have to change together, or the buttons and the curve drift apart.
    for (int k = 0; k < 5; ++k) {
      TextButton* pt = TextButton::Create(fan->GetContentView());
      pt->view()->SetBounds(XOfTemperature(20 + 15 * k), 200 - 40 * k, 14, 14);
      pt->background_colors[kNormalSet] = 0xfff2b700;
      pt->UpdateColors();
    }
    // The mode is set once the table and the five point buttons exist, and it matches the kManual
    // curve filled above.
    fan->SetMode(FanCurve::kManualMode);
    SeparatorLine* line = Place<SeparatorLine>(p, 40, 470, 220, 10);
    line->ApplyAttributes({});
    BuildPictures(p);
    BuildEditorsAndStrips(p);
    // Comes last, when the widgets of all three build steps have registered for the focus.
    session->focus().FocusFirst();
  }
  // The picture widgets and the list items over the tests' own pictures.
  void BuildPictures(View* p) {
    LabeledImage* labeled = Place<LabeledImage>(p, 40, 500, 96, 64);
    AttributeBuilder la;
    // The picture widgets use the ids 1 to 6 between them, one for each of the six colours, so a
    // picture in the wrong place shows on the screenshot.
    la.U32(attr::kWidth, 96).U32(attr::kHeight, 64).U16(attr::kImageId1, 1);
    keep_.push_back(la);
    labeled->ApplyAttributes(keep_.back().list());
    labeled->SetValue(TextValue(u"CPU").ReleaseValue());
    labeled->SetState(WidgetState::kNormal);
    ImageButton* button = Place<ImageButton>(p, 160, 500, 32, 32);
    AttributeBuilder ba;
    ba.U32(attr::kWidth, 32).U32(attr::kHeight, 32).U16(attr::kImageId1, 2).U16(attr::kImageId2, 3);
    keep_.push_back(ba);
    button->ApplyAttributes(keep_.back().list());
    button->UpdateColors();
    FadeImageButton* fade = Place<FadeImageButton>(p, 210, 500, 48, 32);
    AttributeBuilder fia;
    fia.U32(attr::kWidth, 48).U32(attr::kHeight, 32).U16(attr::kImageId1, 4);
    keep_.push_back(fia);
    fade->ApplyAttributes(keep_.back().list());
    fade->UpdateColors();
    for (int i = 0; i < 2; ++i) {
      ListItemButton* item = Place<ListItemButton>(p, 40, 590 + 40 * i, 220, 30);
      AttributeBuilder ia;
      ia.U32(attr::kHeight, 30).U32(attr::kItemWidth, 220).U32(attr::kTextColor, 0xff101418);
      ia.U8(attr::kVAlign, 1).U32(attr::kContentX, 18);
      // Gives ids 5 and 6; id 6 wraps round to the first colour.
      ia.U16(attr::kImageId1, static_cast<uint16_t>(5 + i));
      keep_.push_back(ia);
      item->ApplyAttributes(keep_.back().list());
      item->SetValueType(ValueType::kText);
      item->SetValue(TextValue(i == 0 ? u"USB stick" : u"Network").ReleaseValue());
      item->UpdateColors();
    }
  }
  // The date and time editors, a list box, a tab strip, a setup row and the slide-out panel.
  void BuildEditorsAndStrips(View* p) {
    // Starts from all zeros, so the fields not set here have a known value when Of() copies the
    // whole structure. The date editor and the time editor both receive this same structure.
    uefi::Time t{};
    t.Year = 2026, t.Month = 12, t.Day = 29, t.Hour = 9, t.Minute = 30;
    AttributeBuilder da;
    da.U32(attr::kTextColor, 0xffe8e8e8).U32(attr::kFocusedTextColor, 0xfff2b700);
    da.U32(attr::kBackgroundColor, 0xff2d3440).U8(attr::kAutoHeight, 1);
    da.U32(attr::kWidth, 180).U32(attr::kHeight, 30).U32(attr::kFieldWidth, 52);
    keep_.push_back(da);
    DateEditor* date = Place<DateEditor>(p, 830, 260, 180, 30);
    date->ApplyAttributes(keep_.back().list());
    date->SetValueType(ValueType::kDate);
    date->SetValue(Of(t));
    date->SetState(WidgetState::kNormal);
    TimeEditor* time = Place<TimeEditor>(p, 830, 300, 180, 30);
    // Still the list stored for the date editor, as nothing has been added to keep_ since.
    time->ApplyAttributes(keep_.back().list());
    time->SetValueType(ValueType::kTime);
    time->SetValue(Of(t));
    time->SetState(WidgetState::kNormal);
    ListBox* list = Place<ListBox>(p, 830, 345, 180, 150);
    list->SetValueFormat(ValueFormat::kOptionList);
    auto options = std::make_unique<OptionListData>();
    for (int i = 0; i < 6; ++i) options->options.push_back({ValueType::kText, u"Drive " + std::u16string(1, u'A' + i)});
    list->SetData(std::move(options));
    list->SetValueType(ValueType::kOption);
    list->SetValue(Of<int16_t>(0));
    HorizontalList* strip = Place<HorizontalList>(p, 300, 410, 340, 40);
    // Five tabs of 100 pixels need 500, more than the strip's 340, so they cannot all be in view
    // at once.
    for (int i = 0; i < 5; ++i) Button(strip->content(), u"Tab " + std::u16string(1, u'1' + i), 100, 40);
    AttributeBuilder ha;
    ha.U32(attr::kLayoutFirst + 7, 8);
    keep_.push_back(ha);
    strip->ApplyAttributes(keep_.back().list());
    RowContainer* row = Place<RowContainer>(p, 830, 560, 180, 40);
    AttributeBuilder ra;
    // Repeats the position and width passed to Place(); keep the two in step when the row is
    // moved. The same holds for the slide panel below.
    ra.U32(attr::kX, 830).U32(attr::kY, 560).U32(attr::kWidth, 180).U8(attr::kAutoHeight, 1);
    ra.U32(attr::kFocusedBackground, 0xff3a4250).U32(attr::kLayoutFirst + 4, 10);
    keep_.push_back(ra);
    row->ApplyAttributes(keep_.back().list());
    // Button() has already registered it, so the flag is cleared afterwards. Of the two buttons in
    // the row, this leaves Auto to take the focus.
    Button(row->row(), u"Mode", 80, 36)->SetFocusable(false);
    Button(row->row(), u"Auto", 80, 36);
    SlidePanel* panel = Place<SlidePanel>(p, 830, 640, 180, 60);
    AttributeBuilder pa;
    pa.U32(attr::kX, 830).U32(attr::kY, 640).U32(attr::kWidth, 180).U32(attr::kHeight, 60);
    pa.U32(attr::kBackgroundColor, 0xff262c35).U32(attr::kLayoutFirst, 1).U32(attr::kLayoutFirst + 6, 6);
    pa.U32(attr::kLayoutFirst + 7, 6);
    keep_.push_back(pa);
    panel->ApplyAttributes(keep_.back().list());
    // A y of 12 centres a 36 pixel button in the 60 pixel panel: (60 - 36) / 2.
    for (int i = 0; i < 2; ++i)
      Button(panel->items(), u"Tool " + std::u16string(1, u'1' + i), 80, 36)->view()->SetY(12);
  }
  std::deque<AttributeBuilder> keep_;  // stable: widgets keep the lists they were given
  std::array<uint8_t, FanCurveTable::kSize> fan_table_{};
};

// Takes a screenshot of the untouched gallery first, then sends 1500 random inputs. There is
// little to assert afterwards: getting to the end is most of the result.
TEST_F(Gallery, RandomInputBringsNoCrashHangOrLeak) {
  Build();
  Run(3);
  EXPECT_SCREENSHOT(Screen(), "gallery");
  // The fixed seed makes a failing run repeatable with the same build. A widget added to the
  // gallery changes what the same inputs hit.
  std::mt19937 rng(20261229);
  const KeyActionCode actions[] = {key::kLeft,  key::kRight,  key::kUp,   key::kDown,  key::kPageUp,    key::kPageDown,
                                   key::kTab,   key::kEnter,  key::kPlus, key::kMinus, key::kBackspace, key::kEscape,
                                   key::kDigit, key::kLetter, key::kHome, key::kEnd,   key::kSpace};
  for (int i = 0; i < 1500; ++i) {
    const uint32_t r = rng();
    const int32_t x = static_cast<int32_t>(rng() % 1024), y = static_cast<int32_t>(rng() % 768);
    // Two of the five cases are keys, so about 40 percent of the inputs are keys and 20 percent
    // each are moves, clicks and drags.
    switch (r % 5) {
      case 0:
      case 1: {
        const KeyActionCode a = actions[rng() % std::size(actions)];
        // Queues the record directly because Key() would spend two passes on it. The action goes
        // into rest[0], where ScriptedKeys::ActionFor() looks for it.
        keys.queue.push_back({});
        keys.queue.back().rest[0] = a;
        // Every record carries a character, even for actions such as kLeft: a digit from 0 to 9
        // for kDigit, otherwise a letter from a to z.
        keys.queue.back().unicode_char =
            static_cast<char16_t>(a == key::kDigit ? u'0' + rng() % 10 : u'a' + rng() % 26);
        Run(1);
        break;
      }
      case 2:
        Move(x, y);
        break;
      case 3:
        Click(x, y);
        break;
      default:
        Drag(x, y, static_cast<int32_t>(rng() % 1024), static_cast<int32_t>(rng() % 768),
             1 + static_cast<int>(rng() % 8));
        break;
    }
  }
  RunFor(3000);  // every animation and fling ends
  // Random input may well raise error messages, so they are allowed, up to one for each of the
  // 1500 inputs on average.
  EXPECT_FALSE(host.errors.size() > 1500);
  Run(2);
}

}  // namespace
}  // namespace gui
