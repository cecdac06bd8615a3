#include "setup/frontend/setup_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/setup_data.h"
#include "setup/frontend/setup_launch.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace setup {
namespace {

constexpr engine::HookTable kNoHooks({});
constexpr uefi::Guid kSetupGuid = uefi::MakeGuid("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A");

std::vector<uint8_t> ReadGenerated(const char* name) {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The engine on the board's own setup data, with its caches loaded.
class SetupInterfaceTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    std::vector<uint8_t> section(sizeof engine::kSetupDataSectionGuid);
    std::memcpy(section.data(), &engine::kSetupDataSectionGuid, sizeof engine::kSetupDataSectionGuid);
    const std::vector<uint8_t> image = ReadGenerated("setup_data.bin");
    ASSERT_FALSE(image.empty());
    section.insert(section.end(), image.begin(), image.end());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    std::ifstream strings(QUOR_ENGINE_PACKAGE_LIST, std::ios::binary);
    firmware.SetImagePackageList({std::istreambuf_iterator<char>(strings), std::istreambuf_iterator<char>()});
    auto started = engine::Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
  }
  void TearDown() override {
    engine_.reset();
    FirmwareTest::TearDown();
  }
  std::unique_ptr<engine::Engine> engine_;
};

TEST_F(SetupInterfaceTest, TheVariableBufferIsTheLiveOneOfExactlyThatNameAndGuid) {
  void* buffer = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(FindVariableBuffer(*engine_, u"Setup", kSetupGuid, &buffer, &size), base::kSuccess);
  // The entry of the current values itself: a byte written through it is what the pages show and a save writes.
  bool found = false;
  for (const engine::CacheEntry& entry : *engine_->variables().current()) {
    if (entry.data.data() == buffer && entry.data.size() == size) found = true;
  }
  EXPECT_TRUE(found);

  const struct {
    const char* what;
    const char16_t* name;
    uefi::Guid guid;
  } refused[] = {
      {"wrong GUID", u"Setup", uefi::MakeGuid("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8B")},
      {"name differing in case", u"setup", kSetupGuid},
      {"longer name", u"Setup1", kSetupGuid},
      {"shorter name", u"Setu", kSetupGuid},
  };
  for (const auto& c : refused) {
    void* untouched = &size;
    uint64_t untouched_size = 77;
    EXPECT_EQ(FindVariableBuffer(*engine_, c.name, c.guid, &untouched, &untouched_size), base::kNotFound) << c.what;
    EXPECT_EQ(untouched, &size) << c.what;
    EXPECT_EQ(untouched_size, 77u) << c.what;
  }
}

TEST_F(SetupInterfaceTest, IsInstalledOnceAndItsMembersAnswer) {
  EXPECT_EQ(InstalledSetupInterface(), nullptr);
  InstallSetupInterface(*engine_, 0, 0);
  protocols::SetupInterfaceProtocol* table = InstalledSetupInterface();
  ASSERT_NE(table, nullptr);
  base::Result<protocols::SetupInterfaceProtocol*> located = uefi::LocateProtocol<protocols::SetupInterfaceProtocol>();
  ASSERT_TRUE(located.ok());
  EXPECT_EQ(*located, table);
  InstallSetupInterface(*engine_, 0, 0);  // a second entry into setup installs nothing more
  EXPECT_EQ(uefi::LocateHandles(protocols::SetupInterfaceProtocol::kGuid)->handles().size(), 1u);

  EXPECT_EQ(table->GetWidgetEventFlags(), 0u);
  EXPECT_EQ(table->Nothing(), 0u);
  void* buffer = nullptr;
  uint64_t size = 0;
  EXPECT_EQ(table->GetVariableBuffer(u"Setup", &kSetupGuid, &buffer, &size), 0u);

  // The tables of member 0: one entry per variable, and the list's records name them.
  protocols::SetupVariableTables tables{};
  ASSERT_EQ(table->GetSetupVariableTables(&tables), 0u);
  uint32_t count = 0;
  std::memcpy(&count, tables.variable_list, sizeof count);
  EXPECT_EQ(count, engine_->tables().variable_count());
  uint32_t offset = 0;
  std::memcpy(&offset, tables.variable_list + sizeof count, sizeof offset);
  EXPECT_EQ(std::memcmp(tables.variable_list + offset, &engine_->tables().variable(0).guid, sizeof(uefi::Guid)), 0);

  // Member 2 copies into pool memory that the caller frees; an index past the list gives none.
  uint64_t copied = 1;
  EXPECT_EQ(table->ReadVariableByIndex(count + 5, &copied), nullptr);
  EXPECT_EQ(copied, 0u);
  // Outside a visit there is no text question to show.
  char16_t typed[8] = {};
  EXPECT_NE(table->AskTextInput(nullptr, 0, 0, typed, 7), 0u);
  EXPECT_EQ(table->LaunchUserProfile(nullptr), base::kNotReady.raw());  // nor a profile page
}

TEST_F(SetupInterfaceTest, WithoutAPointerDeviceSetupIsNotEnteredButTheModeIsChosen) {
  GraphicalSetup setup;
  EXPECT_EQ(setup.RunGraphicalSetup(*engine_), base::kNotFound);
  uefi::GraphicsOutput* gop = *uefi::LocateProtocol<uefi::GraphicsOutput>();
  EXPECT_EQ(gop->Mode->Info->HorizontalResolution, 1024u);
  EXPECT_EQ(gop->Mode->Info->VerticalResolution, 768u);
  EXPECT_EQ(setup.visits(), 0u);
}

}  // namespace
}  // namespace setup
