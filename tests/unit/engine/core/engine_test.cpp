#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/forms/setup_data.h"
#include "engine/hooks/color_scheme.h"
#include "engine/hooks/key_action.h"
#include "engine/variables/nvar.h"
#include "protocols/post_services.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace engine {
namespace {

using test::kSetupGuid;

int cached_value_hooks = 0;
uint64_t CountCachedValueHook(Engine&, uint64_t, uint64_t) {
  ++cached_value_hooks;
  return 0;
}
constexpr HookHandler kCountCachedValue[] = {CountCachedValueHook};
constexpr HookHandler kKeys[] = {KeyToActionHandler};
constexpr HookGroup kGroups[] = {{Hook::kCachedValueWritten, kCountCachedValue}, {Hook::kKeyAction, kKeys}};
constexpr HookTable kHooks(kGroups);

class EngineTest : public test::FirmwareTest {
 protected:
  explicit EngineTest(fake::Options options = {}) : test::FirmwareTest(options) {}

  void Install(const std::vector<uint8_t>& section) {
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
  }

  base::Result<std::unique_ptr<Engine>> Start(test::SetupDataBuilder image = test::StandardBoardImage()) {
    Install(image.Build());
    cached_value_hooks = 0;
    return Engine::Start(kHooks, firmware.image());
  }

  protocols::PostServicesProtocol* PostServices() {
    base::Result<protocols::PostServicesProtocol*> found = uefi::LocateProtocol<protocols::PostServicesProtocol>();
    return found.ok() ? *found : nullptr;
  }

  void SeedSetup(std::vector<uint8_t> bytes) { firmware.variables().Seed(u"Setup", kSetupGuid, 7, std::move(bytes)); }
};

TEST_F(EngineTest, StartsFromItsOwnSectionAndPublishesItsProtocols) {
  // Another freeform section comes first in the file: the engine skips it.
  std::vector<uint8_t> other(32, 0xAB);
  firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                            {{uefi::section::kFreeformSubtypeGuid, other},
                             {uefi::section::kFreeformSubtypeGuid, test::StandardBoardImage().Build()}});
  SeedSetup(std::vector<uint8_t>(452, 0x5A));
  base::Result<std::unique_ptr<Engine>> engine = Engine::Start(kHooks, firmware.image());
  ASSERT_TRUE(engine.ok()) << std::hex << engine.status().raw();

  protocols::PostServicesProtocol* services = PostServices();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->GetState(), 0u);
  EXPECT_TRUE(uefi::LocateProtocol<protocols::LogoStatusProtocol>().ok());

  Engine& e = **engine;
  EXPECT_EQ(e.tables().image().title().title, Engine::kTitleString);
  EXPECT_EQ(e.tables().image().title().version, Engine::kVersionString);
  ASSERT_NE(e.variables().current(), nullptr);
  const CacheEntry& setup = (*e.variables().current())[0];
  ASSERT_EQ(setup.data.size(), 452u);
  EXPECT_EQ(setup.data[451], 0x5A);
  EXPECT_TRUE((e.post().consoles_present & console_kind::kTextOutput) != 0);
  EXPECT_TRUE((e.post().consoles_present & console_kind::kGraphicsOutput) != 0);
  EXPECT_TRUE((e.post().consoles_present & console_kind::kTextInput) != 0);
  EXPECT_NE(e.screen(), nullptr);
  EXPECT_NE(uefi::Fw().system->ConsoleInHandle, uefi::Fw().system->ConsoleOutHandle)
      << "the console-input handle stays as the firmware set it";

  engine->reset();
  EXPECT_EQ(PostServices(), nullptr) << "the protocols go with the engine";
}

