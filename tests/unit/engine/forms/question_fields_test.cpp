// Reading the fields and options of question opcodes as other drivers' forms carry them.
#include "engine/forms/question_fields.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/hex.h"
#include "tests/unit/engine/forms/setup_data_builder.h"

namespace engine {
namespace {

using test::Hex;

constexpr uefi::Guid kFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

// Hides every option under a SUPPRESS_IF, and counts the questions it was asked.
struct HideSuppressed : OptionConditions {
  bool IsSuppressed(base::Bytes condition) override {
    ++asked;
    return condition.size() > 2 && condition[0] == 0x0A;
  }
  int asked = 0;
};

// ONE_OF, prompt 0x10, help 0x11, question 1, varstore 1 at offset 5, one-byte values 0..2 step 1: option 0x20
// (value 1), then option 0x21 (value 2) under SUPPRESS_IF (question 1 == 2), then option 0x22 (u16 value 0x304).
const auto kOneOf =
    Hex("0591 1000 1100 0100 0100 0500 04 00 000201"
        "0907 2000 00 00 01"
        "0a82 1206 0100 0200 0907 2100 00 00 02 2902"
        "0908 2200 00 01 0403"
        "2902");

TEST(QuestionFields, ReadsTheHeaderAndTheOpcodesOwnFields) {
  const base::Bytes one_of = OpcodeBytes(kOneOf.data());
  EXPECT_EQ(one_of.size(), 17u);
  EXPECT_EQ(GetQuestionPrompt(one_of), 0x10);
  EXPECT_EQ(GetQuestionHelp(one_of), 0x11);
  EXPECT_EQ(GetQuestionId(one_of), 1);
  EXPECT_EQ(GetQuestionFlags(one_of) & question::kCallbackFlag, question::kCallbackFlag);
  EXPECT_EQ(GetQuestionWidth(one_of), 1u);

  const struct {
    const char* what;
    test::ByteVector opcode;
    uint16_t prompt, help, title;
    uint64_t minimum, maximum, step;
    uint32_t width;
  } cases[] = {
      {"numeric of u32", Hex("0723 3000 3100 0200 0100 0800 00 02 0a000000 10270000 05000000"), 0x30, 0x31, 0, 10,
       10000, 5, 4},
      {"text: help only", Hex("0308 4000 4100 0000"), 0, 0x41, 0, 0, 0, 0, 0},
      {"password of 20 characters", Hex("0811 5000 5100 0300 0100 2800 00 0100 1400"), 0x50, 0x51, 0, 1, 20, 0, 40},
      {"string of 16 characters", Hex("1c10 5200 5300 0400 0100 0800 00 00 10 00"), 0x52, 0x53, 0, 0, 16, 0, 32},
      {"date and time", Hex("1a0e 5400 5500 0500 0100 0000 00 00"), 0x54, 0x55, 0, 0, 0, 0, 4},
      {"form title", Hex("0186 0100 6000"), 0, 0, 0x60, 0, 0, 0, 0},
      {"subtitle title", Hex("0207 6100 0000 00"), 0, 0, 0x61, 0, 0, 0, 0},
      {"numeric cut short: bounds past its length read 0", Hex("0710 3000 3100 0200 0100 0800 00 01 0a00"), 0x30, 0x31,
       0, 10, 0, 0, 2},
  };
  for (const auto& c : cases) {
    const base::Bytes op = OpcodeBytes(c.opcode.data());
    EXPECT_EQ(GetQuestionPrompt(op), c.prompt) << c.what;
    EXPECT_EQ(GetQuestionHelp(op), c.help) << c.what;
    EXPECT_EQ(GetTitleStringId(op), c.title) << c.what;
    EXPECT_EQ(GetQuestionMinimum(op), c.minimum) << c.what;
    EXPECT_EQ(GetQuestionMaximum(op), c.maximum) << c.what;
    EXPECT_EQ(GetQuestionStep(op), c.step) << c.what;
    EXPECT_EQ(GetQuestionWidth(op), c.width) << c.what;
  }
}

TEST(QuestionFields, OptionsLeaveOutWhatASuppressIfHides) {
  HideSuppressed hide;
  auto options = CollectOptions(test::AsSpan(kOneOf), hide);
  ASSERT_TRUE(options);
  ASSERT_EQ(options->count, 2u);
  EXPECT_EQ(options->items[0].text, 0x20);
  EXPECT_EQ(options->items[0].value, 1u);
  EXPECT_EQ(options->items[1].text, 0x22);
  EXPECT_EQ(options->items[1].value, 0x304u);
  EXPECT_EQ(hide.asked, 1) << "only the option under the SUPPRESS_IF is asked about";

  auto width = GetOptionValueWidth(test::AsSpan(kOneOf), hide);
  ASSERT_TRUE(width);
  EXPECT_EQ(width->width, 1);

  // Options past the question's END belong to something else; a truncated opcode ends the walk.
  auto after = kOneOf;
  for (uint8_t byte : Hex("0907 2300 00 00 09")) after.push_back(byte);
  EXPECT_EQ(CollectOptions(test::AsSpan(after), hide)->count, 2u);
  const auto cut = Hex("0591 1000 1100 0100 0100 0500 04 00 000201 0907 2000 00 00 01 09ff");
  EXPECT_EQ(CollectOptions(test::AsSpan(cut), hide)->count, 1u);
}

TEST(QuestionFields, ACheckboxHasTheEnginesTwoChoicesWhateverItsOpcodesHold) {
  HideSuppressed hide;
  // A CHECKBOX that asks for a callback and (wrongly) carries options of its own.
  const auto checkbox = Hex("068e 1000 1100 0900 0100 0500 04 00 0907 2000 00 00 07 2902");
  auto options = GetControlOptions(test::AsSpan(checkbox), hide);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->engine_strings);
  ASSERT_EQ(options->list.count, 2u);
  EXPECT_EQ(options->list.items[0].text, strings::kDisabled);
  EXPECT_EQ(options->list.items[0].value, 0u);
  EXPECT_EQ(options->list.items[1].text, strings::kEnabled);
  EXPECT_EQ(options->list.items[1].value, 1u);
  EXPECT_TRUE(options->callback);
  EXPECT_EQ(options->question_id, 9);

