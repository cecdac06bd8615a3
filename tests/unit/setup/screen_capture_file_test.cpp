#include "setup/tools/screen_capture_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codecs/bmp.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"

namespace {

constexpr uint32_t kWidth = 3;
constexpr uint32_t kHeight = 2;

// Two rows of three pixels, each byte telling its place: row, column, channel.
std::vector<uint8_t> ScreenCopy() {
  std::vector<uint8_t> copy;
  for (uint8_t y = 0; y < kHeight; ++y) {
    for (uint8_t x = 0; x < kWidth; ++x) {
      for (uint8_t channel = 0; channel < 4; ++channel) copy.push_back(static_cast<uint8_t>(y << 6 | x << 2 | channel));
    }
  }
  return copy;
}

class ScreenCaptureFile : public test::FirmwareTest {
 protected:
  base::Result<void> WriteTo(fake::FileSystem& volume, const std::vector<uint8_t>& copy) {
    uefi::FileProtocol* root = nullptr;
    uefi::FileProtocol* file = nullptr;
    EXPECT_EQ(volume.protocol()->OpenVolume(volume.protocol(), &root), 0u);
    EXPECT_EQ(root->Open(root, &file, u"\\260325140512.BMP",
                         uefi::kFileModeRead | uefi::kFileModeWrite | uefi::kFileModeCreate, 0),
              0u);
    const base::Result<void> written = setup::WriteBmpFile(*file, base::Bytes(copy), kWidth, kHeight);
    file->Close(file);
    root->Close(root);
    return written;
  }
};

TEST_F(ScreenCaptureFile, WritesTheScreenBottomUpAsA32BitBmp) {
  fake::FileSystem& stick = firmware.AddVolume();
  const std::vector<uint8_t> copy = ScreenCopy();
  ASSERT_TRUE(WriteTo(stick, copy));
  const std::vector<uint8_t> file = *stick.Read(u"\\260325140512.BMP");
  ASSERT_EQ(file.size(), 54u + copy.size());
  EXPECT_EQ(test::Hex("424D 4E000000 0000 0000 36000000 28000000 03000000 02000000 0100 2000 00000000 18000000 "
                      "00000000 00000000 00000000 00000000"),
            std::vector<uint8_t>(file.begin(), file.begin() + 54));
  // The last screen row comes first, its bytes unchanged.
  EXPECT_EQ(0, std::memcmp(file.data() + 54, copy.data() + kWidth * 4, kWidth * 4));
  EXPECT_EQ(0, std::memcmp(file.data() + 54 + kWidth * 4, copy.data(), kWidth * 4));

  const base::Result<codecs::Picture> picture = codecs::DecodeBmp(base::Bytes(file));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, kWidth);
  EXPECT_EQ(picture->height, kHeight);
}

TEST_F(ScreenCaptureFile, AFullOrFailingStickIsAFailure) {
  fake::FileSystem& full = firmware.AddVolume(u"FULL");
  full.capacity = 54 + kWidth * 4;  // room for the header and one row
  EXPECT_EQ(WriteTo(full, ScreenCopy()).status(), base::kVolumeFull);

  fake::FileSystem& failing = firmware.AddVolume(u"BAD", fake::UsbStickPath(2));
  failing.write_failure = base::kDeviceError;
  EXPECT_EQ(WriteTo(failing, ScreenCopy()).status(), base::kDeviceError);
}

// A file system that reports success for a write of fewer bytes than it was given.
struct ShortWriter {
  uefi::FileProtocol protocol{};
  ShortWriter() {
    protocol.Write = [](uefi::FileProtocol*, uint64_t* size, const void*) EFIAPI -> uefi::EfiStatus {
      *size /= 2;
      return 0;
    };
    protocol.Flush = [](uefi::FileProtocol*) EFIAPI -> uefi::EfiStatus { return 0; };
  }
};

TEST(ScreenCaptureWrite, AShortWriteIsAFailure) {
  ShortWriter writer;
  const std::vector<uint8_t> copy = ScreenCopy();
  EXPECT_EQ(setup::WriteBmpFile(writer.protocol, base::Bytes(copy), kWidth, kHeight).status(), base::kVolumeFull);
  EXPECT_EQ(setup::WriteBmpFile(writer.protocol, base::Bytes(copy).first(20), kWidth, kHeight).status(),
            base::kInvalidParameter);
}

TEST(ScreenCaptureName, IsTheVolumeAndTheTime) {
  EXPECT_EQ(setup::CaptureFileName(u"fs1:\\", uefi::Time{2019, 3, 25, 14, 5, 12, 0, 0, 0, 0, 0}),
            u"fs1:\\190325140512.BMP");
  EXPECT_EQ(setup::CaptureFileName(u"fs0:\\", uefi::Time{2000, 12, 1, 0, 0, 9, 0, 0, 0, 0, 0}),
            u"fs0:\\001201000009.BMP");
}

}  // namespace