TEST_F(EngineTest, LeavesNothingInstalledWithoutAUsableSection) {
  const struct {
    const char* what;
    std::vector<uint8_t> section;
  } cases[] = {
      {"another driver's section only", std::vector<uint8_t>(64, 0x11)},
      {"a damaged image",
       [] {
         std::vector<uint8_t> section = test::StandardBoardImage().Build();
         section[16 + 52] = 0xF0;  // the variable list now lies far outside the section
         return section;
       }()},
  };
  firmware.SetImagePackageList(fake::MakePackageList(kSetupGuid, {fake::MakeStringPackage("en-US", {u"Setup"})}));
  const size_t package_lists = firmware.hii_database().handles().size();
  for (const auto& c : cases) {
    firmware.volume().RemoveFile(fake::kDriverFile);
    Install(c.section);
    firmware.console().ClearLog();
    base::Result<std::unique_ptr<Engine>> engine = Engine::Start(kHooks, firmware.image());
    EXPECT_FALSE(engine.ok()) << c.what;
    EXPECT_EQ(PostServices(), nullptr) << c.what;
    EXPECT_EQ(Engine::Installed(), nullptr) << c.what;
    EXPECT_EQ(firmware.hii_database().handles().size(), package_lists) << c.what << ": the strings are withdrawn";
    const auto& calls = firmware.console().calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const auto& call) { return call.kind == fake::TextOutput::CallKind::kReset; }))
        << c.what << ": the engine's state is released, which resets the console";
  }
}

// Boot services that fail for one protocol, so that a start can be stopped at each of its installs.
const uefi::Guid* failing_install = nullptr;
const uefi::Guid* failing_notify = nullptr;
decltype(uefi::BootServices::InstallProtocolInterface) real_install = nullptr;
decltype(uefi::BootServices::RegisterProtocolNotify) real_notify = nullptr;

uefi::EfiStatus EFIAPI InstallFailingFor(uefi::Handle* handle, const uefi::Guid* protocol, uefi::InterfaceType type,
                                         void* interface) {
  if (failing_install != nullptr && *protocol == *failing_install) return base::kOutOfResources.raw();
  return real_install(handle, protocol, type, interface);
}

uefi::EfiStatus EFIAPI NotifyFailingFor(const uefi::Guid* protocol, uefi::Event event, void** registration) {
  if (failing_notify != nullptr && *protocol == *failing_notify) return base::kOutOfResources.raw();
  return real_notify(protocol, event, registration);
}

TEST_F(EngineTest, AStartThatFailsLateUndoesEverything) {
  firmware.SetImagePackageList(fake::MakePackageList(kSetupGuid, {fake::MakeStringPackage("en-US", {u"Setup"})}));
  Install(test::StandardBoardImage().Build());
  const size_t package_lists = firmware.hii_database().handles().size();
  const size_t events = firmware.events().open_count();
  uefi::BootServices& boot = uefi::Boot();
  real_install = boot.InstallProtocolInterface;
  real_notify = boot.RegisterProtocolNotify;
  boot.InstallProtocolInterface = InstallFailingFor;
  boot.RegisterProtocolNotify = NotifyFailingFor;
  const struct {
    const char* what;
    const uefi::Guid* install;
    const uefi::Guid* notify;
  } cases[] = {
      {"the POST services cannot be installed", &protocols::PostServicesProtocol::kGuid, nullptr},
      {"the logo status cannot be installed", &protocols::LogoStatusProtocol::kGuid, nullptr},
      {"graphics output cannot be watched", nullptr, &uefi::GraphicsOutput::kGuid},
  };
  for (const auto& c : cases) {
    failing_install = c.install;
    failing_notify = c.notify;
    base::Result<std::unique_ptr<Engine>> engine = Engine::Start(kHooks, firmware.image());
    EXPECT_EQ(engine.status(), base::kOutOfResources) << c.what;
    EXPECT_EQ(PostServices(), nullptr) << c.what;
    EXPECT_FALSE(uefi::LocateProtocol<protocols::LogoStatusProtocol>().ok()) << c.what;
    EXPECT_EQ(Engine::Installed(), nullptr) << c.what;
    EXPECT_EQ(firmware.events().open_count(), events) << c.what << ": no event is left to call into the driver";
    EXPECT_EQ(firmware.hii_database().handles().size(), package_lists) << c.what;
  }
  boot.InstallProtocolInterface = real_install;
  boot.RegisterProtocolNotify = real_notify;
}

// A firmware whose console input and graphics output arrive after the driver has started.
class LateConsolesTest : public EngineTest {
 protected:
  LateConsolesTest() : EngineTest({.console_in = false, .graphics = false}) {}
};

TEST_F(LateConsolesTest, ConsolesAreSeenAsTheyArrive) {
  base::Result<std::unique_ptr<Engine>> started = Start();
  ASSERT_TRUE(started.ok());
  const PostGlobals& post = (*started)->post();
  EXPECT_EQ(post.consoles_present & (console_kind::kTextInput | console_kind::kGraphicsOutput), 0u);
  EXPECT_EQ((*started)->screen(), nullptr);

  firmware.InstallConsoleIn();
  EXPECT_EQ(post.consoles_present & console_kind::kTextInput, 0u)
      << "text input counts only once the system table has a console input";
  firmware.InstallGraphics();
  EXPECT_NE(post.consoles_present & console_kind::kGraphicsOutput, 0u);
  EXPECT_NE((*started)->screen(), nullptr);
}

