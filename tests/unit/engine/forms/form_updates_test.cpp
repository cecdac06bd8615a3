// Forms added, replaced and removed while setup runs, on the reference board's setup data and the fake firmware.
#include "engine/forms/form_updates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "tests/unit/engine/forms/formset_fixture.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/hii_config_access.h"

namespace engine {
namespace {

// Engine::Start takes a hook table, and these tests pass it an empty one.
constexpr HookTable kNoHooks({});
constexpr uefi::Guid kLateFormset = uefi::MakeGuid("2C7E9A41-5D03-4B86-9F1E-6A8D3C5B7E20");
constexpr uefi::Guid kLateStore = uefi::MakeGuid("8F3A1D6C-2B4E-4C70-9D15-E6A7B8C9D0F1");

// A file that cannot be opened comes back as an empty vector, not as an error, so a caller that
// depends on the content has to check for emptiness, as SetUp does for the setup data.
std::vector<uint8_t> ReadGenerated(const char* name) {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A late driver's formset: two forms, the first linking to the second; `extra` adds a third.
std::vector<uint8_t> LateFormset(bool extra = false) {
  testing::Formset f;
  // The store is four bytes wide. The checkbox sits at byte 0 and the two-byte one-of at bytes 1
  // and 2.
  f.Begin(kLateFormset, 0x10).VarStoreEfi(1, kLateStore, 7, 4, "LateConfig");
  f.Form(1, 0x11).Checkbox(0x12, 1, 1, 0, 0x01).Ref(0x13, 2).End();
  // The one-of opens a scope for its options, so this End closes the question and the form needs
  // the separate End below.
  f.Form(2, 0x14).OneOf(0x15, 2, 1, 1).Option(0x16, 0x10, 3).End();
  f.End();  // FORM 2
  // The first two forms are the same with or without this one. The replacement test relies on that
  // when it expects them back in their old slots.
  if (extra) f.Form(3, 0x17).Checkbox(0x18, 3, 1, 2, 0x01).End();
  f.End();  // FORM_SET
  return f.PackageList(kLateFormset);
}

// A driver whose formset keeps its settings behind Config Access: the engine reads them, inside the drain that adds
// the formset, through Config Routing. The first read adds another formset and drains again, as a driver's dialog
// would by running the setup loop.
constexpr uefi::Guid kRoutedFormset = uefi::MakeGuid("4E1B7C30-9A52-4D68-8F07-1C2D3E4F5A6B");
constexpr uefi::Guid kRoutedStore = uefi::MakeGuid("4E1B7C30-9A52-4D68-8F07-1C2D3E4F5A6C");

std::vector<uint8_t> RoutedFormset() {
  testing::Formset f;
  f.Begin(kRoutedFormset, 0x10).VarStore(1, kRoutedStore, 4, "RoutedConfig");
  f.Form(1, 0x11).Checkbox(0x12, 1, 1, 0, 0x01).End();
  f.End();
  return f.PackageList(kRoutedFormset);
}

// Stands in for the driver behind the routed formset. The test fills in the pointers and the
// package list before it installs the protocol, because the first read uses them all.
struct ReentrantDriver {
  // This has to stay the first member: Extract gets a pointer to the protocol and casts it
  // straight back to the whole driver. Of the three protocol entries, the extract function alone
  // is supplied.
  uefi::HiiConfigAccess access{&ReentrantDriver::Extract, nullptr, nullptr};
  FormUpdates* updates = nullptr;
  uefi::HiiDatabase* database = nullptr;
  std::vector<uint8_t> late_list;
  uefi::HiiHandle late = nullptr;
  int reads = 0;
  // Set by Extract and checked once the outer drain has returned, because the state it describes
  // exists just for the length of the callback.
  bool inner_applied_nothing = false;

  // The first call registers the late formset and starts a nested drain; later calls skip that, so
  // the recursion ends. All calls answer "not found", so the engine gets no stored settings from
  // this driver.
  static uefi::EfiStatus EFIAPI Extract(const uefi::HiiConfigAccess* self, const char16_t*, char16_t**, char16_t**) {
    auto& driver = *reinterpret_cast<ReentrantDriver*>(const_cast<uefi::HiiConfigAccess*>(self));
    if (driver.reads++ == 0) {
      // Taken before the new list is registered. The registration queues one notice, so a nested
      // drain that applies nothing leaves exactly one more than this, with the pending flag still
      // set.
      const size_t queued = driver.updates->queued();
      driver.database->NewPackageList(driver.database,
                                      reinterpret_cast<const uefi::HiiPackageListHeader*>(driver.late_list.data()),
                                      nullptr, &driver.late);
      driver.updates->DrainPendingUpdates();
      driver.inner_applied_nothing = driver.updates->queued() == queued + 1 && driver.updates->update_pending();
    }
    return uefi::ToRaw(base::kNotFound);
  }
};

class FormUpdatesTest : public test::FirmwareTest {
 protected:
  // The firmware volume and the HII database are filled before the engine starts, and the tables
  // are built last, so each test begins with the board's own formsets in place. A fatal failure
  // here makes gtest skip the test body but still run TearDown, which copes with an engine that
  // was not created.
  void SetUp() override {
    // A freeform section with a subtype GUID carries that GUID ahead of its data, so the buffer
    // begins with the 16 GUID bytes and the image is appended behind them.
    std::vector<uint8_t> section(sizeof kSetupDataSectionGuid);
    std::memcpy(section.data(), &kSetupDataSectionGuid, sizeof kSetupDataSectionGuid);
    const std::vector<uint8_t> image = ReadGenerated("setup_data.bin");
    ASSERT_FALSE(image.empty());
    section.insert(section.end(), image.begin(), image.end());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    firmware.hii_database().Add(ReadGenerated("main.hiipkg"));
    auto started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    ASSERT_EQ(engine_->forms().rebuilder().RebuildFormTables(), base::kSuccess);
  }
  void TearDown() override {
    // The engine was started on the fake firmware's image, so it is destroyed before the base
    // class takes its turn.
    engine_.reset();
    test::FirmwareTest::TearDown();
  }

  uefi::HiiDatabase* Database() { return firmware.hii_database().protocol(); }
  FormUpdates& Updates() { return engine_->forms().updates(); }
  FormTables& Tables() { return engine_->tables(); }

  // The live pages of a formset handle.
  std::vector<uint32_t> PagesOf(uefi::HiiHandle handle) {
    std::vector<uint32_t> pages;
    for (uint32_t p = 1; p < Tables().page_count(); ++p) {
      if ((*Tables().GetPageRecord(p))->hii_handle == HandleValue(handle)) pages.push_back(p);
    }
    return pages;
  }
  // Every index names something that exists; every listed control of a live page belongs to it.
  void ExpectConsistent() {
    FormTables& tables = Tables();
    const uint32_t pages = tables.page_count();
    for (uint32_t p = 0; p < pages; ++p) {
      const FormPage& page = **tables.GetPage(p);
      EXPECT_EQ(page.record().own_index, p);
      EXPECT_LT(page.record().parent_index, pages) << p;
      for (uint32_t c = 0; c < page.control_count(); ++c) {
        // Fatal on purpose: the next line uses the index to fetch the control. It returns from
        // this helper alone, so the calling test carries on with the failure recorded.
        ASSERT_LT(page.control_index(c), tables.control_count());
        const SetupControl& control = tables.control(page.record(), c);
        // A page slot without a handle has been emptied and must list nothing. The root page has
        // no handle either but holds the links to the formsets, hence the exception for 0.
        if (page.record().hii_handle == 0 && p != 0) ADD_FAILURE() << "an empty page lists controls: " << p;
        // Entries without a handle, and those on the root page, are exempt from the ownership
        // check.
        if (p != 0 && control.hii_handle != 0) EXPECT_EQ(control.page_index, p) << "page " << p << " control " << c;
        // 0xFFFF marks a control that leads to no page, so it is not checked against the page
        // count.
        if (control.destination_page != 0xFFFF) EXPECT_LT(control.destination_page, pages) << p;
        EXPECT_LT(control.variable_index, tables.variable_count());
      }
    }
    // The current cache is indexed by variable index, so a record added without its cache entry
    // would shift or overrun later lookups.
    EXPECT_EQ(engine_->variables().current()->size(), tables.variable_count());
  }
  // Reads the count from the firmware variable and not from the tables' state, so the tests also
  // cover that it was written out.
  uint64_t DynamicPageCount() {
    const auto* stored = firmware.variables().Find(u"DynamicPageCount", kDynamicPageCountGuid);
    // A variable that is absent or not eight bytes long reads as all ones, which cannot be
    // mistaken for a count of zero.
    uint64_t count = ~0ull;
    if (stored != nullptr && stored->data.size() == 8) std::memcpy(&count, stored->data.data(), 8);
    return count;
  }

  std::unique_ptr<Engine> engine_;
};

TEST_F(FormUpdatesTest, AFormsetAddedReplacedAndRemovedLeavesTheTablesConsistent) {
  const uint64_t count_before = DynamicPageCount();
  const std::vector<uint8_t> list = LateFormset();
  uefi::HiiHandle late = nullptr;
  ASSERT_EQ(Database()->NewPackageList(Database(), reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                       nullptr, &late),
            0u);
  EXPECT_TRUE(Updates().update_pending());
  EXPECT_TRUE(PagesOf(late).empty()) << "a notification only queues";
  Updates().DrainPendingUpdates();
  EXPECT_FALSE(Updates().update_pending());
  const std::vector<uint32_t> added = PagesOf(late);
  ASSERT_EQ(added.size(), 2u);
  // The count goes up by one for the formset, not by one for each of its two pages.
  EXPECT_EQ(DynamicPageCount(), count_before + 1);
  ExpectConsistent();

  // Replaced with a third form: the old pages are finished off, the new ones are live.
  const std::vector<uint8_t> longer = LateFormset(true);
  ASSERT_EQ(Database()->UpdatePackageList(Database(), late,
                                          reinterpret_cast<const uefi::HiiPackageListHeader*>(longer.data())),
            0u);
  Updates().DrainPendingUpdates();
  const std::vector<uint32_t> replaced = PagesOf(late);
  ASSERT_EQ(replaced.size(), 3u);
  // The two forms that came back with their controls take their old slots; the third is new.
  EXPECT_EQ(replaced[0], added[0]);
  EXPECT_EQ(replaced[1], added[1]);
  EXPECT_EQ(replaced[2], Tables().page_count() - 1);
  ExpectConsistent();

  // Removed: no page keeps its handle, no link on the root page points at it, the count goes back.
  ASSERT_EQ(Database()->RemovePackageList(Database(), late), 0u);
  Updates().DrainPendingUpdates();
  EXPECT_TRUE(PagesOf(late).empty());
  // Coming back to the starting value also shows that the replacement in between left the count as
  // it was: one formset out, one in.
  EXPECT_EQ(DynamicPageCount(), count_before);
  const FormPage& root = **Tables().GetPage(0);
  for (uint32_t c = 0; c < root.control_count(); ++c) {
    // The control lists of the root page mix links of several formsets, so the handle tells whose
    // link this is.
    const SetupControl& link = Tables().control(root.record(), c);
    if (link.kind == EngineKind::kRef) EXPECT_NE(link.hii_handle, HandleValue(late));
  }
  ExpectConsistent();
}

TEST_F(FormUpdatesTest, AReplacedFormsetGoesBackIntoItsOldPageSlots) {
  const std::vector<uint8_t> list = LateFormset();
  uefi::HiiHandle late = nullptr;
  ASSERT_EQ(Database()->NewPackageList(Database(), reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                       nullptr, &late),
            0u);
  Updates().DrainPendingUpdates();
  const std::vector<uint32_t> added = PagesOf(late);
  ASSERT_EQ(added.size(), 2u);
  const uint32_t pages = Tables().page_count();

  // The same bytes are registered again under the same handle, so both forms match their
  // predecessors and any change in the page numbers would come from the update itself.
  ASSERT_EQ(
      Database()->UpdatePackageList(Database(), late, reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data())),
      0u);
  Updates().DrainPendingUpdates();
  EXPECT_EQ(PagesOf(late), added);
  EXPECT_EQ(Tables().page_count(), pages) << "no page is appended";
  // The first form's link leads to the second form's old slot, and the root page's link to the first's.
  const FormPage& first = **Tables().GetPage(added[0]);
  bool linked = false;
  for (uint32_t c = 0; c < first.control_count(); ++c) {
    const SetupControl& control = Tables().control(first.record(), c);
    // The first form holds a single link, so this assignment runs once and its result stands.
    if (control.kind == EngineKind::kRef) linked = control.destination_page == added[1];
  }
  EXPECT_TRUE(linked);
  const FormPage& root = **Tables().GetPage(0);
  bool rooted = false;
  for (uint32_t c = 0; c < root.control_count(); ++c) {
    const SetupControl& link = Tables().control(root.record(), c);
    if (link.kind == EngineKind::kRef && link.hii_handle == HandleValue(late))
      rooted = link.destination_page == added[0];
  }
  EXPECT_TRUE(rooted);
  ExpectConsistent();
}

TEST_F(FormUpdatesTest, NoticesThatCancelOutAreFoldedAway) {
  const uint32_t pages = Tables().page_count();
  const std::vector<uint8_t> list = LateFormset();
  uefi::HiiHandle late = nullptr;
  ASSERT_EQ(Database()->NewPackageList(Database(), reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                       nullptr, &late),
            0u);
  // The removal comes before any drain, so the queue holds an add and a remove for the same
  // handle.
  ASSERT_EQ(Database()->RemovePackageList(Database(), late), 0u);
  // Folding the queue is separate from applying it: this call reduces the notices, and the drain
  // below then has nothing to add to the tables.
  Updates().ProcessPendingUpdates();
  EXPECT_EQ(Updates().queued(), 0u) << "added and removed before the drain: nothing";
  Updates().DrainPendingUpdates();
  EXPECT_EQ(Tables().page_count(), pages);

  // A removal of a formset the tables never had is dropped; so is an addition to one.
  ASSERT_EQ(
      Updates().OnFormsPackage(reinterpret_cast<uefi::HiiHandle>(uintptr_t{0x4321}), uefi::hii_notify::kRemovePack),
      base::kSuccess);
  ASSERT_EQ(Updates().OnFormsPackage(reinterpret_cast<uefi::HiiHandle>(uintptr_t{0x4322}), uefi::hii_notify::kAddPack),
            base::kSuccess);
  Updates().ProcessPendingUpdates();
  EXPECT_EQ(Updates().queued(), 0u);
  ExpectConsistent();
}

TEST_F(FormUpdatesTest, TheDynamicPageCountNeverGoesBelowZero) {
  // Starting from zero makes the expected numbers absolute: 1 after the add, 0 after the removals.
  Tables().state.dynamic_page_count = 0;
  const std::vector<uint8_t> list = LateFormset();
  uefi::HiiHandle late = nullptr;
  ASSERT_EQ(Database()->NewPackageList(Database(), reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                       nullptr, &late),
            0u);
  Updates().DrainPendingUpdates();
  EXPECT_EQ(DynamicPageCount(), 1u);
  // Called directly, without the queue, so that the same formset can be removed twice in a row.
  // The second call still succeeds, and the count stays at 0; an unchecked unsigned subtraction
  // would wrap to the largest value.
  ASSERT_EQ(Updates().RemoveFormset(late), base::kSuccess);
  ASSERT_EQ(Updates().RemoveFormset(late), base::kSuccess);
  EXPECT_EQ(DynamicPageCount(), 0u);
  // Direct removals bypass the drain, so the test drops the removed pages itself before it checks
  // the tables.
  EXPECT_EQ(Updates().DropRemovedPages(), base::kSuccess);
  ExpectConsistent();
}

// The board's BoardDevice store has no defaults store of its own: its defaults are its controls' defaults, each at
// its question's offset (fan spin-up 5 at byte 0, case fan minimum 30 at byte 3).
TEST_F(FormUpdatesTest, ControlDefaultsLandAtTheirQuestionsOffsets) {
  // The variable's index depends on the order in which the stores were parsed, so it is looked up
  // by name.
  std::optional<uint32_t> device;
  for (uint32_t i = 0; i < Tables().variable_count(); ++i) {
    if (std::u16string_view(Tables().variable(i).name) == u"BoardDevice") device = i;
  }
  ASSERT_TRUE(device.has_value());
  ASSERT_TRUE(engine_->variables().BuildDefaultsCaches().ok());
  // The controls' defaults have to reach both sets, and a cache entry has the same index as its
  // variable record.
  for (VariableCache* defaults : {engine_->variables().standard(), engine_->variables().manufacturing()}) {
    ASSERT_NE(defaults, nullptr);
    const base::Buffer& entry = (*defaults)[*device].data;
    // Byte 3 is read below, so the entry needs at least four bytes.
    ASSERT_GE(entry.size(), 4u);
    EXPECT_EQ(entry.data()[0], 5);
    EXPECT_EQ(entry.data()[3], 30);
  }
}

TEST_F(FormUpdatesTest, ADrainStartedFromACallbackInsideADrainWaitsForIt) {
  ReentrantDriver driver;
  driver.updates = &Updates();
  driver.database = Database();
  driver.late_list = LateFormset();
  std::vector<uint8_t> path = test::Hex("01010600 0004 7fff0400");
  uefi::Handle handle = nullptr;
  // Starting from a null handle creates a new one, carrying both the device path and Config
  // Access. Passing that handle with the package list below ties the formset to this driver.
  ASSERT_EQ(uefi::Boot().InstallMultipleProtocolInterfaces(&handle, &uefi::DevicePathNode::kGuid, path.data(),
                                                           &uefi::HiiConfigAccess::kGuid, &driver.access, nullptr),
            0u);
  const uint32_t pages = Tables().page_count();
  const std::vector<uint8_t> list = RoutedFormset();
  uefi::HiiHandle routed = nullptr;
  ASSERT_EQ(Database()->NewPackageList(Database(), reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                       handle, &routed),
            0u);
  Updates().DrainPendingUpdates();
  // At least one read is asked for, not exactly one, since how often the engine reads the store is
  // not what this test is about.
  ASSERT_GE(driver.reads, 1) << "the new store is read through its driver while the drain adds it";
  EXPECT_TRUE(driver.inner_applied_nothing) << "the drain inside the callback left the queue alone";
  // The outer drain went on with what the callback queued: each formset is in the tables once.
  EXPECT_EQ(PagesOf(routed).size(), 1u);
  EXPECT_EQ(PagesOf(driver.late).size(), 2u);
  // One page for the routed formset and two for the late one.
  EXPECT_EQ(Tables().page_count(), pages + 3);
  EXPECT_FALSE(Updates().update_pending());
  EXPECT_EQ(Updates().queued(), 0u);
  ExpectConsistent();
  // Outside a callback, a later drain runs as usual.
  ASSERT_EQ(Database()->RemovePackageList(Database(), driver.late), 0u);
  Updates().DrainPendingUpdates();
  EXPECT_TRUE(PagesOf(driver.late).empty());
  ExpectConsistent();
  // The driver and its path are locals, while the engine and the firmware live on until TearDown,
  // so the interfaces are withdrawn before their memory goes.
  uefi::Boot().UninstallMultipleProtocolInterfaces(handle, &uefi::DevicePathNode::kGuid, path.data(),
                                                   &uefi::HiiConfigAccess::kGuid, &driver.access, nullptr);
}

}  // namespace
}  // namespace engine
