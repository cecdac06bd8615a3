// Rebuilding the live tables on the reference board's generated setup data, with its own formset and others
// published in the HII database.
#include "engine/forms/form_rebuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/engine/forms/formset_fixture.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/firmware_volume.h"

namespace engine {
namespace {

constexpr HookTable kNoHooks({});
constexpr uefi::Guid kOtherFormset = uefi::MakeGuid("6E2D4C8A-91B3-4F57-A0D2-3B8E7C1F5A94");
constexpr uefi::Guid kOtherStore = uefi::MakeGuid("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

std::vector<uint8_t> ReadGenerated(const char* name) {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The board's package list with a DEFAULTSTORE opcode added behind the FORM_SET: the same forms, another length.
std::vector<uint8_t> Lengthened(std::vector<uint8_t> list) {
  const size_t forms = 20;
  EXPECT_EQ(list[forms + 3], 2);
  const size_t behind_formset = forms + 4 + (list[forms + 5] & 0x7F);
  const std::vector<uint8_t> extra = {0x5C, 6, 0x77, 0, 0x77, 0};
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(behind_formset), extra.begin(), extra.end());
  auto grow = [&](size_t at, size_t bytes) {
    uint32_t length = 0;
    std::memcpy(&length, list.data() + at, bytes);
    length += static_cast<uint32_t>(extra.size());
    std::memcpy(list.data() + at, &length, bytes);
  };
  grow(16, 4);
  grow(forms, 3);
  return list;
}

std::vector<uint8_t> OtherDriversFormset() {
  testing::Formset f;
  f.Begin(kOtherFormset, 0x10).VarStoreEfi(1, kOtherStore, 7, 4, "OtherConfig");
  f.Form(1, 0x11).Checkbox(0x12, 1, 1, 0, 0x01).Ref(0x13, 2).End();
  f.Form(2, 0x14).OneOf(0x15, 2, 1, 1).Option(0x16, 0x10, 3).End();
  f.End();  // FORM 2
  f.End();  // FORM_SET
  return f.PackageList(kOtherFormset);
}

class FormRebuildTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    std::vector<uint8_t> section(sizeof kSetupDataSectionGuid);
    std::memcpy(section.data(), &kSetupDataSectionGuid, sizeof kSetupDataSectionGuid);
    const std::vector<uint8_t> image = ReadGenerated("setup_data.bin");
    ASSERT_FALSE(image.empty());
    section.insert(section.end(), image.begin(), image.end());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    board_list_ = ReadGenerated("main.hiipkg");
    ASSERT_FALSE(board_list_.empty());
  }

  Engine& Start() {
    base::Result<std::unique_ptr<Engine>> started = Engine::Start(kNoHooks, firmware.image());
    EXPECT_TRUE(started.ok());
    engine_ = std::move(*started);
    return *engine_;
  }

  // Every index a record holds names something that exists, and every page knows its own place.
  static void ExpectConsistent(FormTables& tables) {
    const uint32_t pages = tables.page_count();
    for (uint32_t p = 0; p < pages; ++p) {
      const FormPage& page = **tables.GetPage(p);
      EXPECT_EQ(page.record().own_index, p);
      EXPECT_LT(page.record().parent_index, pages) << p;
      EXPECT_LT(page.record().page_id_index, std::max<uint32_t>(tables.page_id_count(), 1)) << p;
      for (uint32_t c = 0; c < page.control_count(); ++c) {
        ASSERT_LT(page.control_index(c), tables.control_count());
        const SetupControl& control = tables.control(page.record(), c);
        if (p != 0 && control.hii_handle != 0) EXPECT_EQ(control.page_index, p) << "page " << p << " control " << c;
        if (control.destination_page != 0xFFFF) EXPECT_LT(control.destination_page, pages) << p;
        EXPECT_LT(control.variable_index, tables.variable_count());
      }
    }
  }

  uint64_t DynamicPageCount() {
    const auto* stored = firmware.variables().Find(u"DynamicPageCount", kDynamicPageCountGuid);
    uint64_t count = ~0ull;
    if (stored != nullptr && stored->data.size() == 8) std::memcpy(&count, stored->data.data(), 8);
    return count;
  }