TEST_F(EngineTest, ProgressBarRules) {
  base::Result<std::unique_ptr<Engine>> engine = Start();
  ASSERT_TRUE(engine.ok());
  protocols::PostServicesProtocol* services = PostServices();
  EXPECT_EQ(services->ProgressStep(), base::kUnsupported.raw()) << "no bar is open yet";
  EXPECT_EQ(services->ProgressOpen(10, 10, 100, 8, 0), base::kInvalidParameter.raw()) << "zero steps";
  EXPECT_EQ(services->ProgressOpen(10, 10, 100, 8, 3), 0u);
  const ProgressBar& bar = (*engine)->progress();
  EXPECT_EQ(bar.step, 33u);
  EXPECT_EQ(bar.width, 99u);
  EXPECT_EQ(services->ProgressStep(), 0u);
  EXPECT_EQ(bar.position, 33u);
  EXPECT_EQ(bar.visible, 0) << "a bar opened before the POST screen stays invisible";
}

TEST_F(EngineTest, AVisibleBarIsDrawnFilledAndFramedUntilItIsFull) {
  base::Result<std::unique_ptr<Engine>> engine = Start();
  ASSERT_TRUE(engine.ok());
  protocols::PostServicesProtocol* services = PostServices();
  uefi::GraphicsOutput* screen = (*engine)->screen();
  ASSERT_NE(screen, nullptr);
  uefi::BltPixel teal{0x56, 0x34, 0x12, 0};
  screen->Blt(screen, &teal, uefi::BltOperation::kVideoFill, 0, 0, 0, 0, 400, 400, 0);
  ASSERT_EQ(services->ProgressOpen(100, 200, 100, 10, 4), 0u);
  (*engine)->progress().visible = 1;  // as the POST screen sets it
  firmware.graphics().ClearLog();
  ASSERT_EQ(services->ProgressStep(), 0u);
  EXPECT_TRUE(firmware.graphics().blts().empty()) << "no logo on the screen, no bar";
  (*engine)->progress().position = 0;
  (*engine)->post().logo_active = 1;
  ASSERT_EQ(services->ProgressStep(), 0u);
  constexpr uint32_t kSilver = 0x00C0C0C0;
  EXPECT_EQ(firmware.graphics().Pixel(110, 205), kSilver) << "filled up to the position";
  EXPECT_EQ(firmware.graphics().Pixel(150, 205), 0u) << "the rest in the background colour";
  EXPECT_EQ(firmware.graphics().Pixel(150, 201), kSilver) << "frame along the top, two pixels thick";
  EXPECT_EQ(firmware.graphics().Pixel(150, 202), 0u);
  EXPECT_EQ(firmware.graphics().Pixel(150, 208), kSilver) << "and along the bottom";
  EXPECT_EQ(firmware.graphics().Pixel(198, 205), kSilver) << "and the right side";
  EXPECT_EQ(firmware.graphics().Pixel(200, 205), 0x00123456u) << "nothing past the bar";

  for (int i = 0; i < 3; ++i) ASSERT_EQ(services->ProgressStep(), 0u);
  firmware.graphics().ClearLog();
  EXPECT_EQ(services->ProgressStep(), 0u);
  EXPECT_TRUE(firmware.graphics().blts().empty()) << "a position past the width is not drawn";
}

// An outside override that records what the engine hands it.
struct OverrideLog {
  std::vector<uint64_t> indexes;
  std::vector<bool> in_first;  // the datum came in the first pointer, not the second
  int starts = 0;
  uint64_t progress_opened_steps = 0;
  uefi::EfiStatus last_datum_status = 0;
} override_log;

uefi::EfiStatus EFIAPI RecordDatum(uint64_t index, uint8_t direction, void* first, void* second) {
  EXPECT_EQ(direction, 1);
  override_log.indexes.push_back(index);
  override_log.in_first.push_back(first != nullptr && second == nullptr);
  return index == protocols::override_datum::kLogoTableKey ? override_log.last_datum_status : 0;
}
uefi::EfiStatus EFIAPI RecordStart(uefi::Handle, void*) {
  ++override_log.starts;
  return 0;
}
uefi::EfiStatus EFIAPI RecordProgressOpen(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t steps) {
  override_log.progress_opened_steps = steps;
  return base::kAborted.raw();
}

