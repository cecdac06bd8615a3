// Legacy (BBS) devices on the fake firmware with a Legacy BIOS of our own: the groups kept in step with the devices
// and BootOrder, the devices' names, the boot priorities set before a legacy boot, and a priority changed in setup,
// saved, and seen by the BIOS at the next boot.
#include "engine/boot/legacy_devices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/boot/boot_entries.h"
#include "engine/boot/boot_popup.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/launch.h"
#include "engine/boot/legacy_boot.h"
#include "engine/boot/legacy_order.h"
#include "engine/boot/post_key_query.h"
#include "engine/core/engine.h"
#include "engine/variables/save_actions.h"
#include "resources/strings/string_ids.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "tests/unit/engine/boot/path_bytes.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/legacy_bios.h"

namespace engine {
namespace {

using path_bytes::Bytes;
using path_bytes::Join;
using path_bytes::Node;
using path_bytes::Words;
const uefi::Guid kGlobal = uefi::kGlobalVariableGuid;

Bytes Group(uint32_t type, std::initializer_list<uint16_t> words) {
  const auto length = static_cast<uint16_t>(2 + 2 * words.size());
  return Join({{uint8_t(type), uint8_t(type >> 8), uint8_t(type >> 16), uint8_t(type >> 24), uint8_t(length),
                uint8_t(length >> 8)},
               Words(words)});
}

const Bytes kEnd = Node(0x7F, 0xFF);
Bytes DevicePath(const Bytes& messaging) {
  return Join({Node(0x02, 0x01, {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0}), Node(0x01, 0x01, {0, 0x1F}), messaging, kEnd});
}

// A legacy option: a BBS node of its type, then the end.
Bytes LegacyOption(uint16_t type, char16_t letter) {
  const Bytes path = Join({Node(0x05, 0x01, {uint8_t(type), uint8_t(type >> 8), 0, 0, 'L', 0}), kEnd});
  Bytes record = {1, 0, 0, 0, uint8_t(path.size()), uint8_t(path.size() >> 8), uint8_t(letter), 0, 0, 0};
  record.insert(record.end(), path.begin(), path.end());
  return record;
}

Bytes UefiOption() {
  const Bytes path = Join({Node(0x01, 0x04, Bytes(16, 9)), kEnd});
  Bytes record = {1, 0, 0, 0, uint8_t(path.size()), uint8_t(path.size() >> 8), 'U', 0, 0, 0};
  record.insert(record.end(), path.begin(), path.end());
  return record;
}

// The BIOS: a table of seven devices, two ATA channels, and every LegacyBoot call's view of the priorities.
struct FakeLegacyBios {
  uefi::LegacyBios protocol{};
  uefi::BbsTableEntry table[7] = {};
  uefi::HddInfo channels[2] = {};
  std::vector<std::vector<uint16_t>> boots;  // the priorities at each LegacyBoot
};
FakeLegacyBios* bios = nullptr;

uefi::EfiStatus EFIAPI Unused(uefi::LegacyBios*) { return uefi::ToRaw(base::kUnsupported); }
uefi::EfiStatus EFIAPI GetInfo(uefi::LegacyBios*, uint16_t* hdd_count, uefi::HddInfo** hdd, uint16_t* count,
                               uefi::BbsTableEntry** table) {
  *hdd_count = 2;
  *hdd = bios->channels;
  *count = 7;
  *table = bios->table;
  return 0;
}
uefi::EfiStatus EFIAPI Boot(uefi::LegacyBios*, uefi::BbsDevicePath*, uint32_t, void*) {
  std::vector<uint16_t> priorities;
  for (const uefi::BbsTableEntry& entry : bios->table) priorities.push_back(uint16_t{entry.BootPriority});
  bios->boots.push_back(priorities);
  return uefi::ToRaw(base::kDeviceError);
}

constexpr HookHandler kEntry[] = {InstallPostKeyQuery};
constexpr HookHandler kRetry[] = {RetryLegacyGroup};
constexpr HookGroup kGroups[] = {{Hook::kEngineEntry, kEntry}, {Hook::kLegacyBootReturned, kRetry}};
constexpr HookTable kHooks(kGroups);

constexpr uint64_t kDescription = 0x9F000;

class LegacyDevicesTest : public test::FirmwareTest {
 protected:
  void SetUp() override {
    test::SetupDataBuilder image = test::StandardBoardImage();
    image.AddVariable({u"IDESecDev", test::kSetupGuid, 2, 146})
        .AddVariable({u"BootOrder", kGlobal, 7, 0})
        .AddVariable({u"LegacyDevOrder", kLegacyDevOrderGuid, 7, 0})
        .PadVariables(15)
        .AddVariable({u"LegacyGroup", kLegacyDevOrderGuid, 2, 2})
        .PadVariables(23)
        .AddVariable({u"DriverOrder", kGlobal, 7, 0});
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, image.Build()}});
    firmware.variables().Seed(u"QelZebSetup", test::kSetupGuid, 3, Bytes(81, 0));
    firmware.variables().Seed(u"Timeout", kGlobal, 7, Words({0}));
    // The engine's own strings that name devices, at their ids.
    std::vector<std::u16string> texts(strings::kDeviceUsbIscsi);
    texts[0] = u"English";
    for (const auto& [id, text] : std::initializer_list<std::pair<uint16_t, const char16_t*>>{
             {strings::kBbsTypeHardDisk, u"HDD"},
             {strings::kBbsTypeEmbeddedNetwork, u"Embedded Network"},
             {strings::kAtaPrimarySlave, u"Primary Slave"},
             {strings::kAtaSataPort, u"SATA %d"},
             {strings::kDeviceUsbPort, u"USB %d"},
             {strings::kDeviceScsi, u"SCSI %d LUN %d"},
             {strings::kDeviceMac, u"Mac: %a"}}) {
      texts[id - 1] = text;
    }
    firmware.SetImagePackageList(fake::MakePackageList(uefi::MakeGuid("1D6E2B4A-0C39-4E85-A7F2-5B8D9C3E6F01"),
                                                       {fake::MakeStringPackage("en-US", texts)}));

