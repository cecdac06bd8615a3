// The boot phase on the fake firmware: the option lists it builds from NVRAM, and the options MainStart starts.
#include "protocols/boot_phase.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "boards/qemu/key_code.h"
#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_now.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/launch.h"
#include "engine/boot/post_hot_keys.h"
#include "engine/boot/post_key_query.h"
#include "engine/boot/text_boot_menu.h"
#include "engine/core/engine.h"
#include "engine/core/main_start.h"
#include "engine/objects/action_source.h"
#include "engine/variables/save_actions.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/engine/boot/path_bytes.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/graphics_output.h"
#include "uefi/loaded_image.h"

namespace engine {
namespace {

using path_bytes::Bytes;
using path_bytes::Join;
using path_bytes::Node;
using path_bytes::Words;
// The tests seed options under this GUID; the same names under another vendor's GUID must be
// ignored.
const uefi::Guid kGlobal = uefi::kGlobalVariableGuid;

// A path of its own for each option: a vendor node carrying the number.
Bytes OptionPath(uint8_t tag) { return Join({Node(0x01, 0x04, Bytes(16, tag)), Node(0x7F, 0xFF)}); }

// Lays out a load option: four attribute bytes, the path length in two bytes, the description "O"
// with its terminator, the path and then the optional data. The header takes 10 bytes, so the path
// starts at byte 10. An OptionPath is 20 + 4 = 24 bytes, giving 24, 0 as the length. Just the low
// byte of `attributes` is kept.
Bytes Option(uint32_t attributes, const Bytes& path, const Bytes& data = {}) {
  Bytes record = {uint8_t(attributes), 0, 0, 0, uint8_t(path.size()), uint8_t(path.size() >> 8), 'O', 0, 0, 0};
  record.insert(record.end(), path.begin(), path.end());
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

Bytes Named(uint32_t attributes, const Bytes& path, char16_t letter) {
  Bytes record = Option(attributes, path);
  // Byte 6 is the low byte of the one-character description. The high byte stays 0, so the letter
  // must be below 256.
  record[6] = static_cast<uint8_t>(letter);
  return record;
}

// A legacy option: its path starts with a BBS node.
Bytes LegacyPath() { return Join({Node(0x05, 0x01, {1, 0, 0, 0, 'F', 0}), Node(0x7F, 0xFF)}); }

// Every round of booting ends here once it has run `rounds` times: the call then counts as nested, so the next
// setup decision returns instead of booting again.
int rounds_left = 0;
uint64_t CountBootRound(Engine& engine, uint64_t, uint64_t) {
  // The count drops before the test: from 2, the first call leaves 1 and the second reaches 0 and
  // raises the depth. From -1 it moves away from 0, so the hook does not end the booting. From
  // 100, a value of 99 afterwards proves exactly one call.
  if (--rounds_left == 0) ++engine.post().main_start_depth;
  return 0;
}
constexpr HookHandler kCountRound[] = {CountBootRound};
constexpr HookHandler kEntry[] = {InstallPostKeyQuery};
// The counter runs before each boot round. The entry hook installs the key query protocol while
// the engine starts, which is how the query test can locate it.
constexpr HookGroup kGroups[] = {{Hook::kBeforeBoot, kCountRound}, {Hook::kEngineEntry, kEntry}};
constexpr HookTable kHooks(kGroups);

class BootPhaseTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    test::SetupDataBuilder image = test::StandardBoardImage();
    // Tests reach cached values by index, through var_index::kBootOrder and its like, so the order
    // of these additions and the padding before DriverOrder matter.
    image.AddVariable({u"IDESecDev", test::kSetupGuid, 2, 146})
        .AddVariable({u"BootOrder", kGlobal, 7, 0})
        .AddVariable({u"LegacyDevOrder", test::kSetupGuid, 7, 0})
        .PadVariables(23)
        .AddVariable({u"DriverOrder", kGlobal, 7, 0});
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, image.Build()}});
    firmware.variables().Seed(u"QelZebSetup", test::kSetupGuid, 3, Bytes(81, 0));
    // A Timeout of 0 asks for the default boot without a wait.
    firmware.variables().Seed(u"Timeout", kGlobal, 7, Words({0}));
  }

  // Each test starts the engine itself instead of leaving it to SetUp, so that the variables,
  // images and protocols it needs are in place first.
  Engine& StartEngine() {
    base::Result<std::unique_ptr<Engine>> started = Engine::Start(kHooks, firmware.image());
    EXPECT_TRUE(started.ok()) << std::hex << started.status().raw();
    engine_ = std::move(*started);
    return *engine_;
  }

  void TearDown() override {
    // The engine is destroyed before the base class takes down the firmware it runs on.
    engine_.reset();
    test::FirmwareTest::TearDown();
  }

  // The image at an option's path records which option was current and the data it was given.
  void AddImage(uint8_t tag, uefi::EfiStatus result) {
    // The callback runs when the image is started, so it sees BootCurrent as it stands at that
    // moment; `current` stays 0 if the variable is missing. `result` is what the image returns,
    // which lets a test make it fail.
    firmware.images().AddAtPath(OptionPath(tag), [this, tag, result](uefi::Handle image, uefi::SystemTable*) {
      uint16_t current = 0;
      uint64_t size = sizeof current;
      uefi::Runtime().GetVariable(u"BootCurrent", &kGlobal, nullptr, &size, &current);
      uefi::LoadedImage* loaded = *uefi::HandleProtocol<uefi::LoadedImage>(image);
      started_.push_back({tag, current, loaded->LoadOptionsSize});
      return result;
    });
  }

  // The engine with its option lists and its current values, BootOrder cached as `order`.
  Engine& Enumerated(const Bytes& order) {
    // Enumerate reads the options from NVRAM and rebuilds BootOrder there. The cached order is set
    // last, so that neither this nor loading the cache can replace what the test asked for.
    Engine& engine = StartEngine();
    EXPECT_TRUE(engine.boot().options.Enumerate(engine, engine.boot().hot_keys).ok());
    if (!engine.variables().has_current()) EXPECT_TRUE(engine.variables().LoadVariableCache(Defaults::kCurrent).ok());
    SetCached(engine, var_index::kBootOrder, order);
    return engine;
  }
  // Writes straight into the cache, past SetCachedValue and the reordering it does for BootOrder.
  // The old buffer is dropped first, so the size changes with the value, and an empty value leaves
  // a buffer of size 0.
  static void SetCached(Engine& engine, uint32_t index, const Bytes& value) {
    base::Buffer& data = (*engine.variables().current())[index].data;
    data = {};
    if (!value.empty()) data = *base::Buffer::CopyOf(base::Bytes(value.data(), value.size()));
  }
  // Returns a copy, so a result stays valid when the cached buffer is replaced later.
  static Bytes Cached(Engine& engine, uint32_t index) {
    const base::Buffer& data = (*engine.variables().current())[index].data;
    return Bytes(data.data(), data.data() + data.size());
  }

  // A missing variable and an empty one both give empty bytes. Tests that must tell them apart
  // call Find on the firmware.
  Bytes Stored(std::u16string_view name, const uefi::Guid& guid = kGlobal) {
    const fake::Variables::Variable* found = firmware.variables().Find(name, guid);
    return found != nullptr ? found->data : Bytes{};
  }

  // One start of an image: its tag, the BootCurrent it saw and the size of its load options. The
  // comparison lets a test check a whole boot sequence at once.
  struct Started {
    uint8_t tag;
    uint16_t boot_current;
    uint32_t options_size;
    bool operator==(const Started&) const = default;
  };
  std::vector<Started> started_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(BootPhaseTest, ListsTheGlobalOptionsAndRebuildsTheOrder) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Option(1, OptionPath(1)));
  firmware.variables().Seed(u"boot0002", kGlobal, 7, Option(1, OptionPath(2)));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Option(0, OptionPath(3)));
  firmware.variables().Seed(u"BootFFFF", kGlobal, 7, Option(1, OptionPath(4)));
  // A name of another vendor and a record whose path has a node of length 0 are not options.
  firmware.variables().Seed(u"Boot0005", test::kSetupGuid, 7, Option(1, OptionPath(5)));
  Bytes damaged = Option(1, OptionPath(6));
  // The path starts at byte 10 of the record, and a node's length is its third and fourth bytes,
  // so these are the length of the first node.
  damaged[12] = damaged[13] = 0;
  firmware.variables().Seed(u"Boot0006", kGlobal, 7, damaged);
  // Option 6 is damaged and 9 does not exist, so both must drop out of the rebuilt order. Of the
  // two left, 3 is inactive, which leaves 1 at the front.
  firmware.variables().Seed(u"BootOrder", kGlobal, 7, Words({6, 3, 9, 1}));
  Engine& engine = StartEngine();

  BootOptions& options = engine.boot().options;
  ASSERT_TRUE(options.Enumerate(engine, engine.boot().hot_keys).ok());
  // The four are 1, 2, 3 and 0xFFFF. Boot0002 counts although its name is seeded as "boot0002", in
  // lower case.
  EXPECT_EQ(options.boot().size(), 4u);
  EXPECT_EQ(options.FindBootOption(5), nullptr);
  EXPECT_EQ(options.FindBootOption(6), nullptr);
  // The boot placeholder is normally 0xFFFF, but here a real option has that number, so the next
  // lower free number is used. There are no driver options, so theirs stays 0xFFFF.
  EXPECT_EQ(options.boot_placeholder(), 0xFFFE);
  EXPECT_EQ(options.driver_placeholder(), 0xFFFF);
  // Active options of the order first, the other active ones, then the inactive.
  EXPECT_EQ(Stored(u"BootOrder"), Words({1, 2, 0xFFFF, 3}));
  EXPECT_EQ(Stored(u"BootManager", kBootManagerGuid), Words({4}));
  EXPECT_TRUE(Stored(u"DriverOrder").empty());
}