TEST_F(EngineTest, AnOverrideIsHandedTheEngineDataBeforeEachForwardedCall) {
  base::Result<std::unique_ptr<Engine>> engine = Start();
  ASSERT_TRUE(engine.ok());
  protocols::PostServicesOverride other{};
  other.SetDatum = RecordDatum;
  other.Start = RecordStart;
  other.ProgressOpen = RecordProgressOpen;
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &protocols::PostServicesOverride::kGuid,
                                                  uefi::InterfaceType::kNative, &other),
            0u);
  override_log = {};
  protocols::PostServicesProtocol* services = PostServices();
  EXPECT_EQ(services->ProgressOpen(0, 0, 100, 8, 0), base::kAborted.raw()) << "the override's status, unchanged";
  EXPECT_EQ(override_log.progress_opened_steps, 0u) << "the arguments go through unchanged";
  EXPECT_EQ(override_log.indexes, (std::vector<uint64_t>{0, 3, 4, 5, 6, 7, 8, 9, 12, 13}));
  EXPECT_TRUE(override_log.in_first[0]);
  EXPECT_TRUE(override_log.in_first[2]);
  EXPECT_FALSE(override_log.in_first[3]);
  EXPECT_EQ(override_log.starts, 1);

  // A refusal of the last datum leaves the member to the engine.
  override_log = {};
  override_log.last_datum_status = base::kUnsupported.raw();
  EXPECT_EQ(services->ProgressOpen(0, 0, 100, 8, 4), 0u);
  EXPECT_EQ(override_log.progress_opened_steps, 0u);
  EXPECT_EQ((*engine)->progress().step, 25u);
  EXPECT_EQ(uefi::Boot().UninstallProtocolInterface(handle, &protocols::PostServicesOverride::kGuid, &other), 0u);
}

TEST_F(EngineTest, CursorAndLineMembersKeepToTheScreen) {
  base::Result<std::unique_ptr<Engine>> engine = Start();
  ASSERT_TRUE(engine.ok());
  protocols::PostServicesProtocol* services = PostServices();
  const ScreenSize size = (*engine)->text().size();
  EXPECT_EQ(services->SetCursor(size.columns, 0), base::kUnsupported.raw());
  EXPECT_EQ(services->SetCursor(size.columns - 1, size.rows - 1), 0u);
  uint64_t column = 0, row = 0;
  EXPECT_EQ(services->GetCursor(&column, &row), 0u);
  EXPECT_EQ(column, size.columns - 1u);
  EXPECT_EQ(services->GetCursor(nullptr, &row), base::kInvalidParameter.raw());

  EXPECT_EQ(services->ShowLineEx(u"x", 0), base::kUnsupported.raw());
  EXPECT_EQ(services->ShowLineEx(u"x", 2), base::kUnsupported.raw());
  EXPECT_EQ(services->ShowLine(u"POST message"), 0u);
  (*engine)->post().flags.post_messages_enabled = 0;
  EXPECT_EQ(services->ShowLine(u"while setup runs"), base::kUnsupported.raw());
  EXPECT_EQ(services->PopupMenu(nullptr, 1, 2, nullptr, 0, nullptr), base::kNotReady.raw())
      << "pop-ups wait for the POST wait";
}

// The caches, on an engine whose defaults and stores the test controls.
class VariableCacheTest : public EngineTest {
 protected:
  void SetUp() override {
    SeedSetup(std::vector<uint8_t>(452, 0));
    base::Result<std::unique_ptr<Engine>> started = Start();
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
  }
  void TearDown() override {
    engine_.reset();  // before the firmware looks for pool memory left behind
    EngineTest::TearDown();
  }
  VariableCaches& caches() { return engine_->variables(); }

  std::unique_ptr<Engine> engine_;
};