    // 0: a floppy without a handle; 1-4: disks on USB port 3, with a description, ATA primary slave (SATA
    // capable), SCSI 1 LUN 2; 5, 6: network devices.
    paths_ = {Bytes(),
              DevicePath(Node(0x03, 5, {3, 0})),
              DevicePath(Node(0x03, 18, {2, 0, 0xFF, 0xFF, 0, 0})),
              DevicePath(Node(0x03, 1, {0, 1, 0, 0})),
              DevicePath(Node(0x03, 2, {1, 0, 2, 0})),
              DevicePath(Node(0x03, 11, Join({{0x52, 0x54, 0, 0x12, 0x34, 0x56}, Bytes(27, 0)}))),
              DevicePath(Node(0x03, 11, Join({{0x52, 0x54, 0, 0x12, 0x34, 0x57}, Bytes(27, 0)})))};
    const uint16_t types[7] = {1, 2, 2, 2, 2, 6, 6};
    fake_ = std::make_unique<FakeLegacyBios>();
    bios = fake_.get();
    for (size_t i = 0; i < 7; ++i) {
      uefi::BbsTableEntry& entry = fake_->table[i];
      entry.BootPriority = uefi::bbs_priority::kUnprioritized;
      entry.DeviceType = types[i];
      if (paths_[i].empty()) continue;
      uefi::Handle handle = firmware.handles().InstallOwned(nullptr, uefi::DevicePathNode::kGuid, paths_[i].data());
      const auto value = reinterpret_cast<uintptr_t>(handle);
      entry.IBV1 = static_cast<uint32_t>(value);
      entry.IBV2 = static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32);
    }
    fake_->table[0].BootPriority = uefi::bbs_priority::kIgnore;
    const char description[] = "Boot Disk";
    for (size_t i = 0; i < sizeof description; ++i) firmware.hardware().mmio[kDescription + i] = description[i];
    fake_->table[2].DescStringSegment = kDescription >> 4;
    fake_->table[2].DescStringOffset = kDescription & 0xF;
    // Index 3 is the first drive of the second channel.
    fake_->channels[1].IdentifyDrive[0][76] = 0x0006;
    fake_->channels[0].IdentifyDrive[0][76] = 0xFFFF;
    fake_->protocol = {Unused, Unused, Unused, Unused, Boot, Unused, GetInfo, Unused, Unused, Unused, Unused, Unused};
    firmware.handles().InstallOwned(nullptr, uefi::LegacyBios::kGuid, &fake_->protocol);
  }

  void TearDown() override {
    engine_.reset();
    bios = nullptr;
    test::FirmwareTest::TearDown();
  }

  // The options of the board: a hard-disk, a CD and a network option, a second hard-disk option and a UEFI one.
  void SeedOptions() {
    firmware.variables().Seed(u"Boot0001", kGlobal, 7, LegacyOption(2, u'H'));
    firmware.variables().Seed(u"Boot0002", kGlobal, 7, LegacyOption(2, u'S'));
    firmware.variables().Seed(u"Boot0003", kGlobal, 7, LegacyOption(3, u'C'));
    firmware.variables().Seed(u"Boot0004", kGlobal, 7, LegacyOption(6, u'N'));
    firmware.variables().Seed(u"Boot0005", kGlobal, 7, UefiOption());
    firmware.variables().Seed(u"BootOrder", kGlobal, 7, Words({1, 2, 3, 4, 5}));
  }

  // The boot phase's enumeration, then the current values loaded as setup loads them on entry.
  Engine& Enumerated() {
    base::Result<std::unique_ptr<Engine>> started = Engine::Start(kHooks, firmware.image());
    EXPECT_TRUE(started.ok());
    engine_ = std::move(*started);
    EXPECT_TRUE(engine_->boot().options.Enumerate(*engine_, engine_->boot().hot_keys).ok());
    EXPECT_TRUE(engine_->variables().LoadVariableCache(Defaults::kCurrent).ok());
    return *engine_;
  }

  Bytes Stored(std::u16string_view name, const uefi::Guid& guid) {
    const fake::Variables::Variable* found = firmware.variables().Find(name, guid);
    return found != nullptr ? found->data : Bytes{};
  }
  Bytes Cached(Engine& engine, uint32_t index) {
    const base::Buffer& data = (*engine.variables().current())[index].data;
    return Bytes(data.data(), data.data() + data.size());
  }
  static std::vector<std::u16string> DeviceNames(const BootOptionRecord& record) {
    std::vector<std::u16string> names;
    for (const BbsDevice& device : record.devices) names.emplace_back(device.name.c_str());
    return names;
  }

  std::unique_ptr<FakeLegacyBios> fake_;
  std::vector<Bytes> paths_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(LegacyDevicesTest, GroupsFollowTheDevicesAndBootOrder) {
  SeedOptions();
  firmware.variables().Seed(u"LegacyDevOrder", kLegacyDevOrderGuid, 7,
                            Join({Group(2, {0xFF01, 0x0002, 0xFF03, 0x0004}), Group(6, {0xFF05, 0x0006})}));
  // Devices 1, 3 and 5 stay disabled, but an embedded network device never does.
  firmware.variables().Seed(u"DisabledDevs", kDisabledDevsGuid, 3, Join({paths_[1], paths_[3], paths_[5]}));
  Engine& engine = Enumerated();

  // The second hard-disk option finds its type's group taken and the CD option has none: both leave BootOrder.
  EXPECT_EQ(Stored(u"BootOrder", kGlobal), Words({1, 4, 5}));
  EXPECT_EQ(Stored(u"LegacyDevOrder", kLegacyDevOrderGuid),
            Join({Group(2, {0x0002, 0x0004, 0xFF03, 0xFF01}), Group(6, {0x0005, 0x0006})}));
  EXPECT_EQ(Stored(u"LegacyDev", kLegacyDevOrderGuid), Words({2}));
  EXPECT_EQ(Stored(u"LegacyGroup", kLegacyDevOrderGuid), Words({0}));

  const BootOptionRecord& disks = *engine.boot().options.FindBootOption(1);
  EXPECT_EQ(disks.group_offset, 0u);
  EXPECT_EQ(DeviceNames(disks),
            (std::vector<std::u16string>{u"Boot Disk", u"SCSI 1 LUN 2 HDD", u"SATA 1 HDD", u"USB 3 HDD"}));
  const BootOptionRecord& network = *engine.boot().options.FindBootOption(4);
  EXPECT_EQ(network.group_offset, 14u);
  EXPECT_EQ(DeviceNames(network), (std::vector<std::u16string>{u"Mac: 525400123456 Embedded Network",
                                                               u"Mac: 525400123457 Embedded Network"}));

  // A legacy option is one boot-menu entry per device; the cache shows the disabled ones as the placeholder.
  EXPECT_EQ(CountBootEntries(engine.boot().options), 7u);
  EXPECT_EQ(Stored(u"BootNowCount", kBootNowCountGuid), Words({7}));
  EXPECT_EQ(std::u16string(GetBootEntryName(engine, 1, false)), u"SCSI 1 LUN 2 HDD");
  EXPECT_EQ(std::u16string(GetBootEntryName(engine, 4, false)), u"Mac: 525400123456 Embedded Network");
  EXPECT_EQ(Cached(engine, var_index::kLegacyDevOrder),
            Join({Group(2, {0x0002, 0x0004, 0xFFFF, 0xFFFF}), Group(6, {0x0005, 0x0006})}));
  EXPECT_FALSE(IsBootEntryDisabled(engine, 1, false, false));
  EXPECT_TRUE(IsBootEntryDisabled(engine, 2, false, false));
  EXPECT_EQ(std::u16string(GetBbsGroupName(engine, disks)), u"Boot Disk");

  // The neighbours of a priority question's position: a disabled position and the end of the enabled run have none.
  SelectBbsGroup(engine, 0);
  const struct {
    uint32_t offset;
    bool previous;
    uint16_t expected;
  } neighbours[] = {{6, true, 2}, {6, false, 4}, {8, true, 2}, {8, false, 4}, {10, false, 0xFFFF}};
  for (const auto& n : neighbours) {
    EXPECT_EQ(*GetAdjacentBbsChoice(engine, n.offset, n.previous), n.expected) << n.offset << " " << n.previous;
  }
  EXPECT_FALSE(GetAdjacentBbsChoice(engine, 14, false).ok()) << "past the group's words";
}