TEST_F(BootPhaseTest, BootsBootNextOnceThenTheOrderAfterTheTimeout) {
  // The three data bytes show up as an options size of 3 when this image starts, while option 2
  // has none and shows 0.
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Option(1, OptionPath(1), {1, 2, 3}));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Option(1, OptionPath(2)));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Option(0, OptionPath(3)));
  firmware.variables().Seed(u"BootOrder", kGlobal, 7, Words({2, 1, 3}));
  firmware.variables().Seed(u"BootNext", kGlobal, 6, Words({1}));
  AddImage(1, 0);
  // Image 2 fails and image 1 returns success; after either, booting goes on with the next option.
  AddImage(2, uefi::ToRaw(base::kLoadError));
  AddImage(3, 0);
  Engine& engine = StartEngine();

  // With two rounds, the hook raises the nesting depth on its second call, and MainStart returns
  // after that round.
  rounds_left = 2;
  MainStart(engine);
  // BootNext first, then the active options of the order, twice; the inactive option ends the list.
  const std::vector<Started> expected = {{1, 1, 3}, {2, 2, 0}, {1, 1, 3}, {2, 2, 0}, {1, 1, 3}};
  EXPECT_EQ(started_, expected);
  EXPECT_EQ(firmware.variables().Find(u"BootNext", kGlobal), nullptr);
  EXPECT_EQ(firmware.variables().Find(u"BootCurrent", kGlobal), nullptr);
  // Setup cannot run in this driver, so the last round ends at its door.
  EXPECT_EQ(engine.post().state, PostState::kEnteringSetup);
}