std::vector<uint8_t> NvarRecord(std::u16string_view name, const uefi::Guid& guid, std::vector<uint8_t> data) {
  std::vector<uint8_t> record = {'N', 'V',  'A',  'R',  0,
                                 0,   0xFF, 0xFF, 0xFF, nvar_attribute::kValid | nvar_attribute::kGuidInline};
  const auto* g = reinterpret_cast<const uint8_t*>(&guid);
  record.insert(record.end(), g, g + 16);
  for (char16_t c : name) {
    record.push_back(static_cast<uint8_t>(c));
    record.push_back(static_cast<uint8_t>(c >> 8));
  }
  record.push_back(0);
  record.push_back(0);
  record.insert(record.end(), data.begin(), data.end());
  record[4] = static_cast<uint8_t>(record.size());
  record[5] = static_cast<uint8_t>(record.size() >> 8);
  return record;
}

TEST_F(VariableCacheTest, MissingVariablesStartAtTheirStandardDefault) {
  // Timeout is not in NVRAM; the standard defaults store has it.
  firmware.variables().Seed(u"StdDefaults", kDefaultsStoreGuid, 3,
                            NvarRecord(u"Timeout", uefi::kGlobalVariableGuid, {5, 0}));
  ASSERT_TRUE(caches().LoadDefaultsCaches().ok());
  ASSERT_TRUE(caches().LoadVariableCache(Defaults::kStandard).ok());
  uint8_t timeout[2] = {};
  EXPECT_TRUE(caches().ReadCachedValue(var_index::kTimeout, 0, 2, timeout, Defaults::kCurrent).ok());
  EXPECT_EQ(timeout[0], 5);

  // Without defaults it stays empty, and the first write makes offset + width zero-filled bytes.
  ASSERT_TRUE(caches().LoadVariableCache(Defaults::kCurrent).ok());
  EXPECT_TRUE((*caches().current())[var_index::kTimeout].data.empty());
  const uint8_t seven = 7;
  EXPECT_TRUE(caches().SetCachedValue(var_index::kTimeout, 1, 1, &seven).ok());
  const base::Buffer& written = (*caches().current())[var_index::kTimeout].data;
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], 0);
  EXPECT_EQ(written[1], 7);
  EXPECT_EQ(firmware.variables().Find(u"Timeout", uefi::kGlobalVariableGuid), nullptr) << "NVRAM waits for a save";
}

TEST_F(VariableCacheTest, ReadsBeyondTheEndAreZeros) {
  uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_TRUE(caches().ReadCachedValue(0, 450, 4, out, Defaults::kCurrent).ok());
  EXPECT_EQ(out[2], 0) << "bytes past the variable read as zeros";
  EXPECT_TRUE(caches().ReadCachedValue(0, 1000, 4, out, Defaults::kCurrent).ok());
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(caches().ReadCachedValue(0, 0, 0, out, Defaults::kCurrent), base::kInvalidParameter);
  EXPECT_EQ(caches().ReadCachedValue(9999, 0, 1, out, Defaults::kCurrent), base::kInvalidParameter);
}

TEST_F(VariableCacheTest, DefaultsNeverReplaceThePasswordSlots) {
  std::vector<uint8_t> stored(81, 0);
  stored[0] = 0x11;   // a user password slot
  stored[80] = 0x00;  // quiet boot off
  firmware.variables().Seed(u"QelZebSetup", kSetupGuid, 3, stored);
  std::vector<uint8_t> defaults(81, 0xEE);
  defaults[80] = 1;
  firmware.variables().Seed(u"StdDefaults", kDefaultsStoreGuid, 3, NvarRecord(u"QelZebSetup", kSetupGuid, defaults));
  ASSERT_TRUE(caches().LoadDefaultsCaches().ok());
  const base::Buffer& standard = (*caches().standard())[var_index::kEngineSettings].data;
  ASSERT_EQ(standard.size(), 81u);
  EXPECT_EQ(standard[0], 0x11);
  EXPECT_EQ(standard[79], 0x00);
  EXPECT_EQ(standard[80], 1) << "the quiet-boot byte takes its default";
}

TEST_F(VariableCacheTest, ChangeFlagAndHookFollowTheVariable) {
  const uint8_t one = 1;
  EXPECT_TRUE(caches().SetCachedValue(var_index::kFormLinks, 0, 1, &one).ok());
  EXPECT_FALSE(caches().settings_changed);
  EXPECT_EQ(cached_value_hooks, 0);
  EXPECT_TRUE(caches().SetCachedValue(0, 10, 1, &one).ok());
  EXPECT_TRUE(caches().settings_changed);
  EXPECT_EQ(cached_value_hooks, 1);
}

