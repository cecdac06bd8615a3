// The board information providers, fan tables, fan register programming, storage list and memory timing items on
// the reference board's simulated machine, with the setup interface's variable buffers played by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boards/qemu/board_machine.h"
#include "form_ids.h"
#include "protocols/board_hardware.h"
#include "protocols/board_info.h"
#include "protocols/dimm_info.h"
#include "protocols/hw_monitor.h"
#include "protocols/storage_platform.h"
#include "setup/frontend/board_info.h"
#include "setup/frontend/fan_registers.h"
#include "setup/frontend/fan_tables.h"
#include "setup/frontend/memory_timing.h"
#include "setup/frontend/storage_list.h"
#include "tests/support/firmware_test.h"
#include "uefi/disk_info.h"
#include "uefi/firmware.h"
#include "uefi/hob.h"
#include "uefi/pci_root_bridge_io.h"

namespace setup {
namespace {

using protocols::FanControlTable;
using protocols::FanCurve;
namespace sensor = protocols::hw_sensor;

// Both sizes must stay above the highest byte the tests index. For the OC buffer that is byte 13,
// read by the tuning profile test.
constexpr size_t kSetupSize = 512;
constexpr size_t kOcSize = 32;

// The engine's variable buffers as GetVariableBuffer hands them out.
std::map<std::u16string, std::vector<uint8_t>>* variable_buffers = nullptr;

// Hands out a pointer into the map's own vector, not a copy, so what the code under test writes
// shows up in the fixture's buffers at once. It goes through the namespace-level pointer because a
// plain EFIAPI function cannot capture the fixture. SetUp must therefore set that pointer before
// the first call. The GUID is ignored.
uefi::EfiStatus EFIAPI GetVariableBuffer(const char16_t* name, const uefi::Guid*, void** buffer, uint64_t* size) {
  auto found = variable_buffers->find(name);
  // An unknown name leaves both outputs as the caller had them; erasing a buffer is how a test
  // plays a missing variable.
  if (found == variable_buffers->end()) return base::kNotFound.raw();
  *buffer = found->second.data();
  *size = found->second.size();
  return 0;
}

// A null pointer becomes the visible word "(null)", so a table can tell "no text was made" from an
// empty text, and a failed comparison prints instead of crashing.
std::u16string TextOf(const char16_t* text) { return text == nullptr ? u"(null)" : std::u16string(text); }

// Makes screen text comparable with plain literals: the escape character 0x1B becomes '^' and any
// character from 0x80 up becomes '?'. The degree character in a temperature therefore appears as
// "85?C", and a colour sequence as "^[;42;m".
std::string Ascii(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c == 0x1B ? '^' : c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Each test gets the reference board on the simulated firmware, plus zero-filled variable buffers
// that the code under test reads and writes directly. A test sets inputs through machine() and the
// buffer accessors, calls a provider, and then checks the text, the buffers or the register log.
class BoardProvidersTest : public test::FirmwareTest {
 protected:
  // The buffers and their getter are in place before the board is installed. They start
  // zero-filled, so a test that sets nothing sees every variable as zeros.
  void SetUp() override {
    variable_buffers = &buffers;
    buffers[kSetupVariableName] = std::vector<uint8_t>(kSetupSize);
    buffers[kVentrikName] = std::vector<uint8_t>(ventrik::kSize);
    buffers[kVentrikConfigName] = std::vector<uint8_t>(ventrik_config::kSize);
    buffers[kOcSettingsName] = std::vector<uint8_t>(kOcSize);
    setup_interface.GetVariableBuffer = GetVariableBuffer;
    firmware.handles().InstallOwned(nullptr, protocols::SetupInterfaceProtocol::kGuid, &setup_interface);
    InstallBoard();
  }
  // The providers, fan tables and fan register protocol keep state outside the fixture, so they
  // are reset here. Otherwise the next test would start with pointers into a board and buffers
  // that are gone.
  void TearDown() override {
    ResetBoardInfoProviders();
    ResetFanTables();
    ResetFanRegisterProtocol();
    RemoveBoard();
    variable_buffers = nullptr;
    FirmwareTest::TearDown();
  }

  // Routes hardware access through a forwarder built from the board's hardware protocol and the
  // firmware's own hardware. A failed ASSERT here returns from this helper alone, not from the
  // calling test, so the test goes on with board possibly still null.
  void InstallBoard() {
    auto installed = board::BoardMachine::Install();
    ASSERT_TRUE(installed.ok());
    board = *installed;
    auto hardware = uefi::LocateProtocol<protocols::BoardHardwareProtocol>();
    ASSERT_TRUE(hardware.ok());
    forwarder = std::make_unique<protocols::BoardHardwareForwarder>(**hardware, firmware.hardware());
    uefi::SetHardware(forwarder.get());
  }
  void RemoveBoard() {
    // The firmware's hardware is put back before the forwarder is destroyed; in the other order
    // the global hardware pointer would dangle for a moment.
    uefi::SetHardware(&firmware.hardware());
    forwarder.reset();
    board::BoardMachine::Remove();
    // From here until the next InstallBoard, machine() would dereference null.
    board = nullptr;
  }

  // Needs an installed board. The reference belongs to that board, so take it again after
  // RemoveBoard and InstallBoard.
  board::SimulatedMachine& machine() { return board->machine(); }
  // The accessors use the map's operator[], so calling one after its buffer was erased quietly
  // creates an empty vector under that name. The variable then counts as present, with size 0.
  std::vector<uint8_t>& setup() { return buffers[kSetupVariableName]; }
  std::vector<uint8_t>& ventrik_bytes() { return buffers[kVentrikName]; }
  std::vector<uint8_t>& config() { return buffers[kVentrikConfigName]; }
  std::vector<uint8_t>& oc() { return buffers[kOcSettingsName]; }

  // The provider allocates the text from the pool and the caller owns it, so it is copied before
  // it is freed. Starting from null means a provider that makes no text yields "(null)".
  std::string QvText(uint32_t item, uint64_t* value = nullptr) {
    char16_t* text = nullptr;
    GetQvInfoText(item, &text, value);
    const std::u16string copy = TextOf(text);
    if (text != nullptr) uefi::PoolFree(text);
    return Ascii(copy);
  }
  std::string DramText(uint16_t key, uint8_t column) {
    char16_t* text = nullptr;
    GetDramInfoItemText(key, column, &text);
    const std::u16string copy = TextOf(text);
    if (text != nullptr) uefi::PoolFree(text);
    return Ascii(copy);
  }
  // Returns the installed protocol itself, so a test can change a field in place and the providers
  // read the new value.
  protocols::BoardInfoProtocol& info() { return **uefi::LocateProtocol<protocols::BoardInfoProtocol>(); }

  std::map<std::u16string, std::vector<uint8_t>> buffers;
  protocols::SetupInterfaceProtocol setup_interface = {};
  board::BoardMachine* board = nullptr;
  std::unique_ptr<protocols::BoardHardwareForwarder> forwarder;
};

// Temperatures are fixed in tenths of a degree and voltages in millivolts, so 850 shows as 85 and
// 5040 as 5.040 V. The prefix "^[;42;m" marks a reading outside its limits. The 3.3 V and 12 V
// rails are set 1 mV beyond ten percent: 2969 against 2970, and 13201 against 13200.
TEST_F(BoardProvidersTest, QvTextsShowTheBoardsReadingsWithTheirWarnings) {
  machine().FixSensor(sensor::kCpuTemperature, 850);
  machine().FixSensor(sensor::kBoardTemperature, 590);
  machine().FixSensor(sensor::kCpuCoreVoltage, 1631);
  machine().FixSensor(sensor::kRail3v3, 2969);
  machine().FixSensor(sensor::kRail5v, 5040);
  machine().FixSensor(sensor::kRail12v, 13201);
  const struct {
    uint32_t item;
    const char* text;
  } cases[] = {
      {0, "Quor QB-570 Reference    BIOS Ver. 1204"},
      {1, "Quor Reference 8-Core Processor with\nIntegrated Graphics"},
      {2, "3600 MHz"},
      {3, "100.0 MHz"},
      {4, "36x"},
      {5, "^[;42;m1.631 V"},
      {6, "^[;42;m85?C"},
      {7, "59?C"},
      {8, "16384 MB (DDR4 2133MHz)"},
      {9, "2133 MHz"},
      {10, "1.200 V"},
      {11, "0.000 V"},
      {12, "16384 MB"},
      {13, "^[;42;m2.969 V"},
      {14, "5.040 V"},
      {15, "^[;42;m13.201 V"},
      {19, "(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(QvText(c.item), c.text) << c.item;
  // One tenth below the limit the warning prefix disappears, and 84.9 shows as 84: the fraction is
  // dropped, not rounded.
  machine().FixSensor(sensor::kCpuTemperature, 849);
  EXPECT_EQ(QvText(6), "84?C");
}

// The ratio is held in thousandths. Trailing zeros of the fraction go, but leading ones must stay:
// 36050 is 36 and 050, shown as "36.05x", while dropping the inner zero would give 36.5. A zero
// fraction loses its point as well.
TEST_F(BoardProvidersTest, RatiosKeepEveryDigitOfTheirFraction) {
  const struct {
    uint32_t milli;
    const char* text;
  } cases[] = {{36250, "36.25x"},  {36500, "36.5x"},  {36000, "36x"},
               {36125, "36.125x"}, {36050, "36.05x"}, {36005, "36.005x"}};
  for (const auto& c : cases) {
    info().cpu_ratio_milli = c.milli;
    EXPECT_EQ(QvText(4), c.text) << c.milli;
  }
}

// The limit itself already warns: with limit byte 2, 300 RPM is marked and 301 is not. With limit
// byte 0, even 50 RPM carries no mark. A speed of 0 is shown as grey N/A and not as a warning,
// although it is below the limit.
TEST_F(BoardProvidersTest, FanSpeedsWarnAtTheirLowerLimitAndAStoppedFanIsGreyNA) {
  const struct {
    uint64_t rpm;
    uint8_t limit_byte;
    const char* text;
  } cases[] = {
      {300, 2, "^[;42;m300 RPM"},
      {301, 2, "301 RPM"},
      {50, 0, "50 RPM"},
      {0, 2, "^[;37;mN/A"},
  };
  for (const auto& c : cases) {
    machine().FixSensor(sensor::kChassisFan1Speed, c.rpm);
    ventrik_bytes()[22] = c.limit_byte;
    // Starts at a number that is in none of the cases, so a provider that leaves the value
    // unwritten is caught even when the expected speed is 0.
    uint64_t value = 99;
    EXPECT_EQ(QvText(17, &value), c.text) << c.rpm;
    EXPECT_EQ(value, c.rpm);
  }
}

// Two different failures are told apart here. With a variable missing no text is made at all,
// while with the board missing a text is still made from zero or blank readings.
TEST_F(BoardProvidersTest, WithoutTheVariablesOrTheBoardThereIsNoTextOrAZero) {
  // Item 2 is the processor's frequency, yet its text is withheld too once this buffer is gone.
  buffers.erase(kVentrikName);
  EXPECT_EQ(QvText(2), "(null)");
  buffers[kVentrikName] = std::vector<uint8_t>(ventrik::kSize);
  RemoveBoard();
  EXPECT_EQ(QvText(2), "0 MHz");
  EXPECT_EQ(QvText(1), " ");
  uint64_t value = 7;
  // The read reports success and overwrites the 7 with 0, so a caller cannot recognise a missing
  // board by the status.
  EXPECT_EQ(ReadBoardHwValue(hw_item::kCpuTemperature, &value), 0u);
  EXPECT_EQ(value, 0u);
  char16_t* text = nullptr;
  GetDimmSlotText(1, &text);
  // With no board to ask, the slot's label stands alone. An empty slot on a present board reads
  // "N/A" instead.
  EXPECT_EQ(Ascii(TextOf(text)), "^[;37;mDIMM_A2: ^[;45;m");
  uefi::PoolFree(text);
  // TearDown calls RemoveBoard, so a test that took the board away puts one back first.
  InstallBoard();
}

TEST_F(BoardProvidersTest, DimmSlotsShowTheirModuleOrNA) {
  // The pointers must start null, because GetDimmSlotText does not replace a text that is already
  // there.
  char16_t* texts[4] = {};
  for (uint32_t slot = 0; slot < 4; ++slot) GetDimmSlotText(slot, &texts[slot]);
  EXPECT_EQ(Ascii(TextOf(texts[0])), "^[;37;mDIMM_A1: ^[;45;mN/A");
  EXPECT_EQ(Ascii(TextOf(texts[1])), "^[;37;mDIMM_A2: ^[;45;mQuor Memory QM4U8G 8GB DDR4 8192MB 2133MHz");
  // A text the page still holds is left alone.
  char16_t* kept = texts[1];
  GetDimmSlotText(1, &texts[1]);
  EXPECT_EQ(texts[1], kept);
  char16_t* none = nullptr;
  // There are four slots, 0 to 3; an index past them leaves the pointer null.
  GetDimmSlotText(4, &none);
  EXPECT_EQ(none, nullptr);
  for (char16_t* text : texts) uefi::PoolFree(text);
}

// Kept at namespace scope because LongModule is a plain callback without a context pointer. It
// ignores the slot number and reports this same module for every slot.
protocols::DimmModuleRecord long_module;
uefi::EfiStatus EFIAPI LongModule(uint64_t, protocols::DimmModuleRecord* record) {
  *record = long_module;
  return 0;
}

// A name that uses its whole field has no terminator, so the formatter must stop at the field's
// length instead of searching for a zero. The board is removed first so that the test's own DIMM
// protocol is the one that answers.
TEST_F(BoardProvidersTest, AModuleNameThatFillsItsFieldStaysInsideTheText) {
  RemoveBoard();
  for (char16_t& c : long_module.name) c = u'M';  // no terminator
  long_module.size_mb = 8192;
  long_module.speed_mhz = 3200;
  protocols::DimmInfoProtocol dimm = {LongModule};
  firmware.handles().InstallOwned(nullptr, protocols::DimmInfoProtocol::kGuid, &dimm);
  char16_t* text = nullptr;
  GetDimmSlotText(0, &text);
  ASSERT_NE(text, nullptr);
  const std::u16string shown = TextOf(text);
  // The text ends where its block does: slot, the whole name, and as much of the size as fits.
  EXPECT_EQ(Ascii(shown), "^[;37;mDIMM_A1: ^[;45;m" + std::string(52, 'M') + " 8192");
  // The slot label with its two colour sequences takes 23 characters, the name 52 and " 8192" 5,
  // which makes 80. With the terminator that fills the block exactly, so "MB" and the speed are
  // cut off.
  EXPECT_EQ(shown.size(), kBoardTextChars - 1);
  uefi::PoolFree(text);
  InstallBoard();
}

// The profile byte in Setup and bytes 8 and 13 of the OC buffer must agree. Choosing a profile
// writes those bytes, and the sync compares them with a remembered state, to notice when something
// else has changed them.
TEST_F(BoardProvidersTest, TheTuningProfileFollowsAndDrivesTheOcSettings) {
  setup()[setup_byte::kTuningProfile] = 1;
  uint8_t index = 0, count = 0;
  ASSERT_EQ(GetTuningProfileIndex(&index, &count), 0u);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(count, 4);

  // Choosing the profile that is already set counts as no change, so nothing becomes pending. The
  // next call, with another index, does set the flag.
  SetTuningProfileIndex(1);
  EXPECT_FALSE(BoardChangePending());
  SetTuningProfileIndex(0);
  EXPECT_TRUE(BoardChangePending());
  // Profile 0 sets byte 13 and clears byte 8; profile 2 does the reverse. Checking both directions
  // shows that the byte of the profile left behind is cleared too.
  EXPECT_EQ(setup()[setup_byte::kTuningProfile], 0);
  EXPECT_EQ(oc()[13], 1);
  EXPECT_EQ(oc()[8], 0);
  SetTuningProfileIndex(2);
  EXPECT_EQ(oc()[13], 0);
  EXPECT_EQ(oc()[8], 1);

  // Another page changes byte 8: at the next entry the profile is Customized.
  SyncTuningProfileWithOcSettings();
  EXPECT_EQ(setup()[setup_byte::kTuningProfile], 2);
  // The sync before this line found the bytes as the profile had left them and kept 2. Changing
  // one of them makes the next sync turn the profile to Customized.
  oc()[8] = 0;
  SyncTuningProfileWithOcSettings();
  EXPECT_EQ(setup()[setup_byte::kTuningProfile], kTuningCustomized);
  // Defaults loaded: the bytes as they are now count as unchanged.
  setup()[setup_byte::kTuningProfile] = 1;
  // Takes the current OC bytes as the new reference. Without this call the following sync could
  // still see the earlier change and overwrite the profile 1 just set.
  CacheOcSettingsState();
  SyncTuningProfileWithOcSettings();
  EXPECT_EQ(setup()[setup_byte::kTuningProfile], 1);

  buffers.erase(kSetupVariableName);
  EXPECT_NE(GetTuningProfileIndex(&index, &count), 0u);
}

TEST_F(BoardProvidersTest, BoardServices) {
  uint8_t type = 0, flag = 0;
  ASSERT_TRUE(ReadPlatformTypeNibble(&type, &flag));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_FALSE(IsCpuFamily17Model08());
  EXPECT_TRUE(IsFormAnimationEnabled());
  // The byte works in reverse: 0 means the animation runs and 1 turns it off, so zero-filled
  // variables leave it on.
  setup()[setup_byte::kFormAnimation] = 1;
  EXPECT_FALSE(IsFormAnimationEnabled());
  // Starting from all ones shows that bit 1 alone is cleared: 0xFF becomes 0xFD and its neighbours
  // survive.
  firmware.hardware().cmos[0x84] = 0xFF;
  ClearCmosBit();
  EXPECT_EQ(firmware.hardware().cmos[0x84], 0xFD);
}

// A HOB list with one capsule HOB pointing at `capsule`.
struct CapsuleHobs {
  // Holds a 32-byte capsule HOB and an 8-byte end HOB. In the first, the header takes bytes 0 to
  // 7, the base address 8 to 15, the length 16 to 23, and the rest stays zero. A walker adds the
  // header's length, 32, to reach the end marker.
  uint8_t list[40] = {};
  // The list stores the capsule's raw address, so the vector passed in must outlive this object
  // and must not be resized.
  explicit CapsuleHobs(const std::vector<uint8_t>& capsule) {
    const uefi::HobHeader capsule_hob = {uefi::hob_type::kUefiCapsule, 32, 0};
    std::memcpy(list, &capsule_hob, sizeof(capsule_hob));
    const uint64_t base = reinterpret_cast<uint64_t>(capsule.data());
    const uint64_t length = capsule.size();
    std::memcpy(list + 8, &base, 8);
    std::memcpy(list + 16, &length, 8);
    const uefi::HobHeader end = {uefi::hob_type::kEndOfList, 8, 0};
    std::memcpy(list + 32, &end, sizeof(end));
  }
};

// Writes a capsule header with the GUID at 0, the header size at 16 and the image size at 24; the
// flags at 20 stay zero. The total is a separate argument, so a test can build a header that
// disagrees with its buffer. It must be at least 28, or the copies run past the vector.
std::vector<uint8_t> Capsule(const uefi::Guid& guid, uint32_t header_size, uint32_t image_size, size_t total) {
  std::vector<uint8_t> capsule(total);
  std::memcpy(capsule.data(), &guid, sizeof(guid));
  std::memcpy(capsule.data() + 16, &header_size, 4);
  std::memcpy(capsule.data() + 24, &image_size, 4);
  return capsule;
}

TEST_F(BoardProvidersTest, TheFlashCapsuleIsFoundInsideItsWrapperAndAnOversizedHeaderIsRefused) {
  constexpr uefi::Guid kHobList = uefi::MakeGuid("7739F24C-93D7-11D4-9A3A-0090273FC14D");
  constexpr uefi::Guid kOuter = uefi::MakeGuid("A691221B-760A-534C-BC26-9FEC7D54B16E");
  constexpr uefi::Guid kFlash = uefi::MakeGuid("4A3CA68B-7723-48FB-803D-578CC1FEC44D");
  // The wrapper is 164 bytes with a 64-byte header, so the inner capsule begins at byte 64.
  std::vector<uint8_t> wrapped = Capsule(kOuter, 64, 0, 64 + 100);
  const std::vector<uint8_t> inner = Capsule(kFlash, 28, 90, 100);
  std::memcpy(wrapped.data() + 64, inner.data(), inner.size());
  CapsuleHobs hobs(wrapped);
  ASSERT_EQ(uefi::Boot().InstallConfigurationTable(&kHobList, hobs.list), 0u);
  uint64_t address = 0, length = 0;
  ASSERT_TRUE(FindFlashCapsuleHob(&address, &length));
  EXPECT_EQ(address, reinterpret_cast<uint64_t>(wrapped.data() + 64));
  // The length equals the wrapper's 164 bytes less its 64-byte header. It is not the inner
  // header's image size, which is set to 90 so that the two cannot be confused.
  EXPECT_EQ(length, 100u);

  // A header size of 0x10000 in a 64-byte capsule would place the inner capsule far outside the
  // buffer, so the search has to compare it with the HOB's length before following it.
  const std::vector<uint8_t> lying = Capsule(kOuter, 0x10000, 0, 64);
  CapsuleHobs lying_hobs(lying);
  ASSERT_EQ(uefi::Boot().InstallConfigurationTable(&kHobList, lying_hobs.list), 0u);
  EXPECT_FALSE(FindFlashCapsuleHob(&address, &length));
  // Installing null removes the table. The list lives on this test's stack, so an entry left
  // behind would point at dead memory.
  uefi::Boot().InstallConfigurationTable(&kHobList, nullptr);
}

// Fan tables -------------------------------------------------------------------------------------------------------

uint8_t& FanByte(std::vector<uint8_t>& ventrik, uint32_t k, size_t n) { return ventrik[k * ventrik::kFanStride + n]; }

// With every byte zero the tables still have to be usable: mode 4, a minimum duty of 51 (20
// percent of 255) and a last point at full duty. The manual curve's inner points are spread 5
// degrees apart, which gives 0, 0, 5, 10 and 75.
TEST_F(BoardProvidersTest, ZeroVariablesGiveDcFullSpeedTablesWithANormalisedManualCurve) {
  LocateBoardSetupInterface();
  firmware.variables().Seed(kSetupHwmFeaturesName, kSetupVariableGuid, 7, std::vector<uint8_t>(7));
  ASSERT_EQ(BuildFanControlTables(), 0u);
  EXPECT_EQ(BoardProviders().fan_count, 3u);
  for (uint32_t k = 0; k < kFanCount; ++k) {
    const FanControlTable& live = LiveFanTables()[k];
    EXPECT_EQ(live.fan_id, kFanIds[k]);
    EXPECT_EQ(live.mode, 4u);
    EXPECT_EQ(live.minimum_duty, 51u);
    EXPECT_EQ(live.drive, k == 0 ? protocols::fan_drive::kCpuUnchosen : protocols::fan_drive::kDc);
    const FanCurve& standard = live.curves[protocols::fan_curve::kStandard];
    EXPECT_EQ(standard.temperature[4], 0u);
    EXPECT_EQ(standard.duty[3], 0u);
    EXPECT_EQ(standard.duty[4], 255u);
    const FanCurve& manual = live.curves[protocols::fan_curve::kManual];
    const uint32_t expected[5] = {0, 0, 5, 10, 75};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(manual.temperature[i], expected[i]) << k << " point " << i;
    EXPECT_EQ(manual.duty[0], 51u);
    EXPECT_EQ(manual.duty[4], 255u);
  }
  // Other drivers find the live tables, and each rebuild publishes them on a further handle.
  const size_t before = firmware.handles().WithProtocol(protocols::FanTableProtocol::kGuid).size();
  // A rebuild does not reuse the earlier handle, so the count grows by one. FanTableHandle must
  // then name a handle whose interface is the live array itself, not a copy.
  ASSERT_EQ(BuildFanControlTables(), 0u);
  EXPECT_EQ(firmware.handles().WithProtocol(protocols::FanTableProtocol::kGuid).size(), before + 1);
  EXPECT_EQ(firmware.handles().Find(FanTableHandle(), protocols::FanTableProtocol::kGuid), LiveFanTables().data());
}

// Each fan takes a different route: fan 14 runs on DC with a base curve and offsets, fan 15 on PWM
// with a manual curve and fan stop, and fan 16 on automatic control, which ends up as PWM.
TEST_F(BoardProvidersTest, TablesFollowDriveCalibrationOffsetsAndManualBytes) {
  LocateBoardSetupInterface();
  std::vector<uint8_t>& v = ventrik_bytes();
  FanByte(v, 0, ventrik::kControlType) = ventrik::kControlDc;
  FanByte(v, 0, ventrik::kMode) = 0;
  FanByte(v, 1, ventrik::kControlType) = ventrik::kControlPwm;
  FanByte(v, 1, ventrik::kMode) = 3;
  FanByte(v, 1, ventrik::kFanStop) = 1;
  FanByte(v, 1, ventrik::kUpperTemperature) = 90;
  FanByte(v, 1, ventrik::kUpperDuty) = 100;
  FanByte(v, 1, ventrik::kLowerTemperaturePwm) = 30;
  FanByte(v, 1, ventrik::kMiddleTemperaturePwm) = 50;
  FanByte(v, 1, ventrik::kLowerDutyPwm) = 20;
  FanByte(v, 1, ventrik::kMiddleDutyPwm) = 60;
  FanByte(v, 2, ventrik::kControlType) = ventrik::kControlAuto;
  // Fan 14's DC base curve with its Turbo and Silent offsets.
  const uint8_t base[9] = {40, 50, 60, 70, 75, 60, 100, 150, 200};
  // The nine bytes are five temperatures followed by four duties. The fifth duty is not stored and
  // comes out as 255.
  std::memcpy(config().data(), base, sizeof(base));
  for (int i = 0; i < 5; ++i) {
    // The offsets act in opposite directions. Turbo subtracts, so the first point moves from 40 to
    // 35 and the fan speeds up earlier; Silent adds, so the last point moves from 75 to 78.
    config()[ventrik_config::kDcTurboOffsets + i] = 5;
    config()[ventrik_config::kDcSilentOffsets + i] = 3;
  }
  // Calibrated: fan 14 for PWM (it runs DC, so 51 stays), fan 15 for PWM at 40 %, fan 16 for DC (it runs PWM).
  firmware.variables().Seed(kFanCalibrateDataName, kFanCalibrateDataGuid, 7, {30, 40, 50});
  // Each fan has four bytes of flags, so the three fans' flags begin at bytes 0, 4 and 8.
  std::vector<uint8_t> flags(12);
  flags[0] = calibration::kPwm;
  flags[4] = calibration::kPwm;
  flags[8] = calibration::kDc;
  firmware.variables().Seed(kFanCalibrateFlagName, kSetupVariableGuid, 7, flags);
  firmware.variables().Seed(kSetupHwmFeaturesName, kSetupVariableGuid, 7, {0, 0, 0, 1, 0, 0, 0});
  ASSERT_EQ(BuildFanControlTables(), 0u);

  const FanControlTable& cpu = LiveFanTables()[0];
  EXPECT_EQ(cpu.mode, 0u);
  EXPECT_EQ(cpu.minimum_duty, 51u);
  const FanCurve& standard = cpu.curves[protocols::fan_curve::kStandard];
  EXPECT_EQ(standard.temperature[1], 50u);
  EXPECT_EQ(standard.duty[2], 150u);
  EXPECT_EQ(standard.duty[4], 255u);
  EXPECT_EQ(cpu.curves[protocols::fan_curve::kTurbo].temperature[0], 35u);
  EXPECT_EQ(cpu.curves[protocols::fan_curve::kSilent].temperature[4], 78u);

  const FanControlTable& chassis1 = LiveFanTables()[1];
  EXPECT_EQ(chassis1.drive, protocols::fan_drive::kPwm);
  EXPECT_EQ(chassis1.mode, 3u);
  // The calibrated 40 percent becomes duty 102 and replaces the uncalibrated PWM minimum of 153
  // that fan 16 still shows below.
  EXPECT_EQ(chassis1.minimum_duty, PercentToDuty(40));
  EXPECT_EQ(chassis1.fan_stop_available, 1);
  EXPECT_EQ(chassis1.fan_stop, 1);
  EXPECT_EQ(FanPresetTables()[2].fan_stop, 0);
  const FanCurve& manual = chassis1.curves[protocols::fan_curve::kManual];
  // The stored upper temperature of 90 is brought down to 75. The duties 20, 60 and 100 percent
  // become 51, 153 and 255. The first point takes the minimum duty 102, and the second keeps its
  // 51 although that is lower.
  const uint32_t temps[5] = {0, 30, 50, 75, 75};
  const uint32_t duties[5] = {PercentToDuty(40), 51, 153, 255, 255};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(manual.temperature[i], temps[i]) << i;
    EXPECT_EQ(manual.duty[i], duties[i]) << i;
  }
  const FanControlTable& chassis2 = LiveFanTables()[2];
  EXPECT_EQ(chassis2.drive, protocols::fan_drive::kPwm);
  EXPECT_EQ(chassis2.minimum_duty, 153u);
}

// Both directions go to the nearest whole number: 1 percent is 2.55 and gives 3, 33 percent is
// 84.15 and gives 84, while duty 1 is 0.39 percent and gives 0. Small duties therefore do not
// survive a round trip.
TEST_F(BoardProvidersTest, ConversionsRoundInSinglePrecision) {
  const struct {
    uint32_t percent, duty;
  } to_duty[] = {{20, 51}, {60, 153}, {0, 0}, {100, 255}, {1, 3}, {33, 84}};
  for (const auto& c : to_duty) EXPECT_EQ(PercentToDuty(c.percent), c.duty) << c.percent;
  const struct {
    uint32_t duty, percent;
  } to_percent[] = {{51, 20}, {153, 60}, {255, 100}, {1, 0}, {2, 1}, {128, 50}};
  for (const auto& c : to_percent) EXPECT_EQ(DutyToPercent(c.duty), c.percent) << c.duty;
}

// In the first curve the points below the lower bound rise to 20, the third is pushed to 25 to
// stay 5 above the second, and both 90s drop to 75. In the second curve the third point is lowered
// instead, from 70 to 67, to stay 5 below the fourth.
TEST_F(BoardProvidersTest, NormalisingAManualCurveKeepsItRisingUnder75) {
  FanCurve curve = {{9, 10, 20, 90, 90}, {}};
  NormalizeFanCurveTemps(curve, 20);
  const uint32_t expected[5] = {20, 20, 25, 75, 75};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(curve.temperature[i], expected[i]) << i;
  FanCurve tight = {{0, 60, 70, 72, 74}, {}};
  NormalizeFanCurveTemps(tight, 0);
  const uint32_t tightened[5] = {0, 60, 67, 72, 74};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tight.temperature[i], tightened[i]) << i;
}

TEST_F(BoardProvidersTest, ApplyingAModeWritesVentrikAndTheController) {
  LocateBoardSetupInterface();
  ASSERT_EQ(BuildFanControlTables(), 0u);
  std::vector<uint8_t>& v = ventrik_bytes();

  // Full Speed on fan 16 turns its control off and leaves the mode byte.
  FanByte(v, 2, ventrik::kMode) = 1;
  // Full Speed has no mode number in the variable: it is stored as control type off. The mode byte
  // was set to 1 beforehand to show that the earlier choice is kept.
  ApplyFanModeSetting(16, 4, nullptr, protocols::fan_drive::kDc, 0);
  EXPECT_EQ(FanByte(v, 2, ventrik::kControlType), ventrik::kControlOff);
  EXPECT_EQ(FanByte(v, 2, ventrik::kMode), 1);
  EXPECT_EQ(LiveFanTables()[2].mode, 4u);

  // A Manual curve on PWM fan 15 with fan stop, its upper duty below the minimum duty.
  SelectFanPresetTable(15, 1);
  EXPECT_TRUE(machine().FanDrivenByPwm(1));
  const FanCurve curve = {{0, 35, 55, 80, 75}, {153, 100, 180, 120, 255}};
  // Drops the writes made by selecting the preset table, so the check for a filled log further
  // down speaks for the apply alone.
  machine().ClearRegisterLog();
  ApplyFanModeSetting(15, 3, &curve, protocols::fan_drive::kPwm, 1);
  EXPECT_EQ(FanByte(v, 1, ventrik::kControlType), ventrik::kControlPwm);
  EXPECT_EQ(FanByte(v, 1, ventrik::kMode), 3);
  EXPECT_EQ(FanByte(v, 1, ventrik::kFanStop), 1);
  EXPECT_EQ(FanByte(v, 1, ventrik::kLowerTemperaturePwm), 35);
  EXPECT_EQ(FanByte(v, 1, ventrik::kMiddleTemperaturePwm), 55);
  EXPECT_EQ(FanByte(v, 1, ventrik::kUpperTemperature), 75);
  EXPECT_EQ(FanByte(v, 1, ventrik::kLowerDutyPwm), 60);  // raised to the minimum duty 153
  // Duty 180 is 70.6 percent and is stored as 71, since the variable keeps percentages while the
  // curve works in steps of 255.
  EXPECT_EQ(FanByte(v, 1, ventrik::kMiddleDutyPwm), 71);
  EXPECT_EQ(FanByte(v, 1, ventrik::kUpperDuty), 100);
  EXPECT_EQ(LiveFanTables()[1].fan_stop, 1);
  // The live table keeps the 80 exactly as it was passed in, although the variable received 75.
  // The two are not interchangeable as a source for the curve.
  EXPECT_EQ(LiveFanTables()[1].curves[protocols::fan_curve::kManual].temperature[3], 80u);
  EXPECT_FALSE(machine().register_log().empty());
  // The fan stops below the first point's temperature.
  EXPECT_EQ(machine().ReadFanRegister(0, fan_reg::StopTemperature(2)), 35);

  // Without the setup interface nothing is changed or written.
  RemoveBoard();
  InstallBoard();
  ResetBoardInfoProviders();
  ResetFanRegisterProtocol();
  // This frees the vector that v refers to, so v must not be used after this line. The fresh board
  // above starts with an empty register log, which the final check relies on.
  variable_buffers->clear();
  setup_interface.GetVariableBuffer = nullptr;
  ApplyFanModeSetting(14, 0, nullptr, protocols::fan_drive::kDc, 0);
  EXPECT_TRUE(machine().register_log().empty());
  // The getter is put back so that teardown runs with the interface complete again.
  setup_interface.GetVariableBuffer = GetVariableBuffer;
}

// Fan registers ----------------------------------------------------------------------------------------------------

struct Write {
  uint8_t bank, reg, value;
  // The defaulted comparison lets whole vectors of writes be compared, so a test fails on a wrong
  // value, a wrong order or an extra write.
  friend bool operator==(const Write&, const Write&) = default;
};

// Returns a copy, so the result stays valid after the machine's log is cleared.
std::vector<Write> Log(board::SimulatedMachine& machine) {
  std::vector<Write> writes;
  for (const board::FanRegisterWrite& w : machine.register_log()) writes.push_back({w.bank, w.reg, w.value});
  return writes;
}

FanControlTable TableWithStandard(uint32_t drive) {
  FanControlTable table = {};
  table.fan_id = 15;
  table.drive = drive;
  table.curves[0] = {{40, 50, 60, 70, 75}, {60, 100, 150, 200, 255}};
  return table;
}

TEST_F(BoardProvidersTest, AStandardCurveIsWrittenInTheControllersOrder) {
  ASSERT_TRUE(LocateFanRegisterProtocol());
  // Register 0x0A starts with bit 0 set. The sequence ends by writing 0x81 and then 0x01, which
  // shows bit 7 being pulsed while the other bits are kept.
  machine().WriteFanRegister(0, 0x0A, 0x01);
  machine().ClearRegisterLog();
  ProgramFan2Mode(TableWithStandard(protocols::fan_drive::kDc), 0, 0);
  // Slopes are in eighths of a duty step per degree. From (40, 60) to (50, 100) is 4 per degree,
  // hence 0x20. The value 0xDC is bit 7 plus 0x5C, which equals the slope 0x7C from (50, 100) to
  // (60, 255) less the first segment's 0x20.
  const std::vector<Write> two_segments = {
      {2, 0x21, 0x00}, {0, 0x68, 0x80}, {0, 0x69, 40},   {0, 0x6A, 60},   {0, 0x6B, 60},
      {0, 0x6C, 0x20}, {0, 0x6D, 0x00}, {2, 0x20, 50},   {2, 0x23, 0x00}, {2, 0x21, 0xDC},
      {2, 0x25, 0x00}, {2, 0x29, 0x00}, {0, 0x16, 0x80}, {0, 0x0A, 0x81}, {0, 0x0A, 0x01},
  };
  EXPECT_EQ(Log(machine()), two_segments);

  machine().ClearRegisterLog();
  ProgramFan2Mode(TableWithStandard(protocols::fan_drive::kPwm), 0, 0);
  // The same curve on PWM needs a single segment: register 0x21 of bank 2 stays 0 and no second
  // start temperature is written.
  const std::vector<Write> one_segment = {
      {0, 0x68, 0x80}, {0, 0x69, 40},   {0, 0x6A, 50},   {0, 0x6B, 60},   {0, 0x6C, 0x1C}, {0, 0x6D, 0x00},
      {2, 0x21, 0x00}, {2, 0x25, 0x00}, {2, 0x29, 0x00}, {0, 0x16, 0x80}, {0, 0x0A, 0x81}, {0, 0x0A, 0x01},
  };
  EXPECT_EQ(Log(machine()), one_segment);
}

// The first stretch, (30, 60) to (40, 200), rises 14 per degree and the second, to (70, 230), only
// 1. A curve that is steeper first is replaced by one straight segment between its ends.
TEST_F(BoardProvidersTest, AManualCurveSteeperFirstIsFlattenedAndFullSpeedLeavesTheControlBit) {
  ASSERT_TRUE(LocateFanRegisterProtocol());
  FanControlTable table = {};
  table.curves[protocols::fan_curve::kManual] = {{0, 30, 40, 70, 75}, {51, 60, 200, 230, 255}};
  // Bit 7 is set in advance so that the 0x80 in the expected slope value proves the register was
  // read and merged, not simply overwritten.
  machine().WriteFanRegister(0, fan_reg::Slope(1), 0x80);
  machine().ClearRegisterLog();
  ProgramFan1Mode(table, 3);
  const std::vector<Write> writes = Log(machine());
  // One segment from (30, 60) to (70, 230): 170 / 40 = 4.25 -> 4 x 8 + 2, keeping the slope register's bit 7.
  EXPECT_NE(std::find(writes.begin(), writes.end(), Write{0, 0x64, 0x80 | 0x22}), writes.end());
  EXPECT_NE(std::find(writes.begin(), writes.end(), Write{2, 0x11, 0x80}), writes.end());
  EXPECT_EQ(writes.back(), (Write{0, 0x60, 0x80}));

  // Clearing the register first makes the read at the end meaningful: it still returns 0, so Full
  // Speed did not turn the channel's control on.
  machine().WriteFanRegister(0, fan_reg::ChannelControl(1), 0x00);
  machine().ClearRegisterLog();
  ProgramFan1Mode(table, 4);
  const std::vector<Write> full = {{0, 0x60, 0x80}, {0, 0x63, 0xFF}, {2, 0x11, 0}, {2, 0x15, 0}, {2, 0x19, 0}};
  EXPECT_EQ(Log(machine()), full);
  EXPECT_EQ(machine().ReadFanRegister(0, fan_reg::ChannelControl(1)), 0x00);
}

// The result is the rise over the run times 8: 155 over 10 is 15.5 and gives 124, or 0x7C. It may
// exceed 0x7F, as 195 over 10 does with 0x9C. When the second temperature is equal to or below the
// first there is no run to divide by, and 0x7F is returned.
TEST_F(BoardProvidersTest, SlopesOfSegments) {
  EXPECT_EQ(FanSegmentSlope(40, 60, 50, 100), 0x20);
  EXPECT_EQ(FanSegmentSlope(50, 100, 60, 255), 0x7C);
  EXPECT_EQ(FanSegmentSlope(40, 60, 50, 255), 0x9C);
  EXPECT_EQ(FanSegmentSlope(50, 60, 50, 255), 0x7F);
  EXPECT_EQ(FanSegmentSlope(50, 60, 40, 255), 0x7F);
}

TEST_F(BoardProvidersTest, TheSimulatedFanFollowsTheProgrammedMode) {
  LocateBoardSetupInterface();
  ASSERT_EQ(BuildFanControlTables(), 0u);
  // A fixed temperature of 40 degrees leaves the fan mode as the one thing that changes between
  // the two measurements.
  machine().FixSensor(sensor::kCpuTemperature, 400);
  firmware.clock().Advance(std::chrono::seconds(5));
  const uint64_t before = machine().ReadSensor(sensor::kCpuFanSpeed, board::SensorKind::kFanSpeed);
  // The tables built from zero variables already say mode 4, yet the fan is still slow. Building
  // them does not program the controller; this call does. The clock then has to advance for the
  // simulated fan to speed up.
  ApplyFanModeSetting(14, 4, nullptr, protocols::fan_drive::kCpuUnchosen, 0);
  firmware.clock().Advance(std::chrono::seconds(5));
  const uint64_t after = machine().ReadSensor(sensor::kCpuFanSpeed, board::SensorKind::kFanSpeed);
  EXPECT_LT(before, 2000u);
  EXPECT_GT(after, 2500u);
  uint64_t value = 0;
  QvText(16, &value);
  EXPECT_EQ(value, after);
}

// Memory timing ----------------------------------------------------------------------------------------------------

TEST_F(BoardProvidersTest, MemoryTimingItemsReadTheControllersOfPlatformType1) {
  uint8_t result = 0;
  EXPECT_TRUE(IsDramInfoItemAvailable(2007, &result));
  EXPECT_EQ(result, kDramTimingItem);
  EXPECT_TRUE(IsDramInfoItemAvailable(2055, &result));
  EXPECT_EQ(result, kDramTimingItem);
  EXPECT_TRUE(IsDramInfoItemAvailable(1938, &result));
  EXPECT_EQ(result, kDramVoltageItem);
  EXPECT_FALSE(IsDramInfoItemAvailable(2183, &result));  // a key of the other platforms
  EXPECT_TRUE(DramChannelPopulated(0));
  EXPECT_TRUE(DramChannelPopulated(1));

  const struct {
    uint16_t key;
    uint8_t column;
    const char* text;
  } cases[] = {
      {2007, 0, "   15"}, {2013, 1, "   15"},    {2053, 0, "    2"},    {2019, 0, "  312"},    {2019, 1, "  312"},
      {2055, 0, "   40"}, {2059, 0, "   60"},    {2060, 1, " 53.3"},    {2061, 0, "   96"},    {2007, 2, ""},
      {2007, 4, "  0"},   {1938, 255, "1.200V"}, {1947, 255, "1.005V"}, {1865, 255, "1.050V"}, {1, 255, "0.000V"},
  };
  // The unary plus turns the uint8_t into an int, so the failure message prints a number and not a
  // raw character.
  for (const auto& c : cases) EXPECT_EQ(DramText(c.key, c.column), c.text) << c.key << " column " << +c.column;

  // The board's memory timing form names its settings by these keys: each has a value on this platform.
  namespace prompts = board_forms::main_formset::strings;
  for (uint16_t key : {prompts::kDramCasLatency, prompts::kDramRcdReadDelay, prompts::kDramRcdWriteDelay,
                       prompts::kDramRasActiveTime, prompts::kDramProcOdt}) {
    EXPECT_TRUE(IsDramInfoItemAvailable(key, &result) && result == kDramTimingItem) << key;
  }
  EXPECT_TRUE(IsDramInfoItemAvailable(prompts::kDramVoltage, &result) && result == kDramVoltageItem);

  // A controller that never says it is ready gives an empty text.
  machine().set_indirect_stuck(true);
  // The result is an empty string and not "(null)", so a text was allocated even though the
  // controller did not answer. The wait for it must therefore be bounded.
  EXPECT_EQ(DramText(2055, 0), "");
}

// Storage list -----------------------------------------------------------------------------------------------------

std::vector<uint8_t> Identify(const char* model, uint64_t sectors, uint32_t logical_words = 0, bool atapi = false) {
  std::vector<uint8_t> data(512);
  auto put_word = [&](size_t word, uint16_t value) {
    data[2 * word] = value & 0xFF;
    data[2 * word + 1] = value >> 8;
  };
  // The top two bits of word 0 are 10, which is how an ATAPI device identifies itself.
  if (atapi) put_word(0, 0x8580);
  std::string padded(model);
  padded.resize(40, ' ');
  // ATA strings carry the first character of each pair in the word's high byte, so in memory the
  // letters are swapped in twos. The model fills words 27 to 46 and is padded with spaces, which
  // the formatter has to trim.
  for (size_t i = 0; i < 40; i += 2) put_word(27 + i / 2, static_cast<uint16_t>(padded[i] << 8 | padded[i + 1]));
  // Bit 10 of word 83 announces 48-bit addressing, so the sector count is taken from words 100 to
  // 103, lowest word first.
  put_word(83, 1 << 10);
  for (size_t i = 0; i < 4; ++i) put_word(100 + i, static_cast<uint16_t>(sectors >> (16 * i)));
  if (logical_words != 0) {
    // Bit 14 marks word 106 as valid and bit 12 says that words 117 and 118 hold the sector size.
    // That size is counted in 16-bit words, so 2048 means 4096 bytes.
    put_word(106, 0x5000);
    put_word(117, static_cast<uint16_t>(logical_words));
    put_word(118, static_cast<uint16_t>(logical_words >> 16));
  }
  return data;
}

std::string DeviceText(const std::vector<uint8_t>& identify) {
  char16_t out[kStorageTextChars];
  if (!FormatStorageDeviceText(identify, out)) return "(refused)";
  return Ascii(out);
}

// Sizes are in decimal gigabytes with one digit, cut and not rounded: 1,000,000 sectors of 4096
// bytes are 4.096 GB and show as 4.0. An ATAPI device gets its kind instead of a size, and a block
// one byte short of 512 is refused.
TEST(StorageDeviceText, DisksShowTheirModelAndSize) {
  EXPECT_EQ(DeviceText(Identify("QUOR SSD 500", 500'107'862'016 / 512)), "QUOR SSD 500 (500.1GB)");
  EXPECT_EQ(DeviceText(Identify("QUOR 4K", 1'000'000, 2048)), "QUOR 4K (4.0GB)");
  EXPECT_EQ(DeviceText(Identify("QUOR DVD", 0, 0, true)), "QUOR DVD ATAPI");
  EXPECT_EQ(DeviceText(std::vector<uint8_t>(511)), "(refused)");
}

// One drive behind a fake AHCI controller at bus 0, device 0x11.
struct FakeDisk {
  // Must stay the first member: the callbacks receive a pointer to this field and cast it back to
  // the whole FakeDisk.
  uefi::DiskInfo disk;
  uint32_t port;
  std::vector<uint8_t> identify;
  // Room for two PCI nodes of 6 bytes and a 4-byte end node, with 4 bytes to spare. A third node
  // would not fit.
  uint8_t path[4 + 6 + 6 + 4];
};

// A device path of PCI nodes {device, function}, then the end.
void SetPath(FakeDisk& disk, std::initializer_list<std::pair<uint8_t, uint8_t>> nodes) {
  size_t at = 0;
  for (const auto& [device, function] : nodes) {
    const uint8_t node[] = {1, 1, 6, 0, function, device};
    std::memcpy(disk.path + at, node, sizeof(node));
    at += sizeof(node);
  }
  const uint8_t end[] = {0x7F, 0xFF, 4, 0};
  std::memcpy(disk.path + at, end, sizeof(end));
}

std::vector<std::string> StorageLines() {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < kStorageEntryCount; ++i) {
    const char16_t* text = nullptr;
    // The record's text is only borrowed, so it is copied into the result and not freed.
    GetStorageDeviceRecord(i, &text);
    lines.push_back(text == nullptr ? "(null)" : Ascii(text));
  }
  return lines;
}

uefi::EfiStatus EFIAPI DiskIdentify(uefi::DiskInfo* self, void* data, uint32_t* size) {
  auto* disk = reinterpret_cast<FakeDisk*>(self);
  // Follows the usual UEFI size handshake: a buffer that is too small gets the needed size and
  // kBufferTooSmall, and nothing is copied.
  if (*size < disk->identify.size()) {
    *size = static_cast<uint32_t>(disk->identify.size());
    return base::kBufferTooSmall.raw();
  }
  std::memcpy(data, disk->identify.data(), disk->identify.size());
  *size = static_cast<uint32_t>(disk->identify.size());
  return 0;
}
uefi::EfiStatus EFIAPI DiskWhichIde(uefi::DiskInfo* self, uint32_t* channel, uint32_t* device) {
  *channel = reinterpret_cast<FakeDisk*>(self)->port;
  *device = 0;
  return 0;
}

// Bus 0: the chipset's SATA controller at 0:11.0 and the processor's SATA link bridge at 0:2.4, whose secondary bus 3
// holds the link's controller at 3:0.1, one of the chipset's own (vendor 0x1022, device 0x43B7). Nothing else answers.
uint32_t ConfigValue(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg) {
  const bool sata = (bus == 0 && device == 0x11 && function == 0) || (bus == 3 && device == 0 && function == 1);
  if (sata && reg == 0) return bus == 3 ? 0x43B71022 : 0x79011B21;
  if (sata && reg == 0x0A) return 0x06;
  if (sata && reg == 0x0B) return 0x01;
  if (sata) return 0;
  if (bus == 0 && device == 2 && function == 4 && reg == 0x19) return 3;
  return 0xFFFFFFFF;
}

uefi::EfiStatus EFIAPI ConfigRead(uefi::PciRootBridgeIoProtocol*, uefi::PciIoWidth width, uint64_t address, uint64_t,
                                  void* buffer) {
  // The address carries the bus in bits 24 to 31, the device in 16 to 23, the function in 8 to 15
  // and the register in the low byte.
  const uint32_t value = ConfigValue(static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                                     static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address));
  // A 32-bit read copies four bytes and any other width writes one. The count is ignored, and a
  // wide read is not assembled from byte registers: a 32-bit read at 0x08 gives 0, not the class
  // code.
  if (width == uefi::PciIoWidth::kUint32) {
    std::memcpy(buffer, &value, 4);
  } else {
    *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>(value);
  }
  return 0;
}

TEST_F(BoardProvidersTest, DrivesOnTheChipsetControllerLandOnTheirPorts) {
  uefi::PciRootBridgeIoProtocol root = {};
  root.Pci.Read = ConfigRead;
  firmware.handles().InstallOwned(nullptr, uefi::PciRootBridgeIoProtocol::kGuid, &root);
  // Ports 0 and 1 map to SATA6G_5 and SATA6G_6 (the M.2 slot shares port 1); port 9 has no place and is skipped.
  FakeDisk disks[3] = {
      {{}, 0, Identify("QUOR HDD", 1'000'000'000), {}},
      {{}, 1, Identify("QUOR SSD", 500'107'862'016 / 512), {}},
      {{}, 9, Identify("STRAY", 1000), {}},
  };
  for (FakeDisk& d : disks) {
    d.disk.Interface = uefi::disk_info::kAhciInterface;
    d.disk.Identify = DiskIdentify;
    d.disk.WhichIde = DiskWhichIde;
    // This path must name the device and function that ConfigValue answers for, or the drive
    // cannot be matched to a controller.
    SetPath(d, {{0x11, 0}});
    uefi::Handle handle = firmware.handles().InstallOwned(nullptr, uefi::DiskInfo::kGuid, &d.disk);
    firmware.handles().InstallOwned(handle, uefi::DevicePathNode::kGuid, d.path);
  }
  BuildStorageDeviceList();
  const std::vector<std::string> lines = StorageLines();
  EXPECT_EQ(lines[0], "^[;37;mSATA6G_1: ^[;45;mN/A");
  EXPECT_EQ(lines[4], "^[;37;mSATA6G_5: ^[;45;mQUOR HDD (512.0GB)");
  EXPECT_EQ(lines[5], "^[;37;mSATA6G_6: ^[;45;mQUOR SSD (500.1GB)");
  EXPECT_EQ(lines[6], "^[;37;mM.2: ^[;45;mN/A");
  // Starts as a non-null pointer, so the check proves that an index past the last entry actively
  // sets null and does not merely leave the output alone.
  const char16_t* past = u"x";
  GetStorageDeviceRecord(7, &past);
  EXPECT_EQ(past, nullptr);
}

TEST_F(BoardProvidersTest, DrivesOnTheProcessorsLinkFollowThePlatformsRootPort) {
  uefi::PciRootBridgeIoProtocol root = {};
  root.Pci.Read = ConfigRead;
  firmware.handles().InstallOwned(nullptr, uefi::PciRootBridgeIoProtocol::kGuid, &root);
  FakeDisk disk = {{}, 2, Identify("QUOR LINK SSD", 1'000'000), {}};
  disk.disk.Interface = uefi::disk_info::kAhciInterface;
  disk.disk.Identify = DiskIdentify;
  disk.disk.WhichIde = DiskWhichIde;
  // The first node is the bridge at 0:2.4 and the second is function 1 of device 0 behind it. The
  // bus, 3, is not part of the path and has to be read from the bridge.
  SetPath(disk, {{2, 4}, {0, 1}});
  uefi::Handle handle = firmware.handles().InstallOwned(nullptr, uefi::DiskInfo::kGuid, &disk.disk);
  firmware.handles().InstallOwned(handle, uefi::DevicePathNode::kGuid, disk.path);
  auto platform = uefi::LocateProtocol<protocols::StoragePlatformProtocol>();
  ASSERT_TRUE(platform.ok());
  // The cast gives write access to the board's own record, so each new root port is seen by the
  // next BuildStorageDeviceList without installing anything again.
  auto* record = const_cast<protocols::StoragePlatformRecord*>((*platform)->platform);
  uint8_t& root_port = record->bytes[protocols::StoragePlatformRecord::kLinkRootPort];

  // Link port 2 is SATA port 5.
  BuildStorageDeviceList();
  EXPECT_EQ(StorageLines()[4], "^[;37;mSATA6G_5: ^[;45;mQUOR LINK SSD (0.5GB)");
  // A root port past the board's table, or no link at all: the drive is not placed.
  for (uint8_t value : {uint8_t{9}, protocols::StoragePlatformRecord::kNoLink}) {
    root_port = value;
    // The list is rebuilt for each value. Finding "N/A" shows that the rebuild also clears the
    // entry the earlier run had filled.
    BuildStorageDeviceList();
    EXPECT_EQ(StorageLines()[4], "^[;37;mSATA6G_5: ^[;45;mN/A") << +value;
  }
  // The byte belongs to the board's record and not to the fixture, so it is set to 0 again before
  // the test ends.
  root_port = 0;
}

}  // namespace
}  // namespace setup
