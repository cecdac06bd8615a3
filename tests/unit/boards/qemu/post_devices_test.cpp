// The board's devices for the POST screen: the monitor's EDID, the badging image and the firmware version record,
// each as the driver reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boards/qemu/badging_device.h"
#include "boards/qemu/boot_flow_image_device.h"
#include "boards/qemu/boot_logo_check.h"
#include "boards/qemu/edid_device.h"
#include "boards/qemu/post_settings.h"
#include "boards/qemu/switches.h"
#include "protocols/boot_phase.h"
#include "protocols/firmware_version.h"
#include "tests/support/firmware_test.h"
#include "uefi/edid.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/oem_badging.h"

namespace board {
namespace {

// The size is passed in bytes and includes the terminator. The parsed switches stay in force until
// the next call.
void SetSwitches(std::u16string line) { Switches::Parse(line.c_str(), (line.size() + 1) * sizeof(char16_t)); }

// Takes down all four devices whichever one a test installed, and parses an empty line so that no
// switch carries over to the next test.
class PostDevicesTest : public test::FirmwareTest {
 protected:
  void TearDown() override {
    EdidDevice::Uninstall();
    BadgingDevice::Uninstall();
    BootFlowImageDevice::Uninstall();
    FirmwareVersionDevice::Uninstall();
    SetSwitches(u"");
    test::FirmwareTest::TearDown();
  }
};

TEST_F(PostDevicesTest, EdidNamesItsSizeAsTheNativeTiming) {
  SetSwitches(u"edid=2560x1440");
  ASSERT_TRUE(EdidDevice::Install().ok());
  uefi::EdidDiscovered* edid = *uefi::HandleProtocol<uefi::EdidDiscovered>(firmware.graphics_handle());
  ASSERT_EQ(edid->SizeOfEdid, kEdidSize);
  const uint8_t* block = edid->Edid;
  EXPECT_NE(block[24] & 0x02, 0) << "the first timing is the preferred one";
  // The first detailed timing starts at byte 54. Each size is split into its low 8 bits and the
  // upper half of a shared byte: 2560 is 10 * 256 + 0, and 1440 is 5 * 256 + 160.
  EXPECT_EQ((block[58] >> 4) * 256 + block[56], 2560);
  EXPECT_EQ((block[61] >> 4) * 256 + block[59], 1440);
  uint8_t sum = 0;
  // The checksum byte makes all bytes of the block add up to 0 modulo 256.
  for (size_t i = 0; i < kEdidSize; ++i) sum = static_cast<uint8_t>(sum + block[i]);
  EXPECT_EQ(sum, 0);

  EdidDevice::Uninstall();
  // One size missing, a size too large (12 bits hold at most 4095) and a stray letter are errors,
  // unlike the absent switch below, which just means that the device is not wanted.
  for (const char16_t* bad : {u"edid=2560", u"edid=x1440", u"edid=5000x100", u"edid=12a4x768"}) {
    SetSwitches(bad);
    EXPECT_EQ(EdidDevice::Install().status(), base::kInvalidParameter) << std::u16string(bad).size();
  }
  SetSwitches(u"");
  EXPECT_EQ(EdidDevice::Install().status(), base::kNotStarted);
}

TEST_F(PostDevicesTest, BadgingOffersTheBadgeOnceAtTheBottomRight) {
  const std::vector<uint8_t> picture = {'B', 'M', 1, 2, 3};
  firmware.volume().AddFile(uefi::MakeGuid("63819805-67BB-46EF-AA8D-1524A19A01E4"), uefi::fv_file::kFreeform,
                            {{uefi::section::kRaw, picture}});
  SetSwitches(u"badge=on");
  ASSERT_TRUE(BadgingDevice::Install().ok());
  uefi::OemBadging* badging = *uefi::LocateProtocol<uefi::OemBadging>();
  uint32_t instance = 0;
  uefi::BadgingFormat format{};
  uint8_t* data = nullptr;
  uint64_t size = 0;
  uint32_t attribute = 0;
  uint64_t x = 0;
  uint64_t y = 0;
  // The instance counter is both input and output: it goes in as 0 and comes back as 1, and the
  // next call with 1 finds no further image.
  ASSERT_EQ(badging->GetImage(badging, &instance, &format, &data, &size, &attribute, &x, &y), 0u);
  EXPECT_EQ(format, uefi::BadgingFormat::kBmp);
  ASSERT_EQ(size, picture.size());
  EXPECT_EQ(std::memcmp(data, picture.data(), size), 0);
  EXPECT_EQ(attribute, 4u);
  EXPECT_EQ(x, 24u);
  EXPECT_EQ(y, 24u);
  // The image is a pool copy that belongs to the caller.
  uefi::PoolFree(data);
  EXPECT_EQ(instance, 1u);
  EXPECT_NE(badging->GetImage(badging, &instance, &format, &data, &size, &attribute, &x, &y), 0u) << "one image";
}

TEST_F(PostDevicesTest, BootFlowImageHandsOverTheBadgeAtItsPosition) {
  const std::vector<uint8_t> picture = {'B', 'M', 9, 8, 7};
  firmware.volume().AddFile(uefi::MakeGuid("63819805-67BB-46EF-AA8D-1524A19A01E4"), uefi::fv_file::kFreeform,
                            {{uefi::section::kRaw, picture}});
  // The picture is already in the volume, so this refusal comes from the missing switch alone.
  EXPECT_EQ(BootFlowImageDevice::Install().status(), base::kNotStarted);
  SetSwitches(u"boot-flow-image=on");
  ASSERT_TRUE(BootFlowImageDevice::Install().ok());
  protocols::BootFlowImage* device = *uefi::LocateProtocol<protocols::BootFlowImage>();
  uint64_t x = 0;
  uint64_t y = 0;
  void* image = nullptr;
  ASSERT_EQ(device->GetImage(device, &x, &y, &image), 0u);
  EXPECT_EQ(x, 40u);
  EXPECT_EQ(y, 40u);
  ASSERT_NE(image, nullptr);
  // GetImage reports no length, so the comparison takes it from the picture that was stored.
  EXPECT_EQ(std::memcmp(image, picture.data(), picture.size()), 0);
  EXPECT_EQ(device->Finish(device), 0u);
}

TEST_F(PostDevicesTest, FirmwareVersionServesItsRecordUnlessSwitchedOff) {
  // This device installs without any switch; only an explicit "none" keeps it away.
  ASSERT_TRUE(FirmwareVersionDevice::Install().ok());
  protocols::FirmwareVersionProtocol* versions = *uefi::LocateProtocol<protocols::FirmwareVersionProtocol>();
  const void* record = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(versions->GetRecord(protocols::FirmwareVersionProtocol::kVersionRecord, &record, &size), 0u);
  // The string is built from the reported size, so a terminator counted in that size would make
  // the comparison fail.
  EXPECT_EQ(std::string(static_cast<const char*>(record), size), "1.02.0003.2026");
  EXPECT_NE(versions->GetRecord(17, &record, &size), 0u);
  FirmwareVersionDevice::Uninstall();
  SetSwitches(u"firmware-version=none");
  EXPECT_EQ(FirmwareVersionDevice::Install().status(), base::kNotStarted);
}

TEST_F(PostDevicesTest, SettingsReachTheVariablesTheDriverReads) {
  const uefi::Guid item_control = uefi::MakeGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
  const uefi::Guid engine_settings = uefi::MakeGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
  std::vector<uint8_t> stored(81, 0x5A);  // the password slots, which stay
  // The byte at offset 80 holds the quiet-boot value; starting from 1 makes the change to 2
  // visible.
  stored[80] = 1;
  firmware.variables().Seed(u"QelZebSetup", engine_settings, 3, stored);

  SetSwitches(u"hint=hidden quiet-boot=2");
  ApplyPostSettings();
  const auto* control = firmware.variables().Find(u"SIBoardItemControl", item_control);
  ASSERT_NE(control, nullptr);
  // This variable was not seeded, so ApplyPostSettings has to create it at its full 29 bytes.
  ASSERT_EQ(control->data.size(), 29u);
  EXPECT_EQ(control->data[7], 0);
  const auto* settings = firmware.variables().Find(u"QelZebSetup", engine_settings);
  ASSERT_NE(settings, nullptr);
  stored[80] = 2;
  EXPECT_EQ(settings->data, stored);

  SetSwitches(u"quiet-boot=7");
  ApplyPostSettings();
  // The value 7 is rejected and the earlier 2 stays. The hint switch is gone from the line too,
  // which brings its byte back to 1.
  EXPECT_EQ(firmware.variables().Find(u"QelZebSetup", engine_settings)->data[80], 2) << "refused";
  EXPECT_EQ(firmware.variables().Find(u"SIBoardItemControl", item_control)->data[7], 1) << "kept by default";
}

TEST_F(PostDevicesTest, SetupBytesAndTheFaceChangeOnlyTheirBytesOfSetup) {
  const uefi::Guid setup_guid = uefi::MakeGuid("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A");
  std::vector<uint8_t> stored(452, 0x11);
  firmware.variables().Seed(u"Setup", setup_guid, 7, stored);
  // The part before the colon is a decimal offset and the rest is pairs of hex digits, so 02, 01,
  // 5A and 00 land in bytes 3 to 6. The face switch sets byte 448 to 0.
  SetSwitches(u"face=advanced setup-bytes=3:02015a00");
  ApplyPostSettings();
  stored[448] = 0;
  stored[3] = 2;
  stored[4] = 1;
  stored[5] = 0x5A;
  stored[6] = 0;
  EXPECT_EQ(firmware.variables().Find(u"Setup", setup_guid)->data, stored);

  const struct {
    const char* what;
    std::u16string_view value;
  } refused[] = {
      {"no offset", u":00"}, {"no colon", u"300"},          {"no bytes", u"3:"},      {"an odd digit", u"3:0"},
      {"not hex", u"3:zz"},  {"past the end", u"451:0000"}, {"offset past", u"453:"}, {"a long offset", u"000003:00"},
  };
  // The buffer has 452 bytes, so 451 is the last valid offset: two bytes there run past the end,
  // while the single byte tried after this loop just fits.
  for (const auto& c : refused) {
    uint8_t setup[452] = {};
    EXPECT_FALSE(ApplySetupBytes(c.value, setup)) << c.what;
  }
  uint8_t setup[452] = {};
  EXPECT_TRUE(ApplySetupBytes(u"451:ff", setup));
  EXPECT_EQ(setup[451], 0xFF);
}

// A sound table for a 40 x 20 picture at (100, 50), and the picture's headers and pixels.
struct LogoTableFixture {
  std::vector<uint8_t> table = std::vector<uint8_t>(56, 0);
  // A 54-byte header, then 20 rows of 40 * 3 = 120 bytes. As 120 is a multiple of 4, the rows need
  // no padding.
  std::vector<uint8_t> picture = std::vector<uint8_t>(54 + 120 * 20, 0);