TEST_F(VariableCacheTest, RefusesALanguageIndexThatNamesNoLanguage) {
  firmware.variables().Seed(u"PlatformLang", uefi::kGlobalVariableGuid, 7, {'e', 'n', '-', 'U', 'S', 0});
  ASSERT_TRUE(caches().LoadVariableCache(Defaults::kCurrent).ok());
  const uint8_t index[2] = {9, 0};
  EXPECT_EQ(caches().SetCachedValue(var_index::kLanguage, 0, 2, index), base::kInvalidParameter);
  const auto* stored = firmware.variables().Find(u"PlatformLang", uefi::kGlobalVariableGuid);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->data, (std::vector<uint8_t>{'e', 'n', '-', 'U', 'S', 0})) << "NVRAM keeps the language";
}

TEST_F(VariableCacheTest, TheLanguageIsCachedAsAnIndexIntoTheLanguageList) {
  const auto seed = [&](const char16_t* name, std::string_view text) {
    firmware.variables().Seed(name, uefi::kGlobalVariableGuid, 7, std::vector<uint8_t>(text.begin(), text.end()));
  };
  seed(u"PlatformLangCodes", std::string_view("en-US;;fr-FR;de-DE\0", 19));
  seed(u"PlatformLang", std::string_view("de-DE\0", 6));
  ASSERT_TRUE(caches().LoadVariableCache(Defaults::kCurrent).ok());
  const auto read_index = [&] {
    uint8_t index[2] = {0xFF, 0xFF};
    EXPECT_TRUE(caches().ReadCachedValue(var_index::kLanguage, 0, 2, index, Defaults::kCurrent).ok());
    return index[0] | (index[1] << 8);
  };
  EXPECT_EQ(read_index(), 2) << "de-DE is the third language";

  const uint8_t french[2] = {1, 0};
  EXPECT_TRUE(caches().SetCachedValue(var_index::kLanguage, 0, 2, french).ok());
  const auto* stored = firmware.variables().Find(u"PlatformLang", uefi::kGlobalVariableGuid);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->data, (std::vector<uint8_t>{'f', 'r', '-', 'F', 'R', 0})) << "written at once, as its code";
  EXPECT_EQ(read_index(), 1);

  const uint8_t past_the_list[2] = {3, 0};
  EXPECT_EQ(caches().SetCachedValue(var_index::kLanguage, 0, 2, past_the_list), base::kInvalidParameter);
  EXPECT_EQ(stored->data, (std::vector<uint8_t>{'f', 'r', '-', 'F', 'R', 0}));

  // The override of the POST services is handed the same list.
  EXPECT_EQ(engine_->shared().languages, engine_->languages().data());
  EXPECT_EQ(engine_->shared().language_count, 3u);
}

TEST_F(VariableCacheTest, WritesReachNvramAndTheCache) {
  std::vector<uint8_t> contents(452, 3);
  EXPECT_TRUE(caches().WriteVariableByIndex(0, contents).ok());
  const auto* stored = firmware.variables().Find(u"Setup", kSetupGuid);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->data, contents);
  EXPECT_EQ((*caches().current())[0].data[100], 3);

  firmware.variables().FailNextSets(base::kDeviceError);
  contents[0] = 9;
  EXPECT_EQ(caches().WriteVariableByIndex(0, contents), base::kDeviceError);
  EXPECT_EQ((*caches().current())[0].data[0], 3) << "a failed write leaves the cache as stored";
}

TEST_F(VariableCacheTest, AShortEngineSettingsVariableIsRewrittenAtFullSize) {
  firmware.variables().Seed(u"QelZebSetup", kSetupGuid, 3, std::vector<uint8_t>(40, 0x22));
  std::vector<uint8_t> defaults(81, 0);
  defaults[80] = 1;
  firmware.variables().Seed(u"StdDefaults", kDefaultsStoreGuid, 3, NvarRecord(u"QelZebSetup", kSetupGuid, defaults));
  ASSERT_TRUE(caches().RestoreEngineDefaults().ok());
  const auto* stored = firmware.variables().Find(u"QelZebSetup", kSetupGuid);
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->data.size(), 81u);
  EXPECT_EQ(stored->data[39], 0x22) << "the stored bytes stay";
  EXPECT_EQ(stored->data[40], 0) << "the rest is zero-filled";
  EXPECT_EQ(stored->data[80], 0);
  EXPECT_EQ((*caches().standard())[var_index::kEngineSettings].data.size(), 81u);
}