TEST_F(LegacyDevicesTest, AMalformedOrderOrAMissingOneChangesNoOrder) {
  SeedOptions();
  const Bytes malformed = Join({Group(2, {1, 2}), Bytes{6, 0, 0, 0, 0, 0}, Words({5})});
  firmware.variables().Seed(u"LegacyDevOrder", kLegacyDevOrderGuid, 7, malformed);
  Enumerated();
  EXPECT_EQ(Stored(u"LegacyDevOrder", kLegacyDevOrderGuid), malformed);
  EXPECT_EQ(Stored(u"BootOrder", kGlobal), Words({1, 2, 3, 4, 5}));
  EXPECT_TRUE(Stored(u"LegacyDev", kLegacyDevOrderGuid).empty());

  engine_.reset();
  uefi::Runtime().SetVariable(u"LegacyDevOrder", &kLegacyDevOrderGuid, 0, 0, nullptr);
  Enumerated();
  EXPECT_EQ(Stored(u"LegacyDev", kLegacyDevOrderGuid), Words({0}));
}

TEST(BbsPriorities, GroupsTakeThePrioritiesInOrder) {
  namespace priority = uefi::bbs_priority;
  const struct {
    const char* what;
    Bytes group;
    std::vector<uint16_t> devices;
    PriorityClaim claim;
    uint16_t first;
    std::vector<uint16_t> before, after;
  } cases[] = {
      // The second device (index 5) boots first; 3 follows and 7, disabled in the group, may not boot.
      {"one device of a group",
       Group(2, {3, 5, 0xFF07}),
       {3, 5, 7},
       PriorityClaim::kOnlyUnprioritized,
       1,
       {0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0, 0xFFFE, 0xFFFE},
       {0xFFFE, 0xFFFE, 0xFFFE, 1, 0xFFFE, 0, 0xFFFE, priority::kDoNotBoot}},
      {"a group in a boot by number",
       Group(2, {2, 1, 0xFF03}),
       {2, 1, 3},
       PriorityClaim::kUnlessFirstOrBarred,
       0,
       {0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE},
       {0xFFFE, 1, 0, priority::kDoNotBoot}},
      {"indexes past the table",
       Group(2, {9, 1}),
       {9, 1},
       PriorityClaim::kUnlessFirstOrBarred,
       4,
       {0xFFFE, 0xFFFE},
       {0xFFFE, 4}},
  };
  for (const auto& c : cases) {
    std::vector<uefi::BbsTableEntry> table(c.before.size());
    for (size_t i = 0; i < table.size(); ++i) table[i].BootPriority = c.before[i];
    std::vector<BbsDevice> devices;
    for (uint16_t index : c.devices) devices.push_back({index, {}});
    const LegacyGroup group = *ReadLegacyGroup(base::Bytes(c.group.data(), c.group.size()), 0);
    uint16_t next = c.first;
    PrioritizeBbsGroup(table, group, devices, c.claim, next);
    std::vector<uint16_t> after;
    for (const uefi::BbsTableEntry& entry : table) after.push_back(uint16_t{entry.BootPriority});
    EXPECT_EQ(after, c.after) << c.what;
  }
  std::vector<uefi::BbsTableEntry> table(5);
  const uint16_t before[] = {0, 7, priority::kDoNotBoot, priority::kLowest, priority::kIgnore};
  for (size_t i = 0; i < 5; ++i) table[i].BootPriority = before[i];
  ResetBbsPriorities(table);
  EXPECT_EQ(uint16_t{table[0].BootPriority}, priority::kUnprioritized);
  EXPECT_EQ(uint16_t{table[1].BootPriority}, priority::kUnprioritized);
  EXPECT_EQ(uint16_t{table[2].BootPriority}, priority::kDoNotBoot);
  EXPECT_EQ(uint16_t{table[3].BootPriority}, priority::kLowest);
  EXPECT_EQ(uint16_t{table[4].BootPriority}, priority::kIgnore);
}

