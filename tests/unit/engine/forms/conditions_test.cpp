// Conditions evaluated over tables that the parser made from a written formset, with question values in a map.
#include "engine/forms/conditions.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/forms/form_build.h"
#include "tests/unit/engine/forms/formset_fixture.h"
#include "tests/unit/engine/forms/setup_data_builder.h"

namespace engine {
namespace {

using testing::Formset;

constexpr uefi::Guid kFormsetGuid = uefi::MakeGuid("2C7E0B51-98D4-4A6F-B3E2-5D1A0F9C8B47");
constexpr uefi::Guid kStoreGuid = uefi::MakeGuid("8F3A6D21-5B0C-4E97-A214-6C9D0E1F2A3B");

class MapStore final : public QuestionStore {
 public:
  base::Status Read(uint32_t variable, uint32_t offset, uint32_t width, uint8_t* out) override {
    std::vector<uint8_t>& bytes = values[variable];
    if (bytes.size() < offset + width) bytes.resize(offset + width);
    std::memcpy(out, bytes.data() + offset, width);
    return base::kSuccess;
  }
  base::Status Write(uint32_t variable, uint32_t offset, uint32_t width, const uint8_t* value) override {
    std::vector<uint8_t>& bytes = values[variable];
    if (bytes.size() < offset + width) bytes.resize(offset + width);
    std::memcpy(bytes.data() + offset, value, width);
    return base::kSuccess;
  }
  std::map<uint32_t, std::vector<uint8_t>> values;
};

class NoText final : public TextServices {
 public:
  base::Result<base::Text> StringText(uefi::HiiHandle, uint16_t) override { return base::kNotFound; }
  base::Result<uint16_t> SetString(uefi::HiiHandle, uint16_t, base::Ucs2View) override { return base::kNotFound; }
  base::Status ChangeCase(LetterCase, base::Text&) override { return base::kUnsupported; }
  base::Result<bool> MetaiMatch(base::Ucs2View, base::Ucs2View) override { return base::kUnsupported; }
  base::Result<base::Text> DevicePathText(uefi::HiiHandle) override { return base::kNotFound; }
};

class NoServices final : public FormBuildServices {
 public:
  base::Result<base::Text> FormString(uefi::HiiHandle, uint16_t) override { return base::kNotFound; }
  base::Status RegisterRefreshEvent(const uefi::Guid&, uint32_t) override { return base::kSuccess; }
  void ShowUnrecoverableError(const char16_t*) override {}
};

class Messages final : public CheckMessages {
 public:
  bool ShowCheckFailure(EngineKind kind, uefi::HiiHandle, uint16_t error) override {
    shown.push_back(error);
    return true;
  }
  std::vector<uint16_t> shown;
};

// Questions A (1) and B (2) at bytes 0 and 1, N (9) at byte 2 of the store; the controls under test are listed
// by question id.
Formset Conditions() {
  Formset f;
  f.Begin(kFormsetGuid, 0x10).VarStore(1, kStoreGuid, 8, "Values");
  f.Form(1, 0x11);
  f.Checkbox(0x20, 1, 1, 0, 0);
  f.Checkbox(0x21, 2, 1, 1, 0);
  f.Scope(ifr::kSuppressIf).EqIdVal(1, 1);  // A == 1
  f.Scope(ifr::kGrayOutIf).EqIdVal(2, 1);   // B == 1
  f.Checkbox(0x22, 3, 1, 3, 0);
  f.End().End();
  f.Scope(ifr::kGrayOutIf).EqIdVal(2, 1);
  f.Scope(ifr::kSuppressIf).EqIdVal(1, 1);
  f.Checkbox(0x23, 4, 1, 4, 0);
  f.End().End();
  f.Scope(ifr::kSuppressIf).U16(0x0100);  // only the first value byte counts
  f.Checkbox(0x24, 5, 1, 5, 0);
  f.End();
  f.Scope(ifr::kGrayOutIf).U8(1).U8(2).Op(ifr::kAnd);  // an AND of numbers fails: not holding
  f.Checkbox(0x25, 6, 1, 6, 0);
  f.End();
  f.Scope(ifr::kGrayOutIf).EqIdVal(1, 1);
  // Siblings with scopes and conditions of their own stand between the condition and the question.
  f.OneOf(0x26, 7, 1, 7).Option(0x30, 0, 0);
  f.Scope(ifr::kSuppressIf).True();
  f.Option(0x31, 0, 1).End();
  f.End();
  f.Scope(ifr::kSuppressIf).True();
  f.Subtitle(0x27).End();
  f.Checkbox(0x28, 8, 1, 3, 0);
  f.End();
  f.OneOf(0x29, 9, 1, 2);
  f.Check(ifr::kInconsistentIf, 0x40).EqIdVal(9, 5).End();
  f.Scope(ifr::kSuppressIf).EqIdVal(1, 1);
  f.Check(ifr::kNoSubmitIf, 0x41).EqIdVal(9, 6).End();
  f.End();
  f.Check(ifr::kNoSubmitIf, 0x42).EqIdVal(9, 7).End();
  f.End();  // ONE_OF 9
  f.End();  // FORM
  f.End();  // FORM_SET
  return f;
}

class ConditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<SetupDataImage> image = SetupDataImage::Parse(*base::Buffer::CopyOf(test::SetupDataBuilder().Build()));
    ASSERT_TRUE(image.ok());
    base::Result<FormTables> made = FormTables::Create(std::move(*image));
    ASSERT_TRUE(made.ok());
    tables_.emplace(std::move(*made));