TEST_F(BootPhaseTest, AStoppedBootFlowLeavesBootNextForTheNextPass) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Option(1, OptionPath(1)));
  firmware.variables().Seed(u"BootOrder", kGlobal, 7, Words({1}));
  firmware.variables().Seed(u"BootNext", kGlobal, 6, Words({1}));
  // The stored flow is not zero beforehand, so the four zero bytes checked below show that the
  // pass cleared it.
  firmware.variables().Seed(u"BootFlow", kBootFlowGuid, 2, {7, 0, 0, 0});
  AddImage(1, 0);
  Engine& engine = StartEngine();
  engine.post().pending_boot_flow = boot_flow::kStop;
  // From -1 the hook does not reach 0, so MainStart has to return because of the stop request and
  // not because of the counter. The depth of 0 at the end confirms it.
  rounds_left = -1;
  EXPECT_TRUE(MainStart(engine).ok());
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(Stored(u"BootNext"), Words({1}));
  EXPECT_EQ(Stored(u"BootFlow", kBootFlowGuid), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(engine.post().main_start_depth, 0u);
}

TEST_F(BootPhaseTest, AShortHardDrivePathWithoutItsPartitionIsNotFound) {
  Bytes hd_body(38, 0);
  // This is a hard drive node: partition number 1 at the front, a 16-byte signature at byte 20,
  // then format 2 for GPT and signature type 2 for a GUID. No device in the fake firmware has this
  // partition.
  hd_body[0] = 1;
  for (size_t i = 0; i < 16; ++i) hd_body[20 + i] = static_cast<uint8_t>(i);
  hd_body[36] = 2;
  hd_body[37] = 2;
  const Bytes short_path = Join({Node(0x04, 0x01, hd_body), Node(0x7F, 0xFF)});
  Engine& engine = StartEngine();
  EXPECT_FALSE(ExpandShortHddPath(short_path).ok());
  // The path is expanded before anything is launched, so the failure must leave the POST state as
  // it was and load no image, even with failure reporting on.
  const PostState before = engine.post().state;
  EXPECT_EQ(LaunchBootOption(engine, short_path, {}, ReportFailure::kYes), base::kNotFound);
  EXPECT_EQ(engine.post().state, before);
  EXPECT_TRUE(firmware.images().loads().empty());
}

TEST_F(BootPhaseTest, AnImageThatFailsLeavesTheTextScreenToBeRepaintedWhole) {
  AddImage(1, uefi::ToRaw(base::kLoadError));
  Engine& engine = StartEngine();
  TextScreen& text = engine.text();
  text.PutString(0, 2, u"POST", 0x07);
  // The text is flushed once so that the console and the engine's record of it agree before the
  // image runs. The second flush of the same text then shows whether that record was dropped.
  text.MarkRowsDirty(2, 2);
  text.FlushScreen();
  EXPECT_EQ(LaunchBootOption(engine, OptionPath(1), {}, ReportFailure::kYes), base::kLoadError);
  // The engine's own text buffer is blank after the failure and the dirty range covers the first
  // row to the last, so the next flush repaints the whole screen.
  EXPECT_EQ(text.CharacterAt(0, 2), u' ');
  EXPECT_EQ(text.dirty_rows().first, 0);
  EXPECT_EQ(text.dirty_rows().last, text.size().rows - 1);
  // What was on the console before the image ran is not taken as still there.
  text.PutString(0, 2, u"POST", 0x07);
  text.FlushScreen();
  EXPECT_EQ(firmware.console().Row(2).substr(0, 4), u"POST");
}

TEST_F(BootPhaseTest, AnImageStartsInTheLogosModeOrTheNearestOne) {
  AddImage(1, 0);
  Engine& engine = StartEngine();
  ASSERT_NE(engine.screen(), nullptr);
  // Reads the mode information anew on each call, since setting a mode can change what Mode->Info
  // points to or holds.
  const auto resolution = [&] {
    const uefi::GraphicsOutputModeInformation& info = *engine.screen()->Mode->Info;
    return std::pair{info.HorizontalResolution, info.VerticalResolution};
  };
  ASSERT_EQ(resolution(), (std::pair{1024u, 768u}));
  // No mode has the recorded size any more: the nearest one is taken.
  engine.boot().logo_width = 810;
  // The recorded size is 810 by 600, and the image must start in 800 by 600 instead of the 1024 by
  // 768 in use before.
  engine.boot().logo_height = 600;
  EXPECT_TRUE(LaunchBootOption(engine, OptionPath(1), {}, ReportFailure::kYes).ok());
  EXPECT_EQ(resolution(), (std::pair{800u, 600u}));
}