TEST_F(LegacyDevicesTest, ALegacyBootSetsThePrioritiesOfTheOrderGivenAndRetriesTheGroup) {
  SeedOptions();
  firmware.variables().Seed(u"LegacyDevOrder", kLegacyDevOrderGuid, 7,
                            Join({Group(2, {2, 4, 3, 1}), Group(6, {6, 5})}));
  Engine& engine = Enumerated();
  const uint16_t order[] = {1, 4, 5};

  // Only the count given is walked: the network group after it keeps no priority.
  EXPECT_EQ(BootOptionByNumber(engine, 1, std::span<const uint16_t>(order, 1)), base::kDeviceError);
  // The first attempt, then one more for each further device of the group.
  ASSERT_EQ(fake_->boots.size(), 4u);
  EXPECT_EQ(fake_->boots[0], (std::vector<uint16_t>{0xFFFF, 3, 0, 2, 1, 0xFFFE, 0xFFFE}));

  fake_->boots.clear();
  EXPECT_EQ(BootOptionByNumber(engine, 4, order), base::kDeviceError);
  ASSERT_EQ(fake_->boots.size(), 2u);
  EXPECT_EQ(fake_->boots[0], (std::vector<uint16_t>{0xFFFF, 3, 0, 2, 1, 5, 4}));

  // A boot-menu entry: that device first, then the groups in BootOrder order.
  fake_->boots.clear();
  EXPECT_EQ(BootEntryByIndex(engine, 5), base::kDeviceError);
  ASSERT_FALSE(fake_->boots.empty());
  EXPECT_EQ(fake_->boots[0], (std::vector<uint16_t>{0xFFFF, 4, 1, 3, 2, 0, 5}));
}