  options = GetControlOptions(test::AsSpan(kOneOf), hide);
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->engine_strings);
  EXPECT_EQ(options->list.count, 2u);
  EXPECT_EQ(options->question_id, 1);
}

TEST(QuestionFields, ManyOptionsGrowTheList) {
  auto code = Hex("0591 1000 1100 0100 0100 0500 00 00 00ff01");
  for (int i = 0; i < 25; ++i) {
    for (uint8_t byte : Hex("0907 2000 00 00")) code.push_back(byte);
    code.push_back(static_cast<uint8_t>(i));
  }
  for (uint8_t byte : Hex("2902")) code.push_back(byte);
  HideSuppressed hide;
  auto options = CollectOptions(test::AsSpan(code), hide);
  ASSERT_TRUE(options);
  ASSERT_EQ(options->count, 25u);
  EXPECT_EQ(options->items[24].value, 24u);
}

TEST(QuestionFields, SuppressIfValueIsTheTestedConstant) {
  const base::Bytes suppress = test::AsSpan(kOneOf).subspan(24);  // the SUPPRESS_IF
  EXPECT_EQ(GetSuppressIfValue(suppress, 8), 2) << "the option inside it";
  EXPECT_EQ(GetSuppressIfValue(suppress, 17), -1) << "past its END";
  EXPECT_EQ(GetSuppressIfValue(test::AsSpan(kOneOf), 8), -1) << "not started at a SUPPRESS_IF";
}

TEST(QuestionFields, NameValueStoresHoldTheirValueAtTheStart) {
  test::SetupDataBuilder builder;
  builder.AddVariable({u"Speed", kFormset, 7, 2, variable_flag::kNameValue, 1});
  builder.AddPage({});
  const std::vector<uint8_t> section = builder.Build();
  auto image = SetupDataImage::Parse(*base::Buffer::CopyOf(section));
  ASSERT_TRUE(image);
  auto tables = FormTables::Create(std::move(*image));
  ASSERT_TRUE(tables);
  tables->variable(0).hii_handle = 0x77;
  const base::Bytes one_of = OpcodeBytes(kOneOf.data());
  EXPECT_EQ(GetQuestionOffset(one_of, *tables, 0x77), 0u);
  EXPECT_EQ(GetQuestionOffset(one_of, *tables, 0x78), 5u) << "another formset's store of the same id";
  tables->variable(0).flags = variable_flag::kEfiVarStore;
  EXPECT_EQ(GetQuestionOffset(one_of, *tables, 0x77), 5u);
}

}  // namespace
}  // namespace engine