TEST_F(BootPhaseTest, AKeyOptionCountsOnlyWhileItsOptionIsUnchanged) {
  const Bytes option = Option(1, OptionPath(1));
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, option);
  uint32_t crc = 0;
  // A key option records the CRC-32 of the whole load option it belongs to, so the test computes
  // it over the same bytes it seeded as Boot0001.
  uefi::Boot().CalculateCrc32(option.data(), option.size(), &crc);
  // Ctrl+'b' for Boot0001, then the same key recorded for an older record of the option.
  const auto key = [](uint32_t recorded) {
    // Low byte first, this is 0x40000200: the Ctrl bit, 0x200, and a key count of 1 in the top two
    // bits. The CRC follows, then the option number 1 and a key with scan code 0 and the character
    // 'b'.
    Bytes record = {0x00, 0x02, 0x00, 0x40};
    for (int shift = 0; shift < 32; shift += 8) record.push_back(static_cast<uint8_t>(recorded >> shift));
    record.insert(record.end(), {1, 0, 0, 0, 'b', 0});
    return record;
  };
  firmware.variables().Seed(u"Key0000", kGlobal, 7, key(crc));
  // This CRC differs in one bit, so the key belongs to some other state of Boot0001 and is
  // ignored. Key0002 has the right CRC but the wrong vendor GUID, so one entry remains.
  firmware.variables().Seed(u"Key0001", kGlobal, 7, key(crc ^ 1));
  firmware.variables().Seed(u"Key0002", test::kSetupGuid, 7, key(crc));
  Engine& engine = StartEngine();
  PostHotKeys& keys = engine.boot().hot_keys;
  keys.Prepare();
  ASSERT_EQ(keys.entries().size(), 1u);
  EXPECT_EQ(keys.entries()[0].boot_option, 1);
  EXPECT_EQ(keys.entries()[0].unicode_char, 'b');
  // The top bit marks the shift state as valid, and 0x4 and 0x8 are right and left Ctrl. The
  // record says just "Ctrl", so the mask carries both.
  EXPECT_EQ(keys.entries()[0].shift_mask, 0x8000000Cu);
  // Hot keys are supported from now on.
  const Bytes support = Stored(u"BootOptionSupport");
  ASSERT_EQ(support.size(), 4u);
  EXPECT_EQ(support[0] & 1, 1);
}

TEST_F(BootPhaseTest, TheHotKeyCheckLeavesTheKeysOfAnOpenBoxOrOfSetupInTheQueue) {
  ASSERT_TRUE(board::KeyCodeDevice::Install().ok());
  Engine& engine = StartEngine();
  // Delete is pressed once for the whole test. The last check can take it only if each earlier
  // check left it in the queue.
  firmware.keyboard().PressScan(uefi::scan::kDelete);
  for (const PostState state : {PostState::kEnteringSetup, PostState::kInSetup}) {
    engine.post().state = state;
    EXPECT_TRUE(CheckPostHotKeys(engine, 0, 0) == 0);
    EXPECT_EQ(engine.post().setup_requested, 0) << "setup's key was taken as a hot key";
  }
  engine.post().state = PostState::kPostWait;
  {
    // The open action source stands for a box that reads the keyboard. It is destroyed at the end
    // of this block, and after that the same check may take the key.
    base::Result<std::unique_ptr<ActionSource>> box_input = ActionSource::Create();
    ASSERT_TRUE(box_input.ok());
    EXPECT_TRUE(CheckPostHotKeys(engine, 0, 0) == 0);
    EXPECT_EQ(engine.post().setup_requested, 0) << "the box's key was taken as a hot key";
  }
  EXPECT_TRUE(CheckPostHotKeys(engine, 0, 0) == 0);
  // Now nothing else claims the keyboard, so the waiting Delete is taken and asks for setup.
  EXPECT_EQ(engine.post().setup_requested, 1);
  board::KeyCodeDevice::Uninstall();
}

TEST_F(BootPhaseTest, ThePostKeyQueryReportsWhatWasAskedFor) {
  Engine& engine = StartEngine();
  base::Result<protocols::PostKeyQuery*> query = uefi::LocateProtocol<protocols::PostKeyQuery>();
  ASSERT_TRUE(query.ok());
  // Both outputs start as 0xFF, so the zeros below prove that the query writes them even when it
  // answers kNotReady.
  uint8_t setup = 0xFF;
  uint32_t flow = 0xFF;
  EXPECT_EQ((*query)->QueryPostKeys(&setup, &flow), uefi::ToRaw(base::kNotReady));
  EXPECT_EQ(setup, 0);
  EXPECT_EQ(flow, 0u);
  // A pending boot flow is enough for the query to succeed, with no request for setup.
  engine.post().pending_boot_flow = boot_flow::kBootMenu;
  EXPECT_EQ((*query)->QueryPostKeys(&setup, &flow), 0u);
  EXPECT_EQ(flow, boot_flow::kBootMenu);
  // Stopping the key timer twice closes it once.
  engine.boot().hot_keys.StartTimer(engine);
  EXPECT_TRUE(engine.boot().hot_keys.timer_running());
  EXPECT_EQ((*query)->StopPostKeyTimer(), 0u);
  EXPECT_EQ((*query)->StopPostKeyTimer(), 0u);
  EXPECT_FALSE(engine.boot().hot_keys.timer_running());
}

TEST_F(BootPhaseTest, ABootMenuEntryBootsItsOptionWithTheMarkerInstalled) {
  firmware.variables().Seed(u"Boot0004", kGlobal, 7, Option(1, OptionPath(4), {9, 9}));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Option(0, OptionPath(2)));
  AddImage(4, 0);
  // Option 2 is inactive but still has an image, because the test does not assume which of the two
  // options comes first in the list.
  AddImage(2, 0);
  Engine& engine = StartEngine();
  EXPECT_EQ(BootEntryByIndex(engine, 0), base::kNotFound);  // no lists yet
  ASSERT_TRUE(engine.boot().options.Enumerate(engine, engine.boot().hot_keys).ok());
  const uint16_t entries = static_cast<uint16_t>(engine.boot().options.boot().size());
  ASSERT_EQ(entries, 2);
  // The index equals the list's size, one past the last entry. It gives a different error from the
  // missing lists above, and neither failure leaves BootCurrent behind.
  EXPECT_EQ(BootEntryByIndex(engine, entries), base::kOutOfResources);
  EXPECT_EQ(firmware.variables().Find(u"BootCurrent", kGlobal), nullptr);
  // Entries go in list order, which is the order of enumeration, inactive options included.
  const uint8_t first_tag = static_cast<uint8_t>(engine.boot().options.boot()[0].number);
  EXPECT_TRUE(BootEntryByIndex(engine, 0).ok());
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].tag, first_tag);
  EXPECT_EQ(started_[0].boot_current, first_tag);
  EXPECT_EQ(firmware.variables().Find(u"BootCurrent", kGlobal), nullptr);
}

