// The engine on the reference board's generated setup data and defaults stores, as the firmware build makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "boards/qemu/forms/form_ids.h"
#include "engine/core/engine.h"
#include "engine/forms/setup_data.h"
#include "engine/variables/nvar.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware_volume.h"

namespace engine {
namespace {

namespace storage = board_forms::main_formset::storage;
namespace slots = board_forms::variables;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
std::vector<uint8_t> ReadGenerated(const char* name) {
  return ReadFile(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name);
}

constexpr HookTable kNoHooks({});

class BoardDataTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    std::vector<uint8_t> section(sizeof kSetupDataSectionGuid);
    std::memcpy(section.data(), &kSetupDataSectionGuid, sizeof kSetupDataSectionGuid);
    const std::vector<uint8_t> image = ReadGenerated("setup_data.bin");
    ASSERT_FALSE(image.empty());
    section.insert(section.end(), image.begin(), image.end());
    base::Result<SetupDataImage> parsed = SetupDataImage::Parse(*base::Buffer::CopyOf(section));
    ASSERT_TRUE(parsed.ok());
    setup_guid_ = parsed->variables().At<SetupVariable>(slots::kSetup)->guid;
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    firmware.variables().Seed(u"StdDefaults", kDefaultsStoreGuid, 3, ReadGenerated("std_defaults.bin"));
    firmware.variables().Seed(u"MfgDefaults", kDefaultsStoreGuid, 3, ReadGenerated("mfg_defaults.bin"));
  }

  uint64_t Read(Engine& engine, board_forms::Storage where, Defaults from) {
    uint64_t value = 0;
    EXPECT_TRUE(
        engine.variables()
            .ReadCachedValue(where.variable, where.offset, where.width, reinterpret_cast<uint8_t*>(&value), from)
            .ok());
    return value;
  }

  uefi::Guid setup_guid_{};
};

TEST_F(BoardDataTest, FreshBoardStartsAtTheStandardDefaults) {
  base::Result<std::unique_ptr<Engine>> started = Engine::Start(kNoHooks, firmware.image());
  ASSERT_TRUE(started.ok()) << std::hex << started.status().raw();
  Engine& engine = **started;
  EXPECT_GE(engine.tables().variable_count(), 55u);
  EXPECT_EQ(engine.tables().variable(slots::kQelZebSetup).size, 81);
  EXPECT_EQ(engine.tables().variable(slots::kQelZebSetup).attributes, 3u) << "no runtime access to the passwords";

  ASSERT_TRUE(engine.variables().LoadDefaultsCaches().ok());
  ASSERT_TRUE(engine.variables().LoadVariableCache(Defaults::kStandard).ok());
  EXPECT_EQ(Read(engine, storage::kBootTimeout, Defaults::kCurrent), 5u);
  EXPECT_EQ(Read(engine, storage::kQuietBoot, Defaults::kCurrent), 1u);
  EXPECT_EQ((*engine.variables().manufacturing())[slots::kTimeout].data[0], 3) << "the fail-safe store differs";
  EXPECT_EQ((*engine.variables().current())[slots::kSetup].data.size(), slots::kSetupSize);
}

TEST_F(BoardDataTest, StoredSettingsWinOverDefaults) {
  std::vector<uint8_t> setup(slots::kSetupSize, 0);
  setup[storage::kHyperthreading.offset] = 0;  // the user turned it off
  firmware.variables().Seed(u"Setup", setup_guid_, 7, setup);
  base::Result<std::unique_ptr<Engine>> started = Engine::Start(kNoHooks, firmware.image());
  ASSERT_TRUE(started.ok());
  Engine& engine = **started;
  ASSERT_TRUE(engine.variables().LoadDefaultsCaches().ok());
  ASSERT_TRUE(engine.variables().LoadVariableCache(Defaults::kStandard).ok());
  EXPECT_EQ(Read(engine, storage::kHyperthreading, Defaults::kCurrent), 0u);
  EXPECT_EQ(Read(engine, storage::kHyperthreading, Defaults::kStandard), 1u);
}

TEST_F(BoardDataTest, RegistersTheImagesStringsInEveryLanguage) {
  const std::vector<uint8_t> package_list = ReadFile(QUOR_ENGINE_PACKAGE_LIST);
  ASSERT_FALSE(package_list.empty());
  firmware.SetImagePackageList(package_list);
  base::Result<std::unique_ptr<Engine>> started = Engine::Start(kNoHooks, firmware.image());
  ASSERT_TRUE(started.ok());
  Engine& engine = **started;
  ASSERT_NE(engine.hii_handle(), nullptr);
  const struct {
    const char16_t* language;
    const char16_t* title;
  } cases[] = {{u"en-US", u"Quor Setup Utility"}, {u"de-DE", nullptr}, {u"ja-JP", nullptr}, {u"ko-KR", nullptr}};
  for (const auto& c : cases) {
    base::Result<base::Text> title = engine.strings().GetHiiString(kEngineStrings, Engine::kTitleString, c.language);
    ASSERT_TRUE(title.ok());
    EXPECT_FALSE(title->empty()) << base::Ucs2ToAscii(c.language);
    if (c.title != nullptr) EXPECT_EQ(title->view(), base::Ucs2View(c.title));
  }
}

}  // namespace
}  // namespace engine