    LiveTables live;
    ASSERT_TRUE(live.pages.Append(*FormPage::Create(SetupPage{})).ok());
    FormsetRecord record;
    record.package = *base::Buffer::CopyOf(Conditions().Package());
    record.handle = reinterpret_cast<uefi::HiiHandle>(uintptr_t{0x7000});
    ASSERT_TRUE(live.formsets.Append(std::move(record)).ok());
    FormBuild build{live, tables_->state, services_, false, std::nullopt};
    ASSERT_EQ(ParseFormset(live.formsets[0], build), base::kSuccess);
    tables_->Replace(std::move(live));
    environment_.emplace(*tables_, store_, text_);
    evaluator_.emplace(*environment_);
    conditions_.emplace(*tables_, *evaluator_, *environment_, access_);
    variable_ = Find(1)->record().variable_index;
  }

  const FormControl* Find(uint16_t question, EngineKind kind = EngineKind::kCheckbox) const {
    const FormPage& page = **tables_->GetPage(1);
    for (uint32_t c = 0; c < page.control_count(); ++c) {
      const FormControl& control = tables_->control_at(page.control_index(c));
      if (control.record().question_id == question && control.record().kind == kind) return &control;
    }
    return nullptr;
  }
  void Set(uint32_t offset, uint8_t value) { store_.Write(variable_, offset, 1, &value); }
  ConditionCode Code(uint16_t question) { return conditions_->EvaluateConditions(*Find(question)); }

  NoServices services_;
  MapStore store_;
  NoText text_;
  AccessLevel access_ = AccessLevel::kNoPassword;
  std::optional<FormTables> tables_;
  std::optional<FormsEnvironment> environment_;
  std::optional<ExpressionEvaluator> evaluator_;
  std::optional<ConditionEvaluator> conditions_;
  uint32_t variable_ = 0;
};