// A board's CMOS check that finds a fault and answers the question with "enter setup".
int cmos_checks = 0;
int cmos_questions = 0;
// Declared ahead because the cmos_check object names this function, while the function's body
// writes to that object.
uefi::EfiStatus EFIAPI CmosRunCheck();
uefi::EfiStatus EFIAPI CmosAskUser(uint8_t* answer) {
  ++cmos_questions;
  *answer = 1;
  return 0;
}
// The zero is success, which lets the board's check go ahead.
uefi::EfiStatus EFIAPI CmosDecide(protocols::CmosCheck*) { return 0; }
protocols::CmosCheck cmos_check = {0, 0, 0, {}, CmosAskUser, {}, CmosRunCheck};
protocols::CmosDecision cmos_decision = {CmosDecide};
uefi::EfiStatus EFIAPI CmosRunCheck() {
  ++cmos_checks;
  // The fault is recorded during the check, so it must run before fault_found is read and the user
  // is asked.
  cmos_check.fault_found = 1;
  return 0;
}

TEST_F(BootPhaseTest, ACmosFaultTheUserAnswersEntersSetupAndClearsThePendingFlag) {
  // The second byte is 1, and it must be 0 afterwards.
  firmware.variables().Seed(u"CMOSfailflag", kCmosFailFlagGuid, 7, {0, 1});
  uefi::Handle handle = nullptr;
  // The null handle makes the firmware create a new one, and the second call adds its protocol to
  // the same handle. Both are installed before the engine starts.
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &protocols::CmosCheck::kGuid, uefi::InterfaceType::kNative,
                                                  &cmos_check),
            0u);
  ASSERT_EQ(uefi::Boot().InstallProtocolInterface(&handle, &protocols::CmosDecision::kGuid,
                                                  uefi::InterfaceType::kNative, &cmos_decision),
            0u);
  Engine& engine = StartEngine();
  cmos_checks = cmos_questions = 0;
  // One round is enough: the hook's first call raises the nesting depth, so the check and the
  // question are each counted once.
  rounds_left = 1;
  MainStart(engine);
  EXPECT_EQ(cmos_checks, 1);
  EXPECT_EQ(cmos_questions, 1);
  EXPECT_EQ(Stored(u"CMOSfailflag", kCmosFailFlagGuid), (Bytes{0, 0}));
  // Setup was asked for; it cannot run in this driver, so the boot went on.
  EXPECT_EQ(engine.post().setup_requested, 1);
  // The protocols are objects of this source file and not of the fixture, so the test removes them
  // itself, from the handle it installed them on.
  uefi::Boot().UninstallProtocolInterface(handle, &protocols::CmosDecision::kGuid, &cmos_decision);
  uefi::Boot().UninstallProtocolInterface(handle, &protocols::CmosCheck::kGuid, &cmos_check);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(BootPhaseTest, BootEntriesAreNamedAndJudgedInListOrderOrByTheCachedOrder) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Named(1, OptionPath(1), u'A'));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Named(1, OptionPath(2), u'B'));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Named(0, OptionPath(3), u'C'));
  // The placeholder positions of the cached order go, in list order, to the options it does not name.
  Engine& engine = Enumerated(Words({2, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(CountBootEntries(engine.boot().options), 3);

  const auto name = [&](size_t n, bool from_order) {
    const char16_t* text = GetBootEntryName(engine, n, from_order);
    return text != nullptr ? std::u16string(text) : std::u16string(u"(none)");
  };
  EXPECT_EQ(name(0, false) + name(1, false) + name(2, false) + name(3, false), u"ABC(none)");
  // Position 0 is B by its number. The two placeholders then take A and C, the options the order
  // does not name, in list order. Position 3 is past the end and has no name.
  EXPECT_EQ(name(0, true) + name(1, true) + name(2, true) + name(3, true), u"BAC(none)");
  // By attributes only the inactive option is disabled; by order every option past the cached order's own.
  EXPECT_FALSE(IsBootEntryDisabled(engine, 0, false, false));
  // Entry 2 is C, whose attributes have no active bit.
  EXPECT_TRUE(IsBootEntryDisabled(engine, 2, false, false));
  EXPECT_FALSE(IsBootEntryDisabled(engine, 0, true, true));
  EXPECT_TRUE(IsBootEntryDisabled(engine, 1, true, true));
  // Index 3 lies outside the three options and is not reported as disabled, so a caller must check
  // the range by the count and not by this answer.
  EXPECT_FALSE(IsBootEntryDisabled(engine, 3, true, true));

  // A number that names no option ends the walk.
  SetCached(engine, var_index::kBootOrder, Words({2, 9, 1}));
  // Position 1 holds 9, which matches no option. The walk stops there, so A, which stands after
  // it, is not reached.
  EXPECT_EQ(name(0, true) + name(1, true), u"B(none)");
  // Without a cached order there are no names and every entry is disabled.
  SetCached(engine, var_index::kBootOrder, {});
  EXPECT_EQ(name(0, true), u"(none)");
  EXPECT_TRUE(IsBootEntryDisabled(engine, 0, true, false));
}

TEST_F(BootPhaseTest, DeletingAnOptionMovesItToTheDeletedListAndShortensTheCachedOrder) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Named(1, OptionPath(1), u'A'));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Named(1, OptionPath(2), u'B'));
  firmware.variables().Seed(u"Boot0004", kGlobal, 7, Named(1, LegacyPath(), u'L'));
  firmware.variables().Seed(u"Driver0001", kGlobal, 7, Named(1, OptionPath(7), u'D'));
  Engine& engine = Enumerated(Words({2, 4, 1}));
  // The driver order is cached as well, so that deleting the driver option has an entry to remove.
  SetCached(engine, var_index::kDriverOrder, Words({1}));
  BootOptions& options = engine.boot().options;
  ASSERT_EQ(options.boot().size(), 3u);

  // A legacy option stays, and an unknown number is not found.
  EXPECT_TRUE(DeleteBootOption(engine, 4).ok());
  EXPECT_EQ(DeleteBootOption(engine, 9), base::kNotFound);
  EXPECT_EQ(options.boot().size(), 3u);
  EXPECT_TRUE(options.deleted_boot().empty());

  firmware.keyboard().PressCharacter(u'\r');  // answers the success message
  EXPECT_TRUE(DeleteBootOption(engine, 2).ok());
  EXPECT_EQ(options.FindBootOption(2), nullptr);
  ASSERT_EQ(options.deleted_boot().size(), 1u);
  EXPECT_EQ(options.deleted_boot()[0].number, 2);
  // The cached order 2, 4, 1 loses its first number and the rest close up, with no placeholder
  // left in the gap.
  EXPECT_EQ(Cached(engine, var_index::kBootOrder), Words({4, 1}));
  EXPECT_EQ(Cached(engine, var_index::kBootOptionCount), Words({2}));
  // Without a Legacy BIOS the legacy option has no devices, so no boot-menu entries.
  EXPECT_EQ(Cached(engine, var_index::kBootMenuCount), Words({1}));
  // NVRAM changes only when setup saves.
  EXPECT_EQ(Stored(u"BootOrder").size(), 6u);

  firmware.keyboard().PressCharacter(u'\r');
  EXPECT_TRUE(DeleteDriverOption(engine, 1).ok());
  EXPECT_TRUE(options.drivers().empty());
  // Removing the last driver option leaves an empty order, while the count becomes a stored 0.
  EXPECT_TRUE(Cached(engine, var_index::kDriverOrder).empty());
  EXPECT_EQ(Cached(engine, var_index::kDriverOptionCount), Words({0}));
  // With no driver options left the call does nothing.
  EXPECT_TRUE(DeleteDriverOption(engine, 1).ok());
  EXPECT_EQ(options.deleted_drivers().size(), 1u);

  // The save deletes the options' variables and forgets them.
  ASSERT_TRUE(firmware.variables().Find(u"Boot0002", kGlobal) != nullptr);
  // Up to here the deleted lists were the record of which variables to remove. Saving deletes
  // them, writes the shortened cached order and empties both lists.
  EXPECT_TRUE(engine.saves().SaveChanges().ok());
  EXPECT_EQ(firmware.variables().Find(u"Boot0002", kGlobal), nullptr);
  EXPECT_EQ(Stored(u"BootOrder"), Words({4, 1}));
  EXPECT_TRUE(options.deleted_boot().empty());
  EXPECT_TRUE(options.deleted_drivers().empty());
}

