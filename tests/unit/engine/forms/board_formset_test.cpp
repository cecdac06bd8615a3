// The forms parser on the reference board's generated main formset: every kind of control the board's pages use
// comes out as its own record, with its conditions and checks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/forms/form_build.h"
#include "engine/forms/ifr_opcodes.h"

namespace engine {
namespace {

class Services final : public FormBuildServices {
 public:
  base::Result<base::Text> FormString(uefi::HiiHandle, uint16_t) override { return base::kNotFound; }
  base::Status RegisterRefreshEvent(const uefi::Guid&, uint32_t) override { return base::kSuccess; }
  void ShowUnrecoverableError(const char16_t*) override {}
};

std::vector<uint8_t> ReadGenerated(const char* name) {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(BoardFormset, EveryKindOfControlAndConditionIsParsed) {
  const std::vector<uint8_t> package = ReadGenerated("main.forms");
  ASSERT_FALSE(package.empty());
  LiveTables tables;
  ASSERT_TRUE(tables.pages.Append(*FormPage::Create(SetupPage{})).ok());
  FormsState state;
  Services services;
  FormsetRecord record;
  record.handle = reinterpret_cast<uefi::HiiHandle>(uintptr_t{0x5000});
  record.package = *base::Buffer::CopyOf(package);
  FormBuild build{tables, state, services, false, std::nullopt};
  ASSERT_EQ(ParseFormset(record, build), base::kSuccess);

  // The root form and its eight tabs; the security devices, drive and health pages under the tools tab; the CPU
  // features and USB configuration forms that hold default favourites.
  std::set<uint16_t> forms;
  for (uint32_t p = 1; p < tables.pages.size(); ++p) forms.insert(tables.pages[p].record().form_id);
  EXPECT_EQ(forms, (std::set<uint16_t>{10001, 10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018, 10020, 10021,
                                       10022, 10023, 10024, 10037, 10089}));

  std::set<EngineKind> kinds;
  std::set<uint8_t> conditions;
  for (uint32_t c = 0; c < tables.controls.size(); ++c) {
    const FormControl& control = tables.controls[c];
    if (control.record().hii_handle == 0) continue;
    kinds.insert(control.record().kind);
    const base::Bytes condition = control.condition_code();
    if (!condition.empty()) conditions.insert(condition[0]);
  }
  for (const EngineKind kind :
       {EngineKind::kRef, EngineKind::kText, EngineKind::kDate, EngineKind::kTime, EngineKind::kOneOf,
        EngineKind::kSubtitle, EngineKind::kInconsistentIf, EngineKind::kCheckbox, EngineKind::kNumeric,
        EngineKind::kPassword, EngineKind::kOrderedList, EngineKind::kString, EngineKind::kNoSubmitIf,
        EngineKind::kAction, EngineKind::kResetButton}) {
    EXPECT_TRUE(kinds.count(kind)) << "kind " << static_cast<int>(kind);
  }
  for (const uint8_t opcode :
       {ifr::kSuppressIf, ifr::kGrayOutIf, ifr::kDisableIf, ifr::kInconsistentIf, ifr::kNoSubmitIf}) {
    EXPECT_TRUE(conditions.count(opcode)) << "condition opcode " << int{opcode};
  }
}

}  // namespace
}  // namespace engine