  std::vector<uint8_t> board_list_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(FormRebuildTest, WithoutFormsEveryStaticPageLosesItsHandle) {
  Engine& engine = Start();
  const uint32_t image_pages = engine.tables().page_count();
  FormRebuilder rebuilder(engine, nullptr);
  ASSERT_EQ(rebuilder.RebuildFormTables(), base::kSuccess);
  FormTables& tables = engine.tables();
  EXPECT_TRUE(tables.rebuilt());
  EXPECT_EQ(tables.page_count(), image_pages);
  for (uint32_t p = 0; p < tables.page_count(); ++p) EXPECT_EQ((*tables.GetPageRecord(p))->hii_handle, 0u) << p;
  EXPECT_EQ(DynamicPageCount(), 0u);
  ExpectConsistent(tables);
}

TEST_F(FormRebuildTest, AnUnchangedFormsetKeepsItsImagePagesOnItsPackage) {
  const uefi::HiiHandle board = firmware.hii_database().Add(board_list_);
  Engine& engine = Start();
  const uint32_t image_pages = engine.tables().page_count();
  FormRebuilder rebuilder(engine, nullptr);
  ASSERT_EQ(rebuilder.RebuildFormTables(), base::kSuccess);
  FormTables& tables = engine.tables();
  ASSERT_EQ(tables.page_count(), image_pages) << "nothing parsed";
  EXPECT_EQ(DynamicPageCount(), 0u);
  const SetupPage& first = **tables.GetPageRecord(1);
  EXPECT_EQ(first.hii_handle, HandleValue(board));
  // The image's positions are now addresses in the published package: the question opcodes read as themselves.
  const FormPage& page = **tables.GetPage(1);
  uint32_t questions = 0;
  for (uint32_t c = 0; c < page.control_count(); ++c) {
    const FormControl& control = tables.control_at(page.control_index(c));
    const base::Bytes op = control.question_opcode();
    ASSERT_FALSE(op.empty()) << c;
    if (control.record().question_id != 0) {
      EXPECT_EQ(op[6] | (op[7] << 8), control.record().question_id) << c;
      ++questions;
    }
  }
  EXPECT_GT(questions, 3u);
  ExpectConsistent(tables);
}

TEST_F(FormRebuildTest, AChangedFormsetIsParsedInPlaceAndLaterIndexesFollow) {
  const uefi::HiiHandle board = firmware.hii_database().Add(Lengthened(board_list_));
  firmware.hii_database().Add(OtherDriversFormset());
  Engine& engine = Start();
  const uint32_t image_variables = engine.tables().variable_count();
  FormRebuilder rebuilder(engine, nullptr);
  ASSERT_EQ(rebuilder.RebuildFormTables(), base::kSuccess);
  FormTables& tables = engine.tables();
  EXPECT_EQ(DynamicPageCount(), 2u) << "both formsets were parsed";
  ExpectConsistent(tables);

  // The board's pages are parsed ones now, flagged as such, on the board's handle.
  const FormPage& first = **tables.GetPage(1);
  EXPECT_EQ(first.record().hii_handle, HandleValue(board));
  ASSERT_GT(first.control_count(), 0u);
  EXPECT_NE(tables.control(first.record(), 0).flags & control_flag::kParsed, 0u);
  EXPECT_EQ(tables.variable(0).hii_handle, HandleValue(board)) << "Setup is claimed, not duplicated";

  // The other driver's formset: pages of its own, a variable of its own, a link on the root page.
  std::optional<uint32_t> other_top;
  for (uint32_t p = 1; p < tables.page_count(); ++p) {
    const PageIdInfo* id = tables.PageIdentity(p);
    if (id != nullptr && id->formset == kOtherFormset && (*tables.GetPageRecord(p))->form_id == 1) other_top = p;
  }
  ASSERT_TRUE(other_top.has_value());
  EXPECT_NE((*tables.GetPageRecord(*other_top))->flags & page_flag::kDynamicTopPage, 0u);
  const FormPage& root = **tables.GetPage(0);
  bool linked = false;
  for (uint32_t c = 0; c < root.control_count(); ++c) {
    const SetupControl& link = tables.control(root.record(), c);
    linked = linked || (link.kind == EngineKind::kRef && link.destination_page == *other_top);
  }
  EXPECT_TRUE(linked);
  bool own_variable = false;
  for (uint32_t v = image_variables; v < tables.variable_count(); ++v) {
    own_variable = own_variable || base::Ucs2View(tables.variable(v).name) == u"OtherConfig";
  }
  EXPECT_TRUE(own_variable);
  EXPECT_EQ((*engine.variables().current()).size(), tables.variable_count()) << "the caches follow the tables";

  // Again: the same tables.
  const uint32_t pages = tables.page_count(), controls = tables.control_count(), vars = tables.variable_count();
  ASSERT_EQ(rebuilder.RebuildFormTables(), base::kSuccess);
  EXPECT_EQ(engine.tables().page_count(), pages);
  EXPECT_EQ(engine.tables().control_count(), controls);
  EXPECT_EQ(engine.tables().variable_count(), vars);
  ExpectConsistent(engine.tables());
}

// Every visit to setup rebuilds: what the rebuild keeps for the boot must not grow with the visits.
TEST_F(FormRebuildTest, RepeatedRebuildsKeepTheBootLongStateOneRebuildLarge) {
  firmware.hii_database().Add(board_list_);
  firmware.hii_database().Add(OtherDriversFormset());
  Engine& engine = Start();
  const size_t image_pages = engine.tables().image().pages().count();
  FormRebuilder rebuilder(engine, nullptr);
  for (int visit = 1; visit <= 3; ++visit) {
    ASSERT_EQ(rebuilder.RebuildFormTables(), base::kSuccess);
    EXPECT_EQ(engine.tables().state.static_formset_guids.size(), image_pages) << "rebuild " << visit;
  }
  ExpectConsistent(engine.tables());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

constexpr uefi::Guid kWalkFormset = uefi::MakeGuid("3D9B7F15-C2A8-4E06-91B4-8A5C2E7D0F63");
constexpr uefi::Guid kWalkStore = uefi::MakeGuid("C5E1A9B3-7D24-4F68-8B0A-1E3C5D7F9A2B");

// Two forms whose links lead to each other, one EFI store: a checkbox on each form and a date in the variable.
std::vector<uint8_t> LinkedForms() {
  testing::Formset f;
  f.Begin(kWalkFormset, 0x10).VarStoreEfi(1, kWalkStore, 7, 8, "WalkConfig");
  f.Form(1, 0x11).Checkbox(0x12, 1, 1, 0, 0).Ref(0x13, 2);
  f.Question(ifr::kDate, 0x14, 3, 1, 2, 0, {0x00});
  f.End();
  f.Form(2, 0x15).Checkbox(0x16, 2, 1, 1, 0).Ref(0x17, 1).End();
  f.End();
  return f.PackageList(kWalkFormset);
}

class PageWalkTest : public FormRebuildTest {
 protected:
  void SetUp() override {
    FormRebuildTest::SetUp();
    firmware.hii_database().Add(LinkedForms());
    firmware.variables().Seed(u"WalkConfig", kWalkStore, 7, {0, 0, 0xE8, 0x07, 5, 10, 0, 0});
    Engine& engine = Start();
    ASSERT_EQ(engine.forms().rebuilder().RebuildFormTables(), base::kSuccess);
    ASSERT_EQ(engine.variables().LoadVariableCache(Defaults::kCurrent), base::kSuccess);
    for (uint32_t p = 1; p < engine.tables().page_count(); ++p) {
      const PageIdInfo* id = engine.tables().PageIdentity(p);
      if (id == nullptr || !(id->formset == kWalkFormset)) continue;
      ((*engine.tables().GetPageRecord(p))->form_id == 1 ? first_ : second_) = p;
    }
    ASSERT_NE(first_, 0u);
    ASSERT_NE(second_, 0u);
    variable_ = (*walk().GetPageControl(first_, 0))->record().variable_index;
  }
  PageWalk& walk() { return engine_->forms().walk(); }
  uint8_t Cached(uint32_t offset) {
    uint8_t value = 0xEE;
    EXPECT_EQ(engine_->variables().ReadCachedValue(variable_, offset, 1, &value, Defaults::kCurrent), base::kSuccess);
    return value;
  }
  void Edit(uint32_t offset, uint8_t value) {
    ASSERT_EQ(engine_->variables().SetCachedValue(variable_, offset, 1, &value), base::kSuccess);
  }
  std::vector<uint8_t> Stored() { return firmware.variables().Find(u"WalkConfig", kWalkStore)->data; }

  uint32_t first_ = 0, second_ = 0, variable_ = 0;
};

TEST_F(PageWalkTest, SubmitAndReloadFollowLinksOncePerWalk) {
  Edit(0, 1);
  Edit(1, 1);
  EXPECT_EQ(Stored()[0], 0) << "an edit stays out of NVRAM until submitted";
  ASSERT_EQ(walk().SubmitPageValues(first_), base::kSuccess);
  EXPECT_TRUE(walk().IsPageVisited(second_));
  EXPECT_EQ(Stored()[0], 1);
  EXPECT_EQ(Stored()[1], 1) << "the linked page's edit went with it";

  walk().ClearVisitedPages();
  Edit(0, 0);
  Edit(1, 0);
  ASSERT_EQ(walk().ReloadPageValues(second_), base::kSuccess);
  EXPECT_EQ(Cached(0), 1);
  EXPECT_EQ(Cached(1), 1);

  // A variable that is never written back takes the bytes but writes nothing.
  walk().ClearVisitedPages();
  engine_->tables().variable(variable_).flags |= variable_flag::kNeverWrittenBack;
  Edit(0, 0);
  const uint64_t writes = firmware.variables().write_count();
  ASSERT_EQ(walk().SubmitPageValues(first_), base::kSuccess);
  EXPECT_EQ(firmware.variables().write_count(), writes);
  EXPECT_EQ(Stored()[0], 1);
}

TEST_F(PageWalkTest, DatesInAVariableNeverStoreAFieldOutOfRange) {
  const uint32_t count = *walk().GetPageControlCount(first_);
  EXPECT_EQ(walk().GetPageControl(first_, count).status(), base::kInvalidParameter);
  const FormControl& date = **walk().GetPageControl(first_, 2);
  ASSERT_EQ(date.record().kind, EngineKind::kDate);
  uefi::Time wanted{};
  wanted.Year = 2031;
  wanted.Month = 13;
  wanted.Day = 40;
  ASSERT_EQ(walk().SetDateTimeQuestionValue(date, wanted), base::kSuccess);
  base::Result<uefi::Time> now = walk().GetDateTimeQuestionValue(date);
  ASSERT_TRUE(now.ok());
  EXPECT_EQ(now->Year, 2031);
  EXPECT_EQ(now->Month, 5) << "the current month stays";
  EXPECT_EQ(now->Day, 10);
  EXPECT_EQ(walk().GetQuestionValueSize(date), 4u);
  EXPECT_EQ(*walk().FindControlByQuestionId(first_, 3), 2u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

class StaticPagesTest : public test::FirmwareTest {};

// Image pages of a formset that changed give way to its parsed pages; the static pages behind them move up, and
// every index they and their controls hold follows them.
TEST_F(StaticPagesTest, LaterStaticPagesMoveUpWithTheirIndexes) {
  constexpr uefi::Guid kChanged = uefi::MakeGuid("1F6A3C92-4B8E-4D17-A0C5-9E2B7D4F6A31");
  constexpr uefi::Guid kKept = uefi::MakeGuid("8C2E5A14-D7B3-4F69-9A01-3B6D8E2C5F47");
  testing::Formset changed;
  changed.Begin(kChanged, 0x10).Form(1, 0x11).Ref(0x12, 2).End();
  changed.Form(2, 0x13).End();
  changed.Form(3, 0x14).End();
  changed.End();
  testing::Formset kept;
  kept.Begin(kKept, 0x20).Form(7, 0x21).End().End();

  test::SetupDataBuilder builder = test::StandardBoardImage();
  builder.AddPageId({test::kSetupGuid, 1, 0})
      .AddPageId({kChanged, 0, 0}, 1)  // made from another version of the formset
      .AddPageId({kKept, 0, 0}, static_cast<uint32_t>(kept.Package().size()));
  test::SetupDataBuilder::Page root, first, second, later;
  first.record.page_id_index = second.record.page_id_index = 1;
  first.record.form_id = 1;
  second.record.form_id = 2;
  second.record.parent_index = 1;
  later.record.page_id_index = 2;
  later.record.form_id = 7;
  test::SetupDataBuilder::Control link;
  link.record.kind = EngineKind::kSubmenuLink;
  link.record.page_index = 3;
  link.record.destination_page = 3;
  later.controls.push_back(link);
  builder.AddPage(root).AddPage(first).AddPage(second).AddPage(later);
  firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                            {{uefi::section::kFreeformSubtypeGuid, builder.Build()}});
  firmware.hii_database().Add(changed.PackageList(kChanged));
  const uefi::HiiHandle kept_handle = firmware.hii_database().Add(kept.PackageList(kKept));

  base::Result<std::unique_ptr<Engine>> started = Engine::Start(kNoHooks, firmware.image());
  ASSERT_TRUE(started.ok());
  Engine& engine = **started;
  ASSERT_EQ(engine.forms().rebuilder().RebuildFormTables(), base::kSuccess);
  FormTables& tables = engine.tables();
  ASSERT_EQ(tables.page_count(), 5u) << "the root, three parsed pages, the kept static page";
  const FormPage& moved = **tables.GetPage(4);
  EXPECT_EQ(moved.record().hii_handle, HandleValue(kept_handle));
  EXPECT_EQ(moved.record().own_index, 4);
  ASSERT_EQ(moved.control_count(), 1u);
  EXPECT_EQ(tables.control(moved.record(), 0).page_index, 4);
  EXPECT_EQ(tables.control(moved.record(), 0).destination_page, 4);
  EXPECT_EQ((*tables.GetPageRecord(2))->parent_index, 1) << "the parsed page under the parsed first page";
  EXPECT_TRUE(CheckTablesConsistent(tables));
}

}  // namespace
}  // namespace engine