TEST_F(BootPhaseTest, APriorityChoiceAtAnOffsetOfTheCachedOrderBecomesTheWholeOrder) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Option(1, OptionPath(1)));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Option(1, OptionPath(2)));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Option(1, OptionPath(3)));
  Engine& engine = Enumerated(Words({1, 2, 3}));
  const uint16_t three = 3;
  // No option here is numbered 0xFFFF, so this is the placeholder that stands for "Disabled".
  const uint16_t disabled = 0xFFFF;
  // Option 3 chosen at the second position swaps with it; "Disabled" at the first moves the rest forward.
  ASSERT_TRUE(
      engine.variables().SetCachedValue(var_index::kBootOrder, 2, 2, reinterpret_cast<const uint8_t*>(&three)).ok());
  EXPECT_EQ(Cached(engine, var_index::kBootOrder), Words({1, 3, 2}));
  ASSERT_TRUE(
      engine.variables().SetCachedValue(var_index::kBootOrder, 0, 2, reinterpret_cast<const uint8_t*>(&disabled)).ok());
  EXPECT_EQ(Cached(engine, var_index::kBootOrder), Words({3, 2, 0xFFFF}));
}

TEST(MoveHiddenOptionsLast, EachHiddenPositionSwapsWithTheNextVisibleOption) {
  OptionList list;
  // Attributes 9 are the active bit, 1, and the hidden bit, 8, so options 1 and 3 are hidden while
  // 2 and 4 are visible.
  for (const auto& [number, attributes] : {std::pair<uint16_t, uint32_t>{1, 9}, {2, 1}, {3, 9}, {4, 1}}) {
    BootOptionRecord record;
    record.number = number;
    record.attributes = attributes;
    ASSERT_TRUE(list.Append(std::move(record)).ok());
  }
  uint16_t order[] = {1, 3, 2, 4};
  // Starting from 1, 3, 2, 4, the hidden 1 swaps with 2, giving 2, 3, 1, 4. Then the hidden 3
  // swaps with 4, giving 2, 4, 1, 3.
  MoveHiddenOptionsLast(list, order);
  EXPECT_EQ(std::vector<uint16_t>(std::begin(order), std::end(order)), (std::vector<uint16_t>{2, 4, 1, 3}));
}

