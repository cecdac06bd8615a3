#include "setup/tools/volume_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/firmware_test.h"

namespace {

using setup::VolumeList;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A SATA disk, then a USB stick, then a CD-ROM behind a USB port.
std::vector<uint8_t> SataDiskPath() {
  return fake::PciDevicePath(0x1F, 2, {uefi::device_path::kMessaging, 0x12, 10, 0, 0, 0, 0xFF, 0xFF, 0, 0});
}
std::vector<uint8_t> UsbCdromPath() {
  std::vector<uint8_t> nodes = {uefi::device_path::kMessaging, 0x05, 6,  0, 3, 0,
                                uefi::device_path::kMedia,     0x02, 24, 0};
  nodes.resize(nodes.size() + 20, 0);
  return fake::PciDevicePath(0x1D, 0, nodes);
}

class Volumes : public test::FirmwareTest {};

TEST_F(Volumes, NameEveryVolumeAndOfferOnlyUsbDrives) {
  firmware.AddVolume(u"DISK", SataDiskPath());
  fake::FileSystem& stick = firmware.AddVolume(u"STICK");
  stick.capacity = 30u << 20;
  firmware.AddVolume(u"CDROM", UsbCdromPath());
  firmware.AddVolume(u"A LABEL OF SIXTEEN", fake::UsbStickPath(4));

  base::Result<VolumeList> list = VolumeList::Build();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->volumes().size(), 4u);
  EXPECT_EQ(list->volumes()[0].name, u"fs0:\\");
  EXPECT_FALSE(list->volumes()[0].usb);
  EXPECT_FALSE(list->volumes()[2].usb) << "a CD-ROM behind a USB port";
  ASSERT_EQ(list->usb_count(), 2u);
  EXPECT_EQ(list->usb_volume(0), 1u);
  EXPECT_EQ(list->usb_label(0).rfind(u"fs1:\\ [USB ", 0), 0u);
  EXPECT_EQ(list->usb_label(1), u"fs3:\\") << "a label longer than 15 characters leaves the size out";
  EXPECT_EQ(list->volumes()[3].label, u"fs3:\\");
}

TEST_F(Volumes, NoFileSystemIsUnsupported) { EXPECT_EQ(VolumeList::Build().status(), base::kUnsupported); }

TEST_F(Volumes, PathsNameTheirVolume) {
  const struct {
    std::u16string_view path;
    std::optional<uint64_t> number;
  } cases[] = {
      {u"fs12:\\x", 12},
      {u"fs:\\x", 0},
      {u"fs1:\\BIOS\\A.CAP", 1},
      {u"no colon", std::nullopt},
      {u"fs99999999999999999999:\\", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setup::ParseVolumeNumber(c.path), c.number) << std::string(c.path.begin(), c.path.end());

  fake::FileSystem& stick = firmware.AddVolume();
  stick.AddFile(u"\\BIOS\\A.CAP", Bytes("capsule"));
  base::Result<VolumeList> list = VolumeList::Build();
  ASSERT_TRUE(list.ok());
  base::Result<setup::VolumeFile> file = setup::OpenVolumeFile(*list, u"fs0:\\BIOS\\A.CAP", uefi::kFileModeRead);
  ASSERT_TRUE(file.ok());
  base::Result<base::Buffer> contents = setup::ReadWholeFile(**file);
  ASSERT_TRUE(contents.ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents->data()), contents->size()), "capsule");
  EXPECT_EQ(setup::OpenVolumeFile(*list, u"fs1:\\BIOS\\A.CAP", uefi::kFileModeRead).status(), base::kNotFound);
  EXPECT_EQ(setup::OpenVolumeFile(*list, u"fs0:A.CAP", uefi::kFileModeRead).status(), base::kNotFound);
}

