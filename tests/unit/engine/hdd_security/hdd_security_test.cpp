#include "engine/hdd_security/hdd_security.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "boards/qemu/security_drives.h"
#include "engine/passwords/passwords.h"
#include "engine/text_frontend/control_texts.h"
#include "engine/variables/variable_cache.h"
#include "tests/unit/engine/popups/popup_fixture.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using protocols::HddPasswordType;
using test_popups::PopupTest;
namespace status_bit = protocols::hdd_status;

constexpr uefi::KeyData kEscape = {{0x17, 0}, {0, 0}};

class HddSecurityTest : public PopupTest {
 protected:
  void TearDown() override {
    board::SecurityDrives::Uninstall();
    PopupTest::TearDown();
  }
  // Drives come up as at power-on: a drive with a password is locked again.
  void PowerOn(board::DriveOptions options = {}) {
    board::SecurityDrives::Uninstall();
    ASSERT_TRUE(board::SecurityDrives::Install(options).ok());
  }
  // Sets a user (and master) password through the drive itself, then powers the drives off and on.
  void LockWith(const char* user, const char* master, board::DriveOptions options = {}) {
    PowerOn(options);
    for (size_t i = 0; i < options.count; ++i) {
      protocols::HddSecurity* drive = board::SecurityDrives::Interface(i);
      HddPassword bytes;
      for (size_t c = 0; master[c] != 0; ++c) bytes.bytes[c] = static_cast<uint8_t>(master[c]);
      ASSERT_EQ(drive->SetPassword(drive, HddPasswordType::kMaster, bytes.bytes.data(), 0), 0u);
      bytes = HddPassword();
      for (size_t c = 0; user[c] != 0; ++c) bytes.bytes[c] = static_cast<uint8_t>(user[c]);
      ASSERT_EQ(drive->SetPassword(drive, HddPasswordType::kUser, bytes.bytes.data(), 0), 0u);
    }
    PowerOn(options);
  }
  uint16_t Status(size_t index) {
    protocols::HddSecurity* drive = board::SecurityDrives::Interface(index);
    uint16_t status = 0;
    EXPECT_EQ(drive->GetSecurityStatus(drive, &status), 0u);
    return status;
  }
  // The keys of several lines, each key 60 ms after the one before.
  void Lines(std::initializer_list<std::u16string_view> lines) {
    auto at = 60ms;
    for (std::u16string_view line : lines) {
      for (char16_t c : line) {
        firmware.keyboard().PressAfter(at, c == u'\x1b' ? kEscape : uefi::KeyData{{0, c}, {0, 0}});
        at += 60ms;
      }
    }
  }
  bool Reported(uint32_t value) {
    for (const auto& report : firmware.status_codes().reports()) {
      if (report.type == kMajorErrorCodeType && report.value == value) return true;
    }
    return false;
  }
  std::u16string Label(size_t index) {
    HddDriveEntry* drive = GetHddDrive(*engine, index);
    if (drive == nullptr) return u"(none)";
    base::Result<base::Text> text = engine->strings().GetHiiString(kEngineStrings, drive->label);
    return text.ok() ? std::u16string(text->view()) : u"(unreadable)";
  }
  std::array<uint8_t, protocols::kHddSecurityRecordSize> StoredRecord() {
    std::array<uint8_t, protocols::kHddSecurityRecordSize> record{};
    uint64_t size = record.size();
    EXPECT_EQ(uefi::Runtime().GetVariable(protocols::kHddSecurityRecordName, &protocols::kHddSecurityRecordGuid,
                                          nullptr, &size, record.data()),
              0u);
    return record;
  }
};

TEST(DrivePassword, IsUpperCasedAsciiOfAtMostThirtyTwoCharacters) {
  const HddPassword short_one = ToDrivePassword(u"abZ9");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(short_one.bytes.data())), "ABZ9");
  const HddPassword long_one = ToDrivePassword(u"0123456789abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(long_one.bytes.data())), "0123456789ABCDEFGHIJKLMNOPQRSTUV");
  EXPECT_EQ(long_one.bytes[32], 0);
}