TEST_F(LegacyDevicesTest, APriorityChangedAndSavedReachesTheBiosAtTheNextBoot) {
  SeedOptions();
  firmware.variables().Seed(u"LegacyDevOrder", kLegacyDevOrderGuid, 7,
                            Join({Group(2, {2, 4, 0xFF03, 0xFF01}), Group(6, {5, 6})}));
  firmware.variables().Seed(u"DisabledDevs", kDisabledDevsGuid, 3, Join({paths_[1], paths_[3]}));
  Engine& engine = Enumerated();
  SelectBbsGroup(engine, 0);
  ASSERT_EQ(SelectedBbsGroup(engine), engine.boot().options.FindBootOption(1));

  // Device 3 chosen at the second position takes the place of 4; "Disabled" at the first moves the rest forward.
  const uint16_t three = 3;
  ASSERT_TRUE(engine.variables()
                  .SetCachedValue(var_index::kLegacyDevOrder, 8, 2, reinterpret_cast<const uint8_t*>(&three))
                  .ok());
  EXPECT_EQ(Cached(engine, var_index::kLegacyDevOrder), Join({Group(2, {2, 3, 0xFFFF, 0xFFFF}), Group(6, {5, 6})}));
  const uint16_t disabled = 0xFFFF;
  ASSERT_TRUE(engine.variables()
                  .SetCachedValue(var_index::kLegacyDevOrder, 6, 2, reinterpret_cast<const uint8_t*>(&disabled))
                  .ok());
  EXPECT_EQ(Cached(engine, var_index::kLegacyDevOrder),
            Join({Group(2, {3, 0xFFFF, 0xFFFF, 0xFFFF}), Group(6, {5, 6})}));

  // Saving marks the devices the cache shows disabled and lists their paths; the cache keeps what it shows.
  ASSERT_TRUE(engine.saves().SaveChanges().ok());
  EXPECT_EQ(Stored(u"LegacyDevOrder", kLegacyDevOrderGuid),
            Join({Group(2, {3, 0xFF02, 0xFF04, 0xFF01}), Group(6, {5, 6})}));
  EXPECT_EQ(Stored(u"DisabledDevs", kDisabledDevsGuid), Join({paths_[2], paths_[4], paths_[1]}));
  EXPECT_EQ(Cached(engine, var_index::kLegacyDevOrder),
            Join({Group(2, {3, 0xFFFF, 0xFFFF, 0xFFFF}), Group(6, {5, 6})}));

  // The next boot: the saved order reaches the BIOS, the disabled devices barred.
  engine_.reset();
  Engine& next = Enumerated();
  EXPECT_EQ(BootOptionByNumber(next, 1), base::kDeviceError);
  ASSERT_FALSE(fake_->boots.empty());
  EXPECT_EQ(fake_->boots[0], (std::vector<uint16_t>{0xFFFF, 0xFFFC, 0xFFFC, 0, 0xFFFC, 0xFFFE, 0xFFFE}));
}