TEST_F(ConditionsTest, NestedScopesFoldFromTheInnermostOutward) {
  using C = ConditionCode;
  const struct {
    uint8_t a, b;
    C suppress_around_grey, grey_around_suppress, grey_around_siblings;
  } cases[] = {
      {0, 0, C::kNone, C::kNone, C::kNone},
      {0, 1, C::kGreyedOut, C::kGreyedOut, C::kNone},
      {1, 0, C::kSuppressed, C::kSuppressed, C::kGreyedOut},
      {1, 1, C::kSuppressed, C::kSuppressed, C::kGreyedOut},
  };
  for (const auto& c : cases) {
    Set(0, c.a);
    Set(1, c.b);
    EXPECT_EQ(Code(3), c.suppress_around_grey) << int{c.a} << int{c.b};
    EXPECT_EQ(Code(4), c.grey_around_suppress) << int{c.a} << int{c.b};
    EXPECT_EQ(Code(8), c.grey_around_siblings) << "siblings between do not count " << int{c.a} << int{c.b};
    EXPECT_EQ(Code(5), C::kNone) << "a UINT16 0x0100 does not hold";
    EXPECT_EQ(Code(6), C::kNone) << "a failing expression does not hold";
    EXPECT_EQ(Code(1), C::kNone) << "no condition";
  }
}

TEST_F(ConditionsTest, ChecksHoldByTheirOwnExpressionInsideTheirScopes) {
  const FormControl* inconsistent = Find(0, EngineKind::kInconsistentIf);
  ASSERT_NE(inconsistent, nullptr);
  std::vector<const FormControl*> no_submits;
  const FormPage& page = **tables_->GetPage(1);
  for (uint32_t c = 0; c < page.control_count(); ++c) {
    const FormControl& control = tables_->control_at(page.control_index(c));
    if (control.record().kind == EngineKind::kNoSubmitIf) no_submits.push_back(&control);
  }
  ASSERT_EQ(no_submits.size(), 2u);

  Set(2, 5);
  EXPECT_EQ(conditions_->EvaluateConditions(*inconsistent), ConditionCode::kInconsistent);
  Set(2, 4);
  EXPECT_EQ(conditions_->EvaluateConditions(*inconsistent), ConditionCode::kNone);
  Set(2, 6);
  Set(0, 0);
  EXPECT_EQ(conditions_->EvaluateConditions(*no_submits[0]), ConditionCode::kNoSubmit);
  Set(0, 1);
  EXPECT_EQ(conditions_->EvaluateConditions(*no_submits[0]), ConditionCode::kSuppressed)
      << "a check inside a SUPPRESS_IF that holds";

  Messages messages;
  Set(2, 5);
  EXPECT_TRUE(conditions_->CheckPageInconsistency(1, messages));
  EXPECT_FALSE(conditions_->CheckNoSubmit(messages));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], 0x40) << "the check's own error text";
  Set(2, 7);
  EXPECT_TRUE(conditions_->CheckNoSubmit(messages));
  EXPECT_EQ(messages.shown.back(), 0x42);
  EXPECT_FALSE(conditions_->CheckPageInconsistency(1, messages));
}

TEST_F(ConditionsTest, AUserSeesWhatTheAccessBitsAllow) {
  FormControl& plain = const_cast<FormControl&>(*Find(1));
  FormControl& suppressed = const_cast<FormControl&>(*Find(3));
  Set(0, 1);
  const struct {
    AccessLevel level;
    uint32_t bits;
    ConditionCode plain, suppressed;
  } cases[] = {
      {AccessLevel::kNoPassword, 2, ConditionCode::kNone, ConditionCode::kSuppressed},
      {AccessLevel::kAdministrator, 3, ConditionCode::kNone, ConditionCode::kSuppressed},
      {AccessLevel::kUser, 2, ConditionCode::kGreyedOut, ConditionCode::kGreyedOut},
      {AccessLevel::kUser, 3, ConditionCode::kSuppressed, ConditionCode::kSuppressed},
      {AccessLevel::kUser, 1, ConditionCode::kNone, ConditionCode::kNone},
  };
  for (const auto& c : cases) {
    access_ = c.level;
    for (FormControl* control : {&plain, &suppressed}) {
      control->record().flags = (control->record().flags & ~6u) | (c.bits << 1);
    }
    EXPECT_EQ(conditions_->EvaluateConditions(plain), c.plain) << int(c.level) << " " << c.bits;
    EXPECT_EQ(conditions_->EvaluateConditions(suppressed), c.suppressed) << int(c.level) << " " << c.bits;
  }
}

}  // namespace
}  // namespace engine
