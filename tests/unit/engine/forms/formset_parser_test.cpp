/*
 * Feeds hand-built formsets to ParseFormset and checks the pages, controls, variables and
 * root-page links that it leaves in the tables. A test writes its opcodes with the Formset
 * builder, and Build supplies a root page, a made-up handle and stub services before running the
 * parser on the package. Results are then read by page and position, which the page translates
 * into an index into the shared control table. The tables keep their content between parses of one
 * Build, so cases that must not affect each other use a Build of their own. Besides well-formed
 * input, the tests cover refused packages, link cycles and the variable limit.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/forms/form_build.h"
#include "tests/unit/engine/forms/formset_fixture.h"

namespace engine {
namespace {

using testing::Formset;

constexpr uefi::Guid kFormsetGuid = uefi::MakeGuid("5B1F8A6C-2E47-4D39-A0C1-7F3E9B2D4C18");
constexpr uefi::Guid kStoreGuid = uefi::MakeGuid("A4C2E1F0-3B5D-4E6F-8A9B-0C1D2E3F4A5B");
constexpr uint16_t kTitle = 0x10;

// Replaces the parser's link to the rest of the engine: strings come from a map that the test
// fills, and error messages are collected instead of shown.
class Services final : public FormBuildServices {
 public:
  base::Result<base::Text> FormString(uefi::HiiHandle, uint16_t id) override {
    auto found = strings.find(id);
    // With the map left empty, all lookups fail. The test of name/value stores fills it, as those
    // stores are named through string ids.
    if (found == strings.end()) return base::kNotFound;
    return base::Text::Copy(found->second);
  }
  base::Status RegisterRefreshEvent(const uefi::Guid&, uint32_t) override { return refresh_status; }
  void ShowUnrecoverableError(const char16_t* text) override { errors.emplace_back(text); }

  std::map<uint16_t, std::u16string> strings;
  base::Status refresh_status = base::kSuccess;
  std::vector<std::u16string> errors;
};

// The tables a rebuild starts a parse with: a root page and nothing else.
struct Build {
  // The root page takes index 0, so the first form parsed becomes page 1. The handle is just a
  // number to recognise in the records; 0x5000 turns up again as the owner of variables.
  Build() {
    EXPECT_TRUE(tables.pages.Append(*FormPage::Create(SetupPage{})).ok());
    record.handle = reinterpret_cast<uefi::HiiHandle>(uintptr_t{0x5000});
  }
  // Can be called again on the same Build: the parsed mark is cleared and the package replaced,
  // while pages, controls and variables from the earlier parse stay unless the test removes them.
  base::Status Parse(const Formset& formset) {
    record.package = *base::Buffer::CopyOf(formset.Package());
    record.parsed = false;
    FormBuild build{tables, state, services, false, std::nullopt};
    return ParseFormset(record, build);
  }
  // The position counts within the page. The page's own list turns it into an index into the
  // control table that all pages share.
  const SetupControl& Control(uint32_t page, uint32_t position) const {
    return tables.controls[tables.pages[page].control_index(position)].record();
  }
  // Returns the whole control and not just its record, for tests that look at the opcode bytes
  // behind it.
  const FormControl& Live(uint32_t page, uint32_t position) const {
    return tables.controls[tables.pages[page].control_index(position)];
  }

  LiveTables tables;
  FormsState state;
  Services services;
  FormsetRecord record;
};

TEST(FormsetParser, FormsBecomePagesWithKindsChecksAndConditionStarts) {
  Formset f;
  f.Begin(kFormsetGuid, kTitle).VarStore(1, kStoreGuid, 8, "Config");
  f.Form(1, 0x20).Subtitle(0x21);
  // This condition encloses the one-of, so the one-of's condition code is expected to start here
  // and not at its own opcode.
  f.Scope(ifr::kSuppressIf).EqIdVal(9, 1);
  // Flag 0x10 marks the second option as the standard default, which is why the value 7 is
  // expected below.
  f.OneOf(0x22, 2, 1, 3).Option(0x30, 0, 4).Option(0x31, 0x10, 7);
  f.Check(ifr::kInconsistentIf, 0x40).True().End();
  f.Check(ifr::kNoSubmitIf, 0x41).False().End();
  f.End();  // ONE_OF
  f.End();  // SUPPRESS_IF
  // The GUID opcode sits inside the checkbox's scope, and that is what turns the control into the
  // tagged kind.
  f.Checkbox(0x23, 3, 1, 4, 0x01, true).Op(ifr::kGuid, testing::GuidBytes(kTaggedCheckboxGuid)).End();
  f.Ref(0x24, 2);
  f.End();  // FORM 1
  f.Form(2, 0x25).Checkbox(0x26, 4, 1, 5, 0x02).End();
  f.End();  // FORM_SET
  Build b;
  ASSERT_EQ(b.Parse(f), base::kSuccess);
  EXPECT_TRUE(b.record.parsed);

  // The root page and one page for each of the two forms.
  ASSERT_EQ(b.tables.pages.size(), 3u);
  const SetupPage& first = b.tables.pages[1].record();
  EXPECT_EQ(first.own_index, 1);
  EXPECT_EQ(first.form_id, 1);
  EXPECT_EQ(first.title, kTitle) << "a dynamic formset's top page shows the formset's title";
  EXPECT_EQ(first.flags & (page_flag::kDynamicTopPage | page_flag::kUnderDynamicParent),
            page_flag::kDynamicTopPage | page_flag::kUnderDynamicParent);
  EXPECT_EQ(b.tables.pages[2].record().parent_index, 1) << "the form that a REF reaches hangs under it";

  // In opcode order. The two checks written inside the one-of become controls of their own right
  // after it, while the surrounding suppress-if gets no entry.
  const EngineKind kinds[] = {EngineKind::kSubtitle,           EngineKind::kOneOf,
                              EngineKind::kInconsistentIf,     EngineKind::kNoSubmitIf,
                              EngineKind::kGuidTaggedCheckbox, EngineKind::kRef};
  ASSERT_EQ(b.tables.pages[1].control_count(), std::size(kinds));
  for (uint32_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(b.Control(1, i).kind, kinds[i]) << i;

  const FormControl& one_of = b.Live(1, 1);
  EXPECT_EQ(one_of.record().question_id, 2);
  // The one-of was written with size code 0, so its value is one byte wide.
  EXPECT_EQ(one_of.record().default_width, 1);
  EXPECT_EQ(one_of.record().standard_default()[0], 7) << "the option flagged standard default";
  ASSERT_FALSE(one_of.condition_code().empty());
  EXPECT_EQ(one_of.condition_code()[0], ifr::kSuppressIf);
  EXPECT_EQ(one_of.question_opcode()[0], ifr::kOneOf);
  const FormControl& inconsistent = b.Live(1, 2);
  EXPECT_TRUE(inconsistent.question_code().empty()) << "checks have no question opcode";
  EXPECT_EQ(inconsistent.condition_code()[0], ifr::kInconsistentIf) << "a check starts at its own opcode";
  EXPECT_EQ(b.Live(1, 3).condition_code()[0], ifr::kNoSubmitIf);
  EXPECT_EQ(b.Control(1, 5).destination_page, 2);
  // The checkbox on the second form was written with defaults 0x02, the manufacturing bit.
  EXPECT_EQ(b.Control(2, 0).manufacturing_default()[0], 1);
  EXPECT_EQ(b.Control(2, 0).page_index, 2);

  // The root page: a spacer entry, then the link to the formset's first page.
  ASSERT_EQ(b.tables.pages[0].control_count(), 2u);
  EXPECT_EQ(b.tables.pages[0].control_index(0), 0u);
  EXPECT_EQ(b.Control(0, 1).kind, EngineKind::kRef);
  EXPECT_EQ(b.Control(0, 1).destination_page, 1);
  EXPECT_EQ(b.state.top_level_entries, 1u);
}

TEST(FormsetParser, EveryQuestionGetsAStoreOfItsOwnFormset) {
  Formset f;
  f.Begin(kFormsetGuid, kTitle).VarStore(1, kStoreGuid, 8, "Config").VarStoreNameValue(2, kStoreGuid);
  f.Form(1, 0x20);
  f.Checkbox(0x21, 1, 1, 0, 0x01);                                                                 // in Config
  f.Checkbox(0x22, 2, 0, 6, 0x01);                                                                 // no store at all
  // Store id 0 means that the question names no store, but its offset 6 still has to fit
  // somewhere.
  f.Checkbox(0x23, 3, 2, 0x50, 0x01).Checkbox(0x24, 4, 2, 0x51, 0).Checkbox(0x25, 5, 2, 0x50, 0);  // by name
  // The offsets 0x50 and 0x51 are string ids here. The first and third question share 0x50 and so
  // have to end up on the same variable.
  f.End().End();
  Build b;
  b.services.strings = {{0x50, u"Speed"}, {0x51, u"Mode"}};
  ASSERT_EQ(b.Parse(f), base::kSuccess);
  const auto& vars = b.tables.variables;
  // "Setup" of the formset, Config, the name/value store, its second name, the private store.
  const uint32_t config = b.Control(1, 0).variable_index;
  EXPECT_EQ(base::Ucs2View(vars[config].name), u"Config");
  EXPECT_EQ(vars[config].hii_handle, 0x5000u);

  const uint32_t unstored = b.Control(1, 1).variable_index;
  ASSERT_NE(unstored, config);
  ASSERT_LT(unstored, vars.size());
  EXPECT_EQ(vars[unstored].flags, variable_flag::kCacheOnly | variable_flag::kNeverWrittenBack)
      << "a question without a store edits a private variable that is never written";
  // A one-byte value at offset 6 needs a variable of at least 7 bytes.
  EXPECT_GE(vars[unstored].size, 7);

  // Each name in a name/value store gets a variable record of its own, so a single store id leads
  // to two records here.
  const uint32_t speed = b.Control(1, 2).variable_index, mode = b.Control(1, 3).variable_index;
  EXPECT_NE(speed, mode);
  EXPECT_EQ(base::Ucs2View(vars[speed].name), u"Speed");
  EXPECT_EQ(base::Ucs2View(vars[mode].name), u"Mode");
  EXPECT_EQ(vars[mode].flags, variable_flag::kNameValue);
  EXPECT_EQ(b.Control(1, 4).variable_index, speed) << "the same name is the same value";
  EXPECT_EQ(base::Ucs2View(vars[config].name), u"Config") << "a name/value store takes no other record";
}

TEST(FormsetParser, SecondFormsetClaimsAFreeRecordOrAddsItsOwn) {
  Build b;
  SetupVariable unclaimed{};
  unclaimed.guid = kStoreGuid;
  // Six letters and the terminator make seven two-byte characters, 14 bytes.
  std::memcpy(unclaimed.name, u"Shared", 14);
  unclaimed.size = 8;
  // Past the engine's own indexes, whose records every formset shares.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(b.tables.variables.Append(SetupVariable{}).ok());
  // Lands at index 60, behind the 60 blank records, with no handle set, so it is still free to be
  // claimed.
  ASSERT_TRUE(b.tables.variables.Append(unclaimed).ok());
  Formset f;
  f.Begin(kFormsetGuid, kTitle).VarStore(1, kStoreGuid, 8, "Shared").Form(1, 0x20).Checkbox(0x21, 1, 1, 0, 1);
  f.End().End();
  ASSERT_EQ(b.Parse(f), base::kSuccess);
  EXPECT_EQ(b.Control(1, 0).variable_index, 60u) << "a free record of the same size is claimed";
  EXPECT_EQ(b.tables.variables[60].hii_handle, 0x5000u);

  // The same formset now arrives under another handle. Cutting the pages back to the root makes
  // its form page 1 again, while record 60 stays claimed by 0x5000.
  b.record.handle = reinterpret_cast<uefi::HiiHandle>(uintptr_t{0x6000});
  b.tables.pages.Truncate(1);
  ASSERT_EQ(b.Parse(f), base::kSuccess);
  const uint32_t second = b.Control(1, 0).variable_index;
  EXPECT_GT(second, 60u) << "a record claimed by another formset is not shared";
  EXPECT_EQ(b.tables.variables[second].hii_handle, 0x6000u);
}

TEST(FormsetParser, RefusesFormsetsItCannotShow) {
  const uefi::Guid other_class = uefi::MakeGuid("11111111-2222-3333-4444-555555555555");
  Formset foreign;
  foreign.Begin(kFormsetGuid, kTitle, other_class).Form(1, 2).End().End();
  Formset short_map;
  short_map.Begin(kFormsetGuid, kTitle).Scope(ifr::kFormMap, {1, 0, 0, 0}).End().End();
  Formset unclosed;
  // The checkbox opens a scope as well, so the question, the form and the formset are all still
  // open when the package ends.
  unclosed.Begin(kFormsetGuid, kTitle).Form(1, 2).Checkbox(1, 1, 0, 0, 1, true);
  Formset broken;
  // The second byte of an opcode holds its length in the low seven bits: 0x7F claims 127 bytes
  // where just three are present.
  broken.Begin(kFormsetGuid, kTitle).Form(1, 2).Raw({ifr::kCheckbox, 0x7F, 1});
  Formset deep;
  deep.Begin(kFormsetGuid, kTitle).Form(1, 2);
  for (int i = 0; i < 100; ++i) deep.Scope(ifr::kSuppressIf).True();
  // The cases refer to the formsets above by reference, so those are named locals that outlive the
  // loop.
  const struct {
    const char* what;
    const Formset& formset;
    base::Status status;
    // A refusal before any form is reached leaves the root page alone, 1. When the fault comes
    // inside the form, its page has already been appended and stays, 2.
    size_t pages;
  } cases[] = {
      {"another class of formset", foreign, base::kAborted, 1},
      {"a FORM_MAP without a method", short_map, base::kInvalidParameter, 1},
      {"a scope the package never closes", unclosed, base::kVolumeCorrupted, 2},
      {"an opcode longer than the package", broken, base::kVolumeCorrupted, 2},
      {"conditions nested past the limit", deep, base::kVolumeCorrupted, 2},
  };
  for (const auto& c : cases) {
    Build b;
    EXPECT_EQ(b.Parse(c.formset), c.status) << c.what;
    EXPECT_EQ(b.tables.pages.size(), c.pages) << c.what;
  }
  Build not_forms;
  // The length is a correct 8, but the type byte is 4 where a forms package has 2. Build::Parse
  // accepts nothing but a Formset, so the parser is called directly here.
  not_forms.record.package = *base::Buffer::CopyOf(std::vector<uint8_t>{8, 0, 0, 4, 0, 0, 0, 0});
  FormBuild build{not_forms.tables, not_forms.state, not_forms.services, false, std::nullopt};
  EXPECT_EQ(ParseFormset(not_forms.record, build), base::kUnsupported);
}

// The first page of a formset that the setup data does not name stands for the formset: it takes the formset's
// title and an entry of its own, under the dynamic parent page unless it is the driver health or user credential
// formset. Inside SendForm only the formset asked for keeps its entry.
TEST(FormsetParser, DynamicTopPagesHangWhereTheirFormsetBelongs) {
  constexpr uint16_t kFormsetTitle = 0x11;
  constexpr uint16_t kDynamicParent = 7;
  const std::optional<uefi::Guid> none;
  const struct {
    const char* what;
    uefi::Guid guid;
    uefi::Guid klass;
    std::optional<uefi::Guid> send_form;  // SendForm running, with this formset asked for (or none)
    base::Status status;
    uint32_t flags;
    uint16_t parent;
  } cases[] = {
      {"another driver's formset", kFormsetGuid, kPlatformSetupClassGuid, none, base::kSuccess,
       page_flag::kDynamicTopPage | page_flag::kUnderDynamicParent, kDynamicParent},
      {"driver health, by its class", kFormsetGuid, kDriverHealthFormsetGuid, none, base::kAborted,
       page_flag::kDynamicTopPage, 0},
      {"user credential", kUserCredentialFormsetGuid, kPlatformSetupClassGuid, none, base::kSuccess,
       page_flag::kDynamicTopPage, 0},
      {"the formset SendForm asked for", kFormsetGuid, kPlatformSetupClassGuid, kFormsetGuid, base::kSuccess,
       page_flag::kDynamicTopPage, 0},
      {"another than SendForm asked for", kFormsetGuid, kPlatformSetupClassGuid, kStoreGuid, base::kSuccess, 0, 0},
  };
  for (const auto& c : cases) {
    Formset f;
    f.Begin(c.guid, kFormsetTitle, c.klass).Form(1, kTitle).End().End();
    Build b;
    // Page 7 does not exist in these tables. The test checks just that its number is recorded as
    // the parent, so the page itself is not needed.
    b.state.dynamic_parent_page = kDynamicParent;
    b.state.send_form_active = c.send_form.has_value();
    b.state.send_form_formset = c.send_form;
    EXPECT_EQ(b.Parse(f), c.status) << c.what;
    ASSERT_EQ(b.tables.pages.size(), 2u) << c.what << ": the page is kept whatever the status";
    const SetupPage& top = b.tables.pages[1].record();
    EXPECT_EQ(uint32_t{top.flags}, c.flags) << c.what;
    EXPECT_EQ(uint16_t{top.parent_index}, c.parent) << c.what;
    EXPECT_EQ(uint16_t{top.title}, kFormsetTitle) << c.what;
  }

  // A formset the setup data names keeps its form's title and no entry of its own.
  Formset named;
  named.Begin(kFormsetGuid, kFormsetTitle).Form(1, kTitle).End().End();
  Build b;
  // Naming the formset here before the parse is what makes it static. The opcodes follow the same
  // pattern as in the cases above.
  ASSERT_TRUE(b.state.static_formset_guids.Append(kFormsetGuid).ok());
  ASSERT_EQ(b.Parse(named), base::kSuccess);
  EXPECT_EQ(uint32_t{b.tables.pages[1].record().flags}, 0u);
  EXPECT_EQ(uint16_t{b.tables.pages[1].record().title}, kTitle);
}

TEST(FormsetParser, ReferenceCyclesHangUnderTheFirstPage) {
  Formset f;
  f.Begin(kFormsetGuid, kTitle);
  // Form 1 links to 2, 2 to 3 and 3 back to 2, so form 2 is reached from two sides and must not
  // end up under form 3.
  f.Form(1, 0x20).Ref(0x21, 2).End();
  f.Form(2, 0x22).Ref(0x23, 3).End();
  f.Form(3, 0x24).Ref(0x25, 2).End();
  f.End();
  Build b;
  ASSERT_EQ(b.Parse(f), base::kSuccess);
  ASSERT_EQ(b.tables.pages.size(), 4u);
  // Following parents from either page reaches the first page.
  for (uint16_t start : {uint16_t{2}, uint16_t{3}}) {
    uint16_t at = start;
    // The step limit turns a parent cycle into a failed check instead of an endless loop. The
    // longest proper chain, 3 to 2 to 1, takes two steps.
    for (int steps = 0; steps < 4 && at != 1; ++steps) at = b.tables.pages[at].record().parent_index;
    EXPECT_EQ(at, 1) << start;
  }
}

TEST(FormsetParser, LimitsAreReportedAndBuildingGoesOn) {
  Build b;
  // One record short of 300, so the single record that this formset adds is the one that reaches
  // the limit.
  for (int i = 0; i < 299; ++i) ASSERT_TRUE(b.tables.variables.Append(SetupVariable{}).ok());
  Formset f;
  f.Begin(kFormsetGuid, kTitle).Form(1, 2).End().End();
  // Reaching the limit is reported through the services and leaves the status at success.
  ASSERT_EQ(b.Parse(f), base::kSuccess);
  ASSERT_EQ(b.services.errors.size(), 1u);
  EXPECT_EQ(b.services.errors[0], u"Reached Zeb Maximum supported variables");
  EXPECT_EQ(b.tables.variables.size(), 300u) << "the formset's Setup record is still added";
}

}  // namespace
}  // namespace engine
