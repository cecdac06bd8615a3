// The File protocol rules that code reading and writing a stick relies on.
#include <gtest/gtest.h>

#include <cstring>

#include "base/status.h"
#include "tests/support/firmware_test.h"
#include "uefi/file_info.h"
#include "uefi/firmware.h"
#include "uefi/simple_file_system.h"

namespace {

using test::FirmwareTest;

// Gives each test a volume holding one two-byte boot file, with the volume's root folder already
// open.
class Files : public FirmwareTest {
 protected:
  Files() : stick(firmware.AddVolume()) {
    stick.AddFile(u"\\EFI\\BOOT\\BOOTX64.EFI", {'M', 'Z'});
    auto fs = uefi::HandleProtocol<uefi::SimpleFileSystem>(stick.handle());
    EXPECT_TRUE(fs.ok());
    EXPECT_EQ((*fs)->OpenVolume(*fs, &root), 0u);
  }
  // The root handle is closed before the base class tears the firmware down.
  void TearDown() override {
    root->Close(root);
    FirmwareTest::TearDown();
  }
  fake::FileSystem& stick;
  uefi::FileProtocol* root = nullptr;
};

TEST_F(Files, WrittenFilesReadBackAndNamesIgnoreCase) {
  uefi::FileProtocol* file = nullptr;
  // Creating a file takes read, write and create together; the refused modes are tested separately
  // below.
  ASSERT_EQ(root->Open(root, &file, u"shot.bmp", uefi::kFileModeRead | uefi::kFileModeWrite | uefi::kFileModeCreate, 0),
            0u);
  // The size goes in as the number of bytes to write, here without the terminator of the literal.
  uint64_t size = 5;
  ASSERT_EQ(file->Write(file, &size, "hello"), 0u);
  file->Close(file);
  EXPECT_EQ(stick.Read(u"\\SHOT.BMP"), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));

  // A leading backslash starts at the volume's root, and the lower-case path finds the upper-case
  // file.
  ASSERT_EQ(root->Open(root, &file, u"\\efi\\boot\\bootx64.efi", uefi::kFileModeRead, 0), 0u);
  char buffer[8] = {};
  // The size goes in as the buffer's room and comes back as the bytes read, 8 in and 2 out, so it
  // has to be set again before each read.
  size = sizeof buffer;
  ASSERT_EQ(file->Read(file, &size, buffer), 0u);
  EXPECT_EQ(size, 2u);
  size = sizeof buffer;
  EXPECT_EQ(file->Read(file, &size, buffer), 0u);
  EXPECT_EQ(size, 0u) << "at the end a read gives nothing";
  size = 1;
  EXPECT_EQ(file->Write(file, &size, "x"), base::kAccessDenied.raw()) << "opened for reading";
  file->Close(file);
}

TEST_F(Files, OpenRefusesBadModesAndMissingPaths) {
  uefi::FileProtocol* file = nullptr;
  // Write without read, and create without write, are refused as modes before it matters that the
  // file does not exist.
  EXPECT_EQ(root->Open(root, &file, u"new", uefi::kFileModeWrite, 0), base::kInvalidParameter.raw());
  EXPECT_EQ(root->Open(root, &file, u"new", uefi::kFileModeRead | uefi::kFileModeCreate, 0),
            base::kInvalidParameter.raw());
  EXPECT_EQ(root->Open(root, &file, u"missing", uefi::kFileModeRead, 0), base::kNotFound.raw());
  // Create makes only the last element of a path; a missing parent folder is an error.
  EXPECT_EQ(root->Open(root, &file, u"\\NO\\SUCH\\FOLDER\\new",
                       uefi::kFileModeRead | uefi::kFileModeWrite | uefi::kFileModeCreate, 0),
            base::kNotFound.raw());
  // The mode used next is a valid one, so the refusal comes from the volume.
  stick.read_only = true;
  EXPECT_EQ(root->Open(root, &file, u"new", uefi::kFileModeRead | uefi::kFileModeWrite | uefi::kFileModeCreate, 0),
            base::kWriteProtected.raw());
  // None of the five failed opens may leave a handle open.
  EXPECT_EQ(stick.open_count(), 1u) << "only the root is open";
}

TEST_F(Files, AFolderListsOneInfoRecordPerRead) {
  stick.AddFile(u"\\EFI\\BOOT\\README", {});
  uefi::FileProtocol* folder = nullptr;
  ASSERT_EQ(root->Open(root, &folder, u"EFI\\BOOT", uefi::kFileModeRead, 0), 0u);
  std::vector<std::u16string> names;
  // The record is read through a FileInfo pointer, so the byte array needs that structure's
  // alignment.
  alignas(8) uint8_t record[256];
  // Too small on purpose. The size comes back as 80 fixed bytes plus the name with its terminator,
  // 12 characters of 2 bytes: 104. The failed read does not move on, so the loop below still gets
  // this entry first.
  uint64_t size = 8;
  EXPECT_EQ(folder->Read(folder, &size, record), base::kBufferTooSmall.raw());
  EXPECT_EQ(size, 80 + sizeof(u"BOOTX64.EFI"));
  for (;;) {
    size = sizeof record;
    ASSERT_EQ(folder->Read(folder, &size, record), 0u);
    // A successful read of size zero marks the end of the folder.
    if (size == 0) break;
    names.emplace_back(reinterpret_cast<uefi::FileInfo*>(record)->FileName);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"BOOTX64.EFI", u"README"}));
  folder->Close(folder);
}

TEST_F(Files, InjectedWriteFailuresAndAFullVolume) {
  uefi::FileProtocol* file = nullptr;
  ASSERT_EQ(
      root->Open(root, &file, u"profile.bin", uefi::kFileModeRead | uefi::kFileModeWrite | uefi::kFileModeCreate, 0),
      0u);
  uint64_t size = 4;
  stick.write_failure = base::kDeviceError;
  EXPECT_EQ(file->Write(file, &size, "data"), base::kDeviceError.raw());
  // The injected failure is taken away so that the next status comes from the capacity: 4 bytes do
  // not fit in 3.
  stick.write_failure = base::kSuccess;
  stick.capacity = 3;
  EXPECT_EQ(file->Write(file, &size, "data"), base::kVolumeFull.raw());
  // The handle is gone after this, so no Close follows.
  EXPECT_EQ(file->Delete(file), 0u) << "a delete closes the handle too";
  EXPECT_FALSE(stick.Exists(u"\\profile.bin"));
}

}  // namespace