  LogoTableFixture() {
    std::memcpy(table.data(), "BGRT", 4);
    table[4] = 56;
    table[8] = 1;
    table[36] = 1;
    table[38] = 1;
    // Positions and sizes are little-endian fields of several bytes; these values fit in the
    // lowest one, and the zero fill covers the rest.
    table[48] = 100;
    table[52] = 50;
    Seal();
    picture[0] = 'B';
    picture[1] = 'M';
    picture[10] = 54;
    picture[18] = 40;
    picture[22] = 20;
    picture[26] = 1;
    picture[28] = 24;
  }
  // Sets the checksum so that the table adds up to 0 modulo 256. The old checksum has to be
  // cleared first or it would count towards the sum. For the sound table the bytes add up to 512,
  // so sum is 0 and 0x100 is cut to 0.
  void Seal() {
    table[9] = 0;
    uint8_t sum = 0;
    for (uint8_t byte : table) sum = static_cast<uint8_t>(sum + byte);
    table[9] = static_cast<uint8_t>(0x100 - sum);
  }
};

TEST(BootLogoCheck, AcceptsASoundTableAndNamesWhatIsWrong) {
  {
    LogoTableFixture sound;
    const BootLogoFinding found = CheckBootLogoTable(sound.table, sound.picture, 1024, 768);
    EXPECT_TRUE(found.problem.empty()) << found.problem;
    EXPECT_EQ(found.width, 40u);
    EXPECT_EQ(found.height, 20u);
    EXPECT_EQ(found.x, 100u);
    EXPECT_EQ(found.status, 1);
  }
  const struct {
    const char* what;
    // Each damage works on a fresh fixture, so a case shows one fault only. Changes to the table
    // that aim at a later check must call Seal, or the checksum would be reported instead.
    void (*damage)(LogoTableFixture&);
    std::string_view problem;
  } cases[] = {
      {"checksum", [](LogoTableFixture& f) { f.table[38] = 0; }, "checksum"},
      {"short table", [](LogoTableFixture& f) { f.table.resize(40); }, "not a 56-byte BGRT"},
      {"image type",
       [](LogoTableFixture& f) {
         f.table[39] = 1;
         f.Seal();
       },
       "version or image type"},
      {"no picture", [](LogoTableFixture& f) { f.picture[0] = 'X'; }, "no BMP at the image address"},
      {"32 bits", [](LogoTableFixture& f) { f.picture[28] = 32; }, "not an uncompressed 24-bit BMP"},
      {"pixels missing", [](LogoTableFixture& f) { f.picture.resize(200); }, "BMP shorter than its pixels"},
      {"off the screen",
       [](LogoTableFixture& f) {
         // The two bytes make x = 3 * 256 + 250 = 1018, and 1018 + 40 = 1058 goes past the
         // screen's width of 1024.
         f.table[48] = 250;
         f.table[49] = 3;
         f.Seal();
       },
       "picture off the screen"},
  };
  for (const auto& c : cases) {
    LogoTableFixture fixture;
    c.damage(fixture);
    EXPECT_EQ(CheckBootLogoTable(fixture.table, fixture.picture, 1024, 768).problem, c.problem) << c.what;
  }
}

}  // namespace
}  // namespace board