TEST(ControlTexts, DayOfWeekAndUpperCase) {
  EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);
  EXPECT_EQ(DayOfWeek(2024, 1, 1), 1);
  EXPECT_EQ(DayOfWeek(2026, 12, 29), 2);
  EXPECT_EQ(DayOfWeek(2024, 2, 29), 4);
  char16_t text[] = u"aZ-z\0b";
  ToUpperAsciiN(text, 5);
  EXPECT_EQ(std::u16string_view(text, 6), std::u16string_view(u"AZ-Z\0b", 6));
}

TEST_F(HddSecurityTest, TheTableLabelsDrivesByPortAndStandsWhileTheSameDrivesArePresent) {
  PowerOn({.count = 2});
  EXPECT_EQ(BuildHddDriveList(*engine), 2u);
  EXPECT_EQ(Label(0), u"P0:QUOR SATA SSD 512GB");
  EXPECT_EQ(Label(1), u"P1:QUOR SATA HDD 2TB");
  EXPECT_EQ(GetHddDrive(*engine, 2), nullptr);
  // Per-drive state survives a rebuild with the same drives.
  GetHddDrive(*engine, 1)->prompted = true;
  EXPECT_EQ(BuildHddDriveList(*engine), 2u);
  EXPECT_TRUE(GetHddDrive(*engine, 1)->prompted);
  // The drive tells where the engine keeps its table.
  EXPECT_EQ(*board::SecurityDrives::Interface(0)->DriveCount, 2u);
  // A drive that goes away makes a new table of the ones left.
  board::SecurityDrives::Uninstall();
  EXPECT_EQ(BuildHddDriveList(*engine), 0u);
}

TEST_F(HddSecurityTest, ThreeWrongUserPasswordsLeadToTheMasterPasswordWhichUnlocks) {
  LockWith("SECRET", "MASTER1");
  ASSERT_NE(Status(0) & status_bit::kLocked, 0);
  Lines({u"a\r", u"\r", u"b\r", u"\r", u"c\r", u"\r", u"master1\r"});
  RegisterHddUnlock(*engine, 0, 0);
  EXPECT_EQ(Status(0) & status_bit::kLocked, 0) << "a lower-case password reaches the drive upper-cased";
  EXPECT_TRUE(GetHddDrive(*engine, 0)->unlocked_with_master);
  EXPECT_EQ(firmware.keyboard().pending(), 0u);
  EXPECT_FALSE(Reported(kHddLockedCode));
  EXPECT_EQ(StoredRecord()[0], 1) << "the record holds the drive count after the round";
  EXPECT_FALSE(uefi::LocateHandles<protocols::HddUnlockDone>().status().IsError());
}

TEST_F(HddSecurityTest, TheUserPasswordUnlocksAndTheDriveIsNotAskedAgain) {
  LockWith("OPEN SESAME", "M");
  Lines({u"open sesame\r"});
  RegisterHddUnlock(*engine, 0, 0);
  EXPECT_EQ(Status(0) & status_bit::kLocked, 0);
  EXPECT_FALSE(GetHddDrive(*engine, 0)->unlocked_with_master);
  // Another round (a drive becoming ready) asks nothing: the drive had its prompt.
  OnHddSecurityReady(*engine);
  EXPECT_FALSE(Reported(kHddLockedCode));
}

TEST_F(HddSecurityTest, EscapeGivesFiveMasterTriesThenTheDriveStaysLocked) {
  LockWith("SECRET", "MASTER1");
  Lines({u"\x1b", u"m1\r", u"\r", u"m2\r", u"\r", u"m3\r", u"\r", u"m4\r", u"\r", u"m5\r", u"\r"});
  RegisterHddUnlock(*engine, 0, 0);
  EXPECT_NE(Status(0) & status_bit::kLocked, 0);
  EXPECT_NE(Status(0) & status_bit::kCountExpired, 0) << "five wrong tries expire the drive's count";
  EXPECT_TRUE(Reported(kHddLockedCode));
  EXPECT_EQ(firmware.keyboard().pending(), 0u);
}

TEST_F(HddSecurityTest, WithoutAUsableMasterPasswordEscapeEndsThePrompt) {
  LockWith("SECRET", "MASTER1", {.count = 1, .master_usable = false});
  Lines({u"x\r", u"\r", u"\x1b", u"\r"});
  RegisterHddUnlock(*engine, 0, 0);
  EXPECT_NE(Status(0) & status_bit::kLocked, 0);
  EXPECT_TRUE(Reported(kHddLockedCode));
  EXPECT_EQ(firmware.keyboard().pending(), 0u);
}