TEST_F(EngineTest, ControlDefaultsOfALatePageKeepWhatIsStored) {
  // Variables 26-28 belong to a driver that came late: one was stored before the engine started, one since, and
  // one never. Only the last may start at its control's default.
  test::SetupDataBuilder image = test::StandardBoardImage();
  image.PadVariables(26);
  test::SetupDataBuilder::Page page;
  for (const char16_t* name : {u"LateBefore", u"LateSince", u"LateNever"}) {
    image.AddVariable({name, kSetupGuid, 7, 2});
    test::SetupDataBuilder::Control control{{}, {2}, {3}};
    control.record.variable_index = static_cast<uint32_t>(26 + page.controls.size());
    control.record.question = 1;
    control.record.default_width = control.record.default_width_again = 1;
    page.controls.push_back(control);
  }
  image.AddPage(page);
  firmware.variables().Seed(u"LateBefore", kSetupGuid, 7, {0x44, 0x55});
  base::Result<std::unique_ptr<Engine>> started = Start(image);
  ASSERT_TRUE(started.ok());
  VariableCaches& caches = (*started)->variables();
  firmware.variables().Seed(u"LateSince", kSetupGuid, 7, {0x66, 0x77});
  ASSERT_TRUE(caches.LoadDefaultsCaches().ok());

  caches.CopyControlDefaults(**(*started)->tables().GetPageRecord(0), 25);
  const VariableCache& current = *caches.current();
  EXPECT_EQ(current[26].data[0], 0x44) << "stored before the start";
  EXPECT_EQ(current[27].data[0], 0x66) << "stored since";
  ASSERT_EQ(current[28].data.size(), 1u);
  EXPECT_EQ(current[28].data[0], 3) << "nothing stored: the standard default";
  EXPECT_EQ((*caches.manufacturing())[28].data[0], 2);
}

TEST_F(EngineTest, VariableEighteenStartsAtItsStandardDefaultWord) {
  test::SetupDataBuilder image = test::StandardBoardImage();
  image.PadVariables(18).AddVariable({u"PageCount", kSetupGuid, 7, 3});
  firmware.variables().Seed(u"PageCount", kSetupGuid, 7, {0xAA, 0xBB, 0xCC});
  firmware.variables().Seed(u"StdDefaults", kDefaultsStoreGuid, 3, NvarRecord(u"PageCount", kSetupGuid, {1, 2}));
  base::Result<std::unique_ptr<Engine>> started = Start(image);
  ASSERT_TRUE(started.ok());
  VariableCaches& caches = (*started)->variables();
  EXPECT_EQ((*caches.current())[18].data[0], 0xAA) << "without defaults the stored word stays";

  ASSERT_TRUE(caches.LoadDefaultsCaches().ok());
  ASSERT_TRUE(caches.LoadVariableCache(Defaults::kCurrent).ok());
  const base::Buffer& word = (*caches.current())[18].data;
  ASSERT_EQ(word.size(), 3u);
  EXPECT_EQ(word[0], 1);
  EXPECT_EQ(word[1], 2);
  EXPECT_EQ(word[2], 0xCC) << "only the first two bytes";
}

TEST_F(VariableCacheTest, UnloadReleasesTheCachesWhichCanBeBuiltAgain) {
  firmware.console().ClearLog();
  EXPECT_EQ(engine_->Unload(base::kAborted), base::kAborted);
  EXPECT_EQ(caches().current(), nullptr);
  EXPECT_FALSE(firmware.console().calls().empty()) << "the console is reset and cleared";
  uint8_t byte = 0;
  EXPECT_EQ(caches().SetCachedValue(0, 0, 1, &byte), base::kNotReady);
  ASSERT_TRUE(caches().LoadVariableCache(Defaults::kCurrent).ok());
  EXPECT_EQ((*caches().current())[0].data.size(), 452u);
}