TEST_F(BootPhaseTest, TheBootNowListCopiesEachEntrysNameAndFallsBackToTwoEntries) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Named(1, OptionPath(1), u'A'));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Named(0, OptionPath(2), u'B'));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Named(1, OptionPath(3), u'C'));
  Engine& engine = Enumerated(Words({1, 2, 3}));
  BootNowList list;
  // The inactive B is listed as well, so the count written is 3, and an entry's index is its
  // position in the list.
  ASSERT_EQ(list.Build(engine), base::kSuccess);
  EXPECT_EQ(Stored(u"BootNowCount", kBootNowCountGuid), Words({3}));
  ASSERT_EQ(list.count(), 3u);
  std::u16string names;
  for (const BootNowEntry& entry : list.entries()) names += std::u16string(entry.name.view());
  EXPECT_EQ(names, u"ABC");
  EXPECT_EQ(list.entries()[2].index, 2u);
  // The list keeps its own copies: a menu may shorten them, and a renamed option leaves them.
  engine.boot().options.boot()[0].description = *base::Text::Copy(u"Z");
  EXPECT_EQ(std::u16string(list.entries()[0].name.view()), u"A");

  // A count that cannot be written, and so not read back either, gives two entries, the second of them no option.
  firmware.variables().Seed(u"BootNowCount", kBootNowCountGuid, 2, {});
  firmware.variables().FailSetsOf(u"BootNowCount", kBootNowCountGuid, base::kDeviceError);
  ASSERT_EQ(list.Build(engine), base::kSuccess);
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(std::u16string(list.entries()[1].name.view()), u"B");
}

TEST_F(BootPhaseTest, AChosenEntryBootsFirstThenTheOthersThatAreNotDisabled) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Option(1, OptionPath(1)));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Option(0, OptionPath(2)));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Option(1, OptionPath(3)));
  // All images fail, so booting runs through its candidates instead of stopping at the first that
  // works.
  for (uint8_t tag : {1, 2, 3}) AddImage(tag, uefi::ToRaw(base::kLoadError));
  Engine& engine = Enumerated(Words({1, 2, 3}));
  BootNowList list;
  ASSERT_EQ(list.Build(engine), base::kSuccess);
  std::vector<uint8_t> numbers;
  const OptionList& options = engine.boot().options.boot();
  for (size_t i = 0; i < options.size(); ++i) numbers.push_back(static_cast<uint8_t>(options[i].number));
  // The choice below is a position in the list and not an option number, so the test first pins
  // down which option stands where.
  ASSERT_EQ(numbers, (std::vector<uint8_t>{1, 2, 3}));

  // Position 2 is option 3. It starts first, then option 1 from the order; 2 is inactive, and 3 is
  // not started a second time.
  list.choice = 2;
  BootChosenThenOthers(engine, list);
  std::vector<uint8_t> tags;
  for (const Started& s : started_) tags.push_back(s.tag);
  EXPECT_EQ(tags, (std::vector<uint8_t>{3, 1})) << "the inactive option is not tried";

  // Once setup has been asked for, nothing boots.
  started_.clear();
  engine.post().setup_requested = 1;
  BootChosenThenOthers(engine, list);
  EXPECT_TRUE(started_.empty());
}

// Keys 60 ms apart, so that none is dropped as queued behind another.
void PressKeys(fake::Firmware& firmware, std::initializer_list<uefi::KeyData> keys) {
  // The delays add up because the keys are scheduled together, before the menu runs: the first
  // comes after 60 ms, the second after 120 ms, the twelfth after 720 ms.
  auto delay = std::chrono::milliseconds(60);
  for (const uefi::KeyData& key : keys) {
    firmware.keyboard().PressAfter(delay, key);
    delay += std::chrono::milliseconds(60);
  }
}

// Reads the engine's text buffer and not the fake console. The line break after each row keeps a
// search from matching text that runs from one row into the next.
std::u16string ScreenText(Engine& engine) {
  std::u16string all;
  for (uint32_t r = 0; r < engine.text().size().rows; ++r) {
    for (uint32_t c = 0; c < engine.text().size().columns; ++c) all += engine.text().CharacterAt(c, r);
    all += u"\n";
  }
  return all;
}