TEST_F(Volumes, ListingKeepsFoldersAndMatchingFiles) {
  fake::FileSystem& stick = firmware.AddVolume();
  stick.AddFolder(u"\\BIOS\\OLD");
  for (const char16_t* name : {u"\\BIOS\\Bios.CAP", u"\\BIOS\\new.cap", u"\\BIOS\\OLD.Cap", u"\\BIOS\\readme.txt",
                               u"\\BIOS\\UPDATE.cap.bak"}) {
    stick.AddFile(name, Bytes("12345"));
  }
  base::Result<VolumeList> list = VolumeList::Build();
  ASSERT_TRUE(list.ok());
  const std::u16string_view patterns[] = {u".cap", u".CAP"};
  base::Result<std::vector<setup::DirectoryEntry>> listing = setup::ListDirectory(*list, u"fs0:\\BIOS\\", patterns);
  ASSERT_TRUE(listing.ok());
  std::vector<std::u16string> names;
  for (const setup::DirectoryEntry& e : *listing) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"OLD", u"Bios.CAP", u"new.cap", u"UPDATE.cap.bak"}));
  EXPECT_TRUE((*listing)[0].folder);
  EXPECT_EQ((*listing)[1].size, 5u);

  EXPECT_FALSE(setup::ListDirectory(*list, u"fs0:\\MISSING\\", patterns).ok()) << "a failed listing is reported";
}

TEST_F(Volumes, BrowserRowsAndFolders) {
  setup::DirectoryEntry file{u"A.CAP", false, 16777216, {}};
  file.time.Year = 2019;
  file.time.Month = 3;
  file.time.Day = 25;
  file.time.Hour = 14;
  file.time.Minute = 5;
  EXPECT_EQ(setup::ListingDate(file.time), u"03/25/2019 14:05");
  EXPECT_EQ(setup::ListingRow(file), u"03/25/2019 14:05       16777216        A.CAP");
  setup::DirectoryEntry folder{u"BIOS", true, 0, file.time};
  EXPECT_EQ(setup::ListingRow(folder), u"03/25/2019 14:05          <DIR>        BIOS");

  EXPECT_EQ(setup::EnterFolder(u"fs0:\\BIOS\\", u".."), u"fs0:\\");
  EXPECT_EQ(setup::EnterFolder(u"fs0:\\A\\B\\", u".."), u"fs0:\\A\\");
  EXPECT_EQ(setup::EnterFolder(u"fs0:\\", u".."), u"fs0:\\");
  EXPECT_EQ(setup::EnterFolder(u"fs0:\\", u"BIOS"), u"fs0:\\BIOS\\");
  EXPECT_EQ(setup::EnterFolder(u"fs0:\\", std::u16string(400, u'x')), std::nullopt);
}

TEST_F(Volumes, ReplacingWritesTheNewFileBeforeTheOldGoes) {
  fake::FileSystem& stick = firmware.AddVolume();
  stick.AddFile(u"\\A.CMO", Bytes("the older and longer profile"));
  base::Result<VolumeList> list = VolumeList::Build();
  ASSERT_TRUE(list.ok());

  ASSERT_TRUE(setup::ReplaceVolumeFile(*list, u"fs0:\\A.CMO", base::Bytes(Bytes("second"))).ok());
  EXPECT_EQ(stick.Read(u"\\A.CMO"), Bytes("second")) << "nothing of the longer file stays";
  EXPECT_FALSE(stick.Exists(u"\\A.CMO.new"));

  // A write that fails leaves the old file as it was.
  stick.write_failure = base::kDeviceError;
  EXPECT_FALSE(setup::ReplaceVolumeFile(*list, u"fs0:\\A.CMO", base::Bytes(Bytes("third"))).ok());
  EXPECT_EQ(stick.Read(u"\\A.CMO"), Bytes("second"));
  stick.write_failure = base::kSuccess;

  // So does a volume too full for the whole file: a short write is no success.
  stick.capacity = 10;
  EXPECT_EQ(setup::ReplaceVolumeFile(*list, u"fs0:\\A.CMO", base::Bytes(Bytes("a profile too long"))).status(),
            base::kVolumeFull);
  EXPECT_EQ(stick.Read(u"\\A.CMO"), Bytes("second"));
  EXPECT_FALSE(stick.Exists(u"\\A.CMO.new"));
}

}  // namespace