TEST_F(EngineTest, RecognisesUsbDevicePaths) {
  std::vector<std::vector<uint8_t>> paths;
  paths.reserve(3);  // each path stays where the handle's protocol points
  const auto handle_with = [&paths](std::vector<uint8_t> path) {
    paths.push_back(std::move(path));
    uefi::Handle handle = nullptr;
    EXPECT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &uefi::DevicePathNode::kGuid, uefi::InterfaceType::kNative,
                                                    paths.back().data()),
              0u);
    return handle;
  };
  const std::vector<uint8_t> end = {0x7F, 0xFF, 4, 0};
  std::vector<uint8_t> usb = {0x02, 0x01, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 0x03, 0x05, 6, 0, 1, 0};
  usb.insert(usb.end(), end.begin(), end.end());
  std::vector<uint8_t> sata = {0x03, 0x12, 10, 0, 0, 0, 0xFF, 0xFF, 0, 0};
  sata.insert(sata.end(), end.begin(), end.end());
  const std::vector<uint8_t> zero_length = {0x03, 0x05, 0, 0, 0x7F, 0xFF, 4, 0};
  EXPECT_TRUE(IsUsbDevicePath(handle_with(usb)));
  EXPECT_FALSE(IsUsbDevicePath(handle_with(sata)));
  EXPECT_FALSE(IsUsbDevicePath(handle_with(zero_length))) << "a node of length 0 ends the walk";
  EXPECT_FALSE(IsUsbDevicePath(firmware.image()));
}

int order = 0;
uint64_t First(Engine&, uint64_t a, uint64_t) {
  order = order * 10 + 1;
  return 0x101 + a;
}
uint64_t Second(Engine&, uint64_t, uint64_t) {
  order = order * 10 + 2;
  return 0x210;
}
uint64_t Fallback(Engine&, uint64_t a, uint64_t) {
  order = -1;
  return 77 + a;
}
uint64_t ChangeTheKey(Engine&, uint64_t record, uint64_t) {
  auto* key = reinterpret_cast<KeyRecord*>(record);
  const uint64_t seen = key->unicode_char;
  key->unicode_char = u'z';
  return seen;
}

TEST_F(EngineTest, HookCallsRunHandlersInOrderOrTheDefaultWhenAbsent) {
  base::Result<std::unique_ptr<Engine>> started = Start();
  ASSERT_TRUE(started.ok());
  Engine& e = **started;
  static constexpr HookHandler kBoth[] = {First, Second};
  static constexpr HookHandler kKeyHandlers[] = {ChangeTheKey, ChangeTheKey};
  static constexpr HookGroup kTable[] = {
      {Hook::kPostPassword, kBoth},
      {Hook::kBeforeBoot, kBoth},
      {Hook::kKeyAction, kKeyHandlers},
      {Hook::kUnused, {}},
  };
  const HookTable table(kTable);

  order = 0;
  table.Call(e, Hook::kUnused, Fallback);
  EXPECT_EQ(order, 0) << "a listed hook without handlers runs neither handlers nor the default";
  EXPECT_EQ(table.CallWithResult(e, Hook::kUnused, Fallback, 1), 0u);

  EXPECT_EQ(table.CallWithResult(e, Hook::kSetupPagesReady, Fallback, 3), 80u) << "absent: the default";
  EXPECT_EQ(order, -1);

  order = 0;
  EXPECT_EQ(table.CallWithResult(e, Hook::kBeforeBoot, Fallback, 0), 0x210u) << "the last handler's result";
  EXPECT_EQ(order, 12);

  EXPECT_EQ(table.CallPasswordHook(e, Fallback), 0x211u) << "low bytes of all handlers, ORed";

  // Each key handler sees the record as the caller passed it, even after the one before changed its copy.
  KeyRecord key{};
  key.unicode_char = u'a';
  EXPECT_EQ(GetKeyAction(table, e, key), static_cast<KeyAction>(u'a'));
}

uint64_t SetFirstAttribute(Engine&, uint64_t targets, uint64_t) {
  auto* scheme = reinterpret_cast<ColorSchemeTargets*>(targets);
  if (scheme->attributes[0] != nullptr) *scheme->attributes[0] = 0x1F;
  return 0;
}

TEST_F(EngineTest, ColorSchemeGoesThroughItsHook) {
  base::Result<std::unique_ptr<Engine>> started = Start();
  ASSERT_TRUE(started.ok());
  uint8_t title = 0;
  ColorSchemeTargets targets;
  targets.attributes[0] = &title;
  EXPECT_EQ(GetColorScheme(*Engine::Installed(), targets, SetFirstAttribute), 0u);
  EXPECT_EQ(title, 0x1F) << "the hook is absent from the test table, so the default ran";
}

}  // namespace
}  // namespace engine