TEST_F(BootPhaseTest, TheTextBootMenuScrollsShortenedCopiesOfTheNamesAndEnterTakesTheHighlight) {
  for (uint8_t n = 1; n <= 10; ++n) {
    const char16_t name[] = {u'B', u'o', u'o', u't', static_cast<char16_t>(u'0' + n % 10), 0};
    // The tenth variable is Boot000A, since option numbers are hexadecimal, while its one-letter
    // name is '0', from 10 % 10.
    const std::u16string variable = u"Boot000" + std::u16string(1, u"0123456789A"[n]);
    firmware.variables().Seed(variable, kGlobal, 7, Named(1, OptionPath(n), name[4]));
  }
  Engine& engine = Enumerated(Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const std::u16string long_name = u"An option whose name is far too long to show";
  engine.boot().options.boot()[0].description = *base::Text::Copy(long_name);
  BootNowList list;
  ASSERT_EQ(list.Build(engine), base::kSuccess);
  ASSERT_EQ(list.count(), 10u);

  // Eight times down, once up and twice down again move the highlight 8 - 1 + 2 = 9 places, to the
  // last of the ten entries.
  std::initializer_list<uefi::KeyData> keys = {
      {{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kDown, 0}, {0, 0}},
      {{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kDown, 0}, {0, 0}},
      {{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kUp, 0}, {0, 0}},
      {{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kDown, 0}, {0, 0}}, {{0, u'\r'}, {0, 0}}};
  PressKeys(firmware, keys);
  ASSERT_EQ(ShowTextBootMenu(engine, list), base::kSuccess);
  EXPECT_EQ(list.choice, 9);
  const std::u16string screen = ScreenText(engine);
  EXPECT_NE(screen.find(u"BBS MENU"), std::u16string::npos);
  // The text searched for is the part that a shortened name keeps, so finding it would mean the
  // first entry is on the screen in either form.
  EXPECT_EQ(screen.find(u"An option whose name is f"), std::u16string::npos) << "scrolled out of the window";
  EXPECT_NE(screen.find(u"\u25B2"), std::u16string::npos) << "entries above the window";
  EXPECT_EQ(screen.find(u"\u25BC"), std::u16string::npos) << "none below";
  EXPECT_EQ(std::u16string(list.entries()[0].name.view()), long_name) << "the list's name is left whole";

  PressKeys(firmware, {{{0, u'\r'}, {0, 0}}});
  ASSERT_EQ(ShowTextBootMenu(engine, list), base::kSuccess);
  // The menu opens with the first entry highlighted again, not the last choice, so Enter alone
  // gives 0. Now the long name is visible, cut to 25 characters and three dots.
  EXPECT_EQ(list.choice, 0);
  EXPECT_NE(ScreenText(engine).find(u"An option whose name is f..."), std::u16string::npos);
}

TEST_F(BootPhaseTest, EscapeInTheTextBootMenuBootsAsBootOrderSays) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Named(0, OptionPath(1), u'A'));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Named(1, OptionPath(2), u'B'));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Named(1, OptionPath(3), u'C'));
  Engine& engine = Enumerated(Words({1, 3, 2}));
  ASSERT_EQ(engine.boot().options.boot()[0].number, 1);
  BootNowList list;
  ASSERT_EQ(list.Build(engine), base::kSuccess);
  // The order is set again after Build, so that the menu works from exactly this order.
  SetCached(engine, var_index::kBootOrder, Words({1, 3, 2}));
  // Down moves the highlight before Escape, to show that Escape ignores the highlight and goes by
  // the order.
  PressKeys(firmware, {{{uefi::scan::kDown, 0}, {0, 0}}, {{uefi::scan::kEscape, 0}, {0, 0}}});
  // Large enough that the hook's call does not reach 0 and raise the nesting depth; here it just
  // counts.
  rounds_left = 100;
  ASSERT_EQ(ShowTextBootMenu(engine, list), base::kSuccess);
  // The list's first entry is the inactive Boot0001; the first active option of BootOrder is Boot0003.
  EXPECT_EQ(engine.boot().options.boot()[list.choice].number, 3);
  EXPECT_EQ(rounds_left, 99) << "the before-boot hook ran";
}

TEST_F(BootPhaseTest, TheBootPopUpChoosesAnEntryEntersSetupOrBootsAsBootOrderSays) {
  firmware.variables().Seed(u"Boot0001", kGlobal, 7, Named(0, OptionPath(1), u'A'));
  firmware.variables().Seed(u"Boot0002", kGlobal, 7, Named(1, OptionPath(2), u'B'));
  firmware.variables().Seed(u"Boot0003", kGlobal, 7, Named(1, OptionPath(3), u'C'));
  // The engine's own package, where the pop-up's items are named.
  firmware.SetImagePackageList(fake::MakePackageList(uefi::MakeGuid("1D6E2B4A-0C39-4E85-A7F2-5B8D9C3E6F01"),
                                                     {fake::MakeStringPackage("en-US", {u"English"})}));
  // The package list above has to be set before this call, because it starts the engine.
  Engine& engine = Enumerated(Words({1, 3, 2}));
  engine.post().state = PostState::kPostWait;
  BootNowList list;
  ASSERT_EQ(list.Build(engine), base::kSuccess);
  SetCached(engine, var_index::kBootOrder, Words({1, 3, 2}));
  const uefi::KeyData down = {{uefi::scan::kDown, 0}, {0, 0}};
  const uefi::KeyData enter = {{0, u'\r'}, {0, 0}};

  // The inactive first option is a hot-key-only item after the others: the first shown is Boot0002.
  engine.post().pending_boot_flow = 5;
  PressKeys(firmware, {down, enter});
  ASSERT_EQ(ShowBootPopupMenu(engine, list), base::kSuccess);
  // Down goes from Boot0002 to Boot0003. The choice is still a position in the full list, not in
  // the shorter list of items shown.
  EXPECT_EQ(engine.boot().options.boot()[list.choice].number, 3);
  EXPECT_EQ(engine.post().pending_boot_flow, 0u);
  EXPECT_EQ(Stored(u"BootFlow", kBootFlowGuid), Bytes(4, 0));

  // Two steps down pass Boot0003 and reach the item after it, which asks for setup and leaves the
  // choice at 0.
  PressKeys(firmware, {down, down, enter});
  ASSERT_EQ(ShowBootPopupMenu(engine, list), base::kSuccess);
  EXPECT_EQ(engine.post().setup_requested, 1) << "the last item enters setup";
  EXPECT_EQ(list.choice, 0);
  // Cleared so that the Escape case starts without a request for setup left over from this one.
  engine.post().setup_requested = 0;

  rounds_left = 100;
  PressKeys(firmware, {{{uefi::scan::kEscape, 0}, {0, 0}}});
  // Escape gives kAborted here, where the text menu gives success, but it sets the choice and runs
  // the before-boot hook in the same way.
  EXPECT_EQ(ShowBootPopupMenu(engine, list), base::kAborted);
  EXPECT_EQ(engine.boot().options.boot()[list.choice].number, 3) << "BootOrder's first active option";
  EXPECT_EQ(rounds_left, 99);
}

}  // namespace
}  // namespace engine