TEST_F(LegacyDevicesTest, DefaultsFitThePresentGroups) {
  SeedOptions();
  firmware.variables().Seed(u"LegacyDevOrder", kLegacyDevOrderGuid, 7,
                            Join({Group(2, {2, 4, 3, 1}), Group(6, {5, 6})}));
  Engine& engine = Enumerated();
  // The hard-disk groups match only when both start with a USB disk or neither does.
  const Bytes defaults = Join({Group(6, {6, 5}), Group(2, {2, 1, 3, 4})});
  base::Result<base::Buffer> fitted = RebuildLegacyDevOrder(engine, base::Bytes(defaults.data(), defaults.size()));
  ASSERT_TRUE(fitted.ok());
  EXPECT_EQ(Bytes(fitted->data(), fitted->data() + fitted->size()), Join({Group(2, {2, 1, 3, 4}), Group(6, {6, 5})}));
  const Bytes shorter = Group(2, {2, 1, 3, 4});
  EXPECT_FALSE(RebuildLegacyDevOrder(engine, base::Bytes(shorter.data(), shorter.size())).ok());

  // Loading defaults takes the default groups in BootOrder order, and the options follow them.
  CacheEntry standard;
  standard.data = *base::Buffer::CopyOf(base::Bytes(defaults.data(), defaults.size()));
  CacheEntry current;
  ASSERT_TRUE(ApplyDefaultLegacyDevOrder(engine, standard, current).ok());
  EXPECT_EQ(Bytes(current.data.data(), current.data.data() + current.data.size()),
            Join({Group(2, {2, 1, 3, 4}), Group(6, {6, 5})}));
  EXPECT_EQ(engine.boot().options.FindBootOption(4)->group_offset, 14u);
}

TEST_F(LegacyDevicesTest, TheBootPopUpBootsTheChoiceThenTheOtherEnabledEntries) {
  SeedOptions();
  firmware.variables().Seed(u"LegacyDevOrder", kLegacyDevOrderGuid, 7,
                            Join({Group(2, {2, 4, 0xFF03, 0xFF01}), Group(6, {5, 6})}));
  firmware.variables().Seed(u"DisabledDevs", kDisabledDevsGuid, 3, Join({paths_[1], paths_[3]}));
  Engine& engine = Enumerated();
  engine.boot().boot_menu_choice = 1;
  BbsPopupHook(engine, 0, 0);
  EXPECT_EQ(Stored(u"BbsPopupCalled", kBbsPopupCalledGuid), (Bytes{0xAA, 0x55, 0xAA, 0x55}));
  // Each legacy entry asks the BIOS once and again for each further device of its group; the device that starts
  // first is the entry's own. The disabled devices (entries 2 and 3) are passed over.
  std::vector<size_t> first;
  for (size_t i = 0; i < fake_->boots.size(); ++i) {
    for (size_t device = 0; device < 7; ++device) {
      if (fake_->boots[i][device] == 0 && (i == 0 || fake_->boots[i] != fake_->boots[i - 1])) first.push_back(device);
    }
  }
  EXPECT_EQ(first, (std::vector<size_t>{4, 2, 5, 6}));
  EXPECT_EQ(fake_->boots.size(), 4u + 4u + 2u + 2u);

  // With setup requested nothing boots.
  fake_->boots.clear();
  engine.post().setup_requested = 1;
  BbsPopupHook(engine, 0, 0);
  EXPECT_TRUE(fake_->boots.empty());
}

}  // namespace
}  // namespace engine