TEST_F(HddSecurityTest, AFrozenDriveIsNeverAskedAbout) {
  PowerOn();
  EXPECT_EQ(BuildHddDriveList(*engine), 1u);
  EXPECT_TRUE(FreezeHddSecurity(*engine).ok());
  EXPECT_NE(Status(0) & status_bit::kFrozen, 0);
  // A password on a frozen drive cannot be set.
  EXPECT_FALSE(SetHddPassword(*engine, 0, u"new", HddPasswordType::kUser));
  LockWith("SECRET", "M");
  OnHddSecurityReady(*engine);  // would wait for keys for ever if it asked
  EXPECT_NE(Status(0) & status_bit::kLocked, 0);
}

TEST_F(HddSecurityTest, SetupSetsAndClearsPasswordsAndARefusalIsReported) {
  PowerOn();
  EXPECT_EQ(UpdateHddSecurityVariable(*engine, 3), 0);
  ASSERT_NE(UpdateHddSecurityVariable(*engine, 0), 0);
  std::array<uint8_t, protocols::kHddSecurityRecordSize> record = StoredRecord();
  EXPECT_EQ(record[protocols::hdd_record::kSupported], 1);
  EXPECT_EQ(record[protocols::hdd_record::kEnabled], 0);
  EXPECT_EQ(record[protocols::hdd_record::kMasterUsable], 1);
  EXPECT_EQ(record[protocols::hdd_record::kNeedsPassword], 1) << "flags bit 17 is clear";

  EXPECT_TRUE(
      HddPasswordChangeCallback(*engine, var_index::kDriveSecurity, protocols::hdd_record::kUserPassword, u"hello")
          .ok());
  EXPECT_NE(Status(0) & status_bit::kEnabled, 0);
  UpdateHddSecurityVariable(*engine, 0);
  EXPECT_EQ(StoredRecord()[protocols::hdd_record::kEnabled], 1);
  // Questions of other variables are not the drive's.
  EXPECT_EQ(HddPasswordChangeCallback(*engine, var_index::kEngineSettings, 18, u"x"), base::kUnsupported);
  // Without the page's cached record the current-password check has nothing to go on.
  EXPECT_EQ(HddPasswordCallback(*engine, protocols::hdd_record::kUserPassword, u"hello", true), base::kNotFound);

  // Clearing takes the password that last unlocked the drive: after a power cycle, the one typed at POST.
  PowerOn();
  ASSERT_TRUE(UnlockHddDrive(u"hello", *GetHddDrive(*engine, 0), HddPasswordType::kUser).ok());
  EXPECT_TRUE(SetHddPassword(*engine, 0, u"", HddPasswordType::kUser));
  EXPECT_EQ(Status(0) & status_bit::kEnabled, 0);

  // A drive that refuses the change: the callback says so instead of reporting success.
  PowerOn({.count = 1, .master_usable = true, .refuse_set = true});
  EXPECT_EQ(
      HddPasswordChangeCallback(*engine, var_index::kDriveSecurity, protocols::hdd_record::kUserPassword, u"again"),
      base::kDeviceError);
  EXPECT_EQ(Status(0) & status_bit::kEnabled, 0);
}

TEST(DriveSwitch, ParsesCountAndFaults) {
  const struct {
    std::u16string_view text;
    bool ok;
    size_t count;
    bool master;
    bool refuse;
  } cases[] = {
      {u"1", true, 1, true, false},    {u"2,master=off", true, 2, false, false}, {u"4,refuse-set", true, 4, true, true},
      {u"0", false, 0, false, false},  {u"5", false, 0, false, false},           {u"", false, 0, false, false},
      {u"1,", false, 0, false, false}, {u"1,bogus", false, 0, false, false},     {u"x", false, 0, false, false},
  };
  for (const auto& c : cases) {
    base::Result<board::DriveOptions> parsed = board::ParseDriveOptions(c.text);
    ASSERT_EQ(parsed.ok(), c.ok) << std::string(c.text.begin(), c.text.end());
    if (!c.ok) continue;
    EXPECT_EQ(parsed->count, c.count);
    EXPECT_EQ(parsed->master_usable, c.master);
    EXPECT_EQ(parsed->refuse_set, c.refuse);
  }
}

}  // namespace
}  // namespace engine
