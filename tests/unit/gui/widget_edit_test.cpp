/*
 * Types into edit boxes and checks the text being edited, the text shown, the reports and the
 * error messages. MakeBox builds a box from limits, a value type and a value; NumberBox and
 * TextBox wrap it for the two kinds of limits and move the focus to the new box, so keys go to the
 * box made last unless a test moves the focus. Enter is the point where a value is checked,
 * snapped to its step, and then reported or replaced by the saved one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gui/runtime/focus.h"
#include "gui/widgets/edit_box.h"
#include "gui/widgets/page_container.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"

namespace gui {
namespace {

using testing::WidgetTest;

// Packs the number as eight bytes whatever the field's value type, so a kU8 box gets eight bytes
// too.
base::Buffer Number(int64_t v) { return base::Buffer::CopyOf({reinterpret_cast<uint8_t*>(&v), 8}).ReleaseValue(); }

class Edit : public WidgetTest {
 protected:
  EditBox* MakeBox(int32_t y, std::unique_ptr<DataRecord> limits, ValueType type, base::Buffer value,
                   View* parent = nullptr) {
    EditBox* e = EditBox::Create(parent ? parent : main());
    AttributeBuilder b;
    b.U32(attr::kX, 200).U32(attr::kY, y).U32(attr::kWidth, 240).U32(attr::kHeight, 36);
    b.U32(attr::kHMargin, 8).U32(attr::kVMargin, 4).U32(attr::kTextColor, 0xffe8e8e8);
    b.U32(attr::kFocusedTextColor, 0xffffffff).U32(attr::kBorderColors, 0xff5a6270);
    b.U32(attr::kFillColors, 0x22ffffff).U32(attr::kFillColors + 1, 0x33ffffff).U8(attr::kFocusable, 1);
    // Each box gets its own builder on the heap, so a list handed out earlier stays in place when
    // the vector grows for a second box.
    attrs_.push_back(std::make_unique<AttributeBuilder>(b));
    e->ApplyAttributes(attrs_.back()->list());
    // The format has to be read before the next line moves the limits away. Null limits mean no
    // format.
    e->SetValueFormat(limits ? limits->format : ValueFormat::kNone);
    e->SetData(std::move(limits));
    e->SetValueType(type);
    e->SetValue(std::move(value));
    Bind(e);
    e->RegisterFocus();
    e->UpdateColors();
    return e;
  }
  EditBox* NumberBox(int64_t min, int64_t max, uint64_t step, int64_t value, ValueType type = ValueType::kU8,
                     DisplayBase base = DisplayBase::kSigned, int32_t y = 100) {
    // The limits' format follows the signedness of the value type: kI8 gives kSigned8, kU16 gives
    // kUnsigned8.
    const ValueFormat f = IsSigned(type) ? ValueFormat::kSigned8 : ValueFormat::kUnsigned8;
    EditBox* e = MakeBox(y, std::make_unique<NumericLimits>(f, min, max, step, base), type, Number(value));
    session->focus().SetFocus(e->view());
    return e;
  }
  EditBox* TextBox(ValueType type, uint16_t min, uint16_t max, std::u16string_view text, int32_t y = 100,
                   View* parent = nullptr) {
    EditBox* e = MakeBox(y, std::make_unique<TextLimits>(min, max), type, TextValue(text).ReleaseValue(), parent);
    session->focus().SetFocus(e->view());
    return e;
  }
  std::vector<std::unique_ptr<AttributeBuilder>> attrs_;
};

uint64_t Reported(const testing::Report& r) { return r.detail; }

TEST_F(Edit, ANumberSnapsDownToItsStepAndIsReported) {
  EditBox* e = NumberBox(0, 100, 10, 20);
  EXPECT_EQ(e->shown_text(), u"20");
  EXPECT_EQ(e->max_length(), 3);
  Key(key::kBackspace);
  Key(key::kBackspace);
  // Two backspaces have emptied "20". 55 lies between two steps of 10 counted from 0, so Enter
  // stores 50.
  Type(u"55");
  Key(key::kEnter);
  EXPECT_EQ(e->shown_text(), u"50");
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().code, cb::kActivated);
  EXPECT_EQ(Reported(reports().back()), 50u);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(Edit, ABoxGivenNoValueShowsNothingOfTheOldOne) {
  // The text is too long for a string's inline buffer, so anything still pointing at the old value
  // would refer to freed memory.
  EditBox* e = TextBox(ValueType::kText, 0, 40, u"A text long enough for the heap");
  EXPECT_EQ(e->shown_text(), u"A text long enough for the heap");
  e->SetValue(base::Buffer());
  EXPECT_EQ(e->shown_text(), u"");
  // One pass of the loop makes the box work with its empty value as well.
  Run(1);
}

TEST_F(Edit, AValueOutOfRangeIsRefusedAndTheOldTextReturns) {
  EditBox* e = NumberBox(10, 100, 1, 42);
  Key(key::kBackspace);
  Key(key::kBackspace);
  // 5 is below the minimum of 10, so Enter raises the message, restores 42 and reports no
  // activation.
  Type(u"5");
  Key(key::kEnter);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], u"Invalid Input Range");
  EXPECT_EQ(e->shown_text(), u"42");
  for (const auto& r : reports()) EXPECT_NE(r.code, cb::kActivated);
}

TEST_F(Edit, ASignedFieldAcceptsShortNumbersAndStepsWithinItsLimits) {
  EditBox* e = NumberBox(-100, 100, 25, -100, ValueType::kI8);
  EXPECT_EQ(e->max_length(), 4);
  Key(key::kMinus);  // at the minimum: stays
  EXPECT_EQ(e->shown_text(), u"-100");
  Key(key::kPlus);
  EXPECT_EQ(e->shown_text(), u"-75");
  // "-75" has three characters, so the fourth backspace meets an empty field and must do nothing.
  for (int i = 0; i < 4; ++i) Key(key::kBackspace);
  Type(u"-5");  // no minus sign is typed
  EXPECT_EQ(e->edit_text(), u"5");
  // Steps count from the minimum, not from zero: 5 is 105 above -100, which holds four whole steps
  // of 25, and -100 + 100 is 0.
  Key(key::kEnter);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(e->shown_text(), u"0");  // 5 snaps down onto the grid -100, -75, ... 0
  EXPECT_EQ(static_cast<int32_t>(Reported(reports().back())), 0);
}

// 1000 does not fit in a byte; cut to eight bits the step would be 232. The third plus meets the
// maximum and leaves 2000.
TEST_F(Edit, ALargeStepIsKeptWhole) {
  EditBox* e = NumberBox(0, 2000, 1000, 0, ValueType::kU16);
  Key(key::kPlus);
  EXPECT_EQ(e->shown_text(), u"1000");
  Key(key::kPlus);
  Key(key::kPlus);
  EXPECT_EQ(e->shown_text(), u"2000");
}

TEST_F(Edit, AHexadecimalFieldTakesLowerCaseAsUpperAndRefusesOthers) {
  EditBox* e = NumberBox(0, 0xFFF, 1, 0xA, ValueType::kU16, DisplayBase::kHex);
  Key(key::kBackspace);
  Type(u"aGf");
  EXPECT_EQ(e->edit_text(), u"AF");
}

TEST_F(Edit, ATextOutsideItsLengthsPutsTheSavedTextBackWithoutAMessage) {
  EditBox* e = TextBox(ValueType::kText, 2, 8, u"Quor");
  // One character is left, below the minimum of two, so Enter brings "Quor" back.
  for (int i = 0; i < 3; ++i) Key(key::kBackspace);
  Key(key::kEnter);
  EXPECT_EQ(e->shown_text(), u"Quor");
  EXPECT_TRUE(host.errors.empty());
  // Typing goes on at the end of the restored text: four characters fit up to the limit of eight,
  // and "up" is dropped.
  Type(u" Setup");
  EXPECT_EQ(e->edit_text(), u"Quor Set");  // full at eight
  Key(key::kEnter);
  EXPECT_EQ(reports().back().code, cb::kActivated);
}

TEST_F(Edit, APasswordShowsMasksAndThePageMayDropACharacter) {
  EditBox* e = TextBox(ValueType::kPassword, 0, 12, u"");
  Type(u"abc");
  // The mask has one star for each character; edit_text() still holds what was typed.
  EXPECT_EQ(e->shown_text(), u"***");
  EXPECT_EQ(e->edit_text(), u"abc");
  Key(key::kSpace);
  EXPECT_EQ(e->edit_text(), u"abc");  // a password takes no blank
}

TEST_F(Edit, EnterInAPasswordBoxMovesOnAsDownWould) {
  PageContainer* page = PageContainer::Create(main());
  page->view()->SetBounds(150, 80, 400, 200);
  EditBox* first = TextBox(ValueType::kPassword, 0, 12, u"", 20, page->inner());
  EditBox* second = TextBox(ValueType::kPassword, 0, 12, u"", 70, page->inner());
  // Creating the second box took the focus, so it is put back on the first before typing.
  session->focus().SetFocus(first->view());
  Type(u"abc");
  // Drops the reports made so far, so the loop below judges only what Enter causes.
  reports().clear();
  Key(key::kEnter);
  EXPECT_EQ(session->focus().focused(), second->view());
  for (const auto& r : reports()) EXPECT_NE(r.code, cb::kActivated);  // only the update dialog's field reports
}

void Cancel(uint64_t, uint32_t code, void* detail) {
  // For a typed letter, detail points to the character itself, and the page answers by overwriting
  // it in place.
  if (code == key::kLetter) *static_cast<uint32_t*>(detail) = EditBox::kCancelChar;
}

TEST_F(Edit, APageThatAnswersTheCancelCharacterDropsIt) {
  EditBox* e = TextBox(ValueType::kPassword, 0, 12, u"");
  // Replaces the recorder that MakeBox bound, so both letters are answered with the cancel
  // character and neither stays.
  e->SetCallback(&Cancel);
  Type(u"ab");
  EXPECT_EQ(e->edit_text(), u"");
}

TEST_F(Edit, InReplaceModeTheFirstDigitReplacesAFullField) {
  EditBox* e = NumberBox(0, 100, 1, 100);
  e->replace_mode = true;
  // "100" already fills the three places that the maximum allows, so without replace mode there
  // would be no room for the 7.
  Type(u"7");
  EXPECT_EQ(e->edit_text(), u"7");
}

TEST_F(Edit, PlusAndMinusInAReplacingTextBoxAreEnterThatSaysWhichKeyItWas) {
  TextBox(ValueType::kText, 0, 8, u"Quor")->replace_mode = true;
  std::vector<uint64_t> flags;
  // The flags must be read while the report is being delivered, as the word is cleared once the
  // Enter has returned.
  on_report() = [&flags](const testing::Report& r) {
    if (r.code == cb::kActivated) flags.push_back(EditBoxEventFlags());
  };
  Key(key::kPlus, u'+');
  Key(key::kMinus, u'-');
  // The hook refers to the local vector, so it is removed before that goes out of scope.
  on_report() = nullptr;
  EXPECT_EQ(flags, (std::vector<uint64_t>{edit_event::kPlus, edit_event::kMinus}));
  EXPECT_EQ(EditBoxEventFlags(), 0u) << "the word is clear once the Enter returned";
}

TEST_F(Edit, PlusAfterTypingStepsFromTheSavedValue) {
  EditBox* e = NumberBox(0, 100, 5, 20);
  Key(key::kBackspace);
  Type(u"7");
  // The field reads "27" here, but the step starts from the saved 20 and gives 25; the typed text
  // is discarded.
  Key(key::kPlus);
  EXPECT_EQ(e->shown_text(), u"25");
}

TEST_F(Edit, TheFieldsLook) {
  NumberBox(0, 100, 1, 42, ValueType::kU8, DisplayBase::kSigned, 100);
  EditBox* text = TextBox(ValueType::kText, 0, 20, u"Quor Setup", 150);
  EditBox* password = TextBox(ValueType::kPassword, 0, 12, u"", 200);
  (void)text;
  // The password box was made last and has the focus, so the letters go there and the other two
  // boxes keep their values.
  Type(u"secret");
  EXPECT_EQ(password->shown_text(), u"******");
  EXPECT_SCREENSHOT(ScreenPart(180, 90, 280, 160), "edit_boxes");
}

}  // namespace
}  // namespace gui
