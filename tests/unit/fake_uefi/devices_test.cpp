// The console, frame buffer and firmware volume as the driver meets them.
#include <gtest/gtest.h>

#include "base/status.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/loaded_image.h"

namespace {

using test::FirmwareTest;
using Devices = FirmwareTest;

TEST_F(Devices, TextOutputKeepsTheGridAndLogsEachCellWritten) {
  uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut;
  out->SetAttribute(out, 0x1F);
  // "a" and "b" fill columns 78 and 79, the last two of the row. The wide character needs two
  // cells, so it takes columns 0 and 1 of row 1, and the line break moves the cursor to row 2.
  out->SetCursorPosition(out, 78, 0);
  EXPECT_EQ(out->OutputString(out, u"ab\u4E2D\r\n"), 0u);
  EXPECT_EQ(firmware.console().At(78, 0).character, u'a');
  EXPECT_EQ(firmware.console().At(0, 1).character, u'\u4E2D') << "a wide character wraps as a whole";
  EXPECT_TRUE(firmware.console().At(1, 1).wide_tail);
  EXPECT_EQ(firmware.console().At(0, 1).attribute, 0x1F);
  // The wide character counts as one write although it covers two cells.
  EXPECT_EQ(firmware.console().writes().size(), 3u);
  EXPECT_EQ(firmware.console().mode().CursorRow, 2);
  // Columns run from 0 to 79 in this mode, so 80 is the first one refused.
  EXPECT_EQ(out->SetCursorPosition(out, 80, 0), base::kUnsupported.raw());
  EXPECT_EQ(out->SetAttribute(out, 0x80), base::kUnsupported.raw());
  uint64_t columns = 0, rows = 0;
  EXPECT_EQ(out->QueryMode(out, 1, &columns, &rows), base::kUnsupported.raw());
  ASSERT_EQ(out->QueryMode(out, 2, &columns, &rows), 0u);
  // One number checks both results: 100 columns and 31 rows.
  EXPECT_EQ(columns * 1000 + rows, 100031u);
}

TEST_F(Devices, KeysComeInOrderAndWaitForKeySeesThem) {
  uefi::SimpleTextInput* in = uefi::Fw().system->ConIn;
  uefi::InputKey key{};
  EXPECT_EQ(in->ReadKeyStroke(in, &key), base::kNotReady.raw());
  EXPECT_EQ(uefi::Boot().CheckEvent(in->WaitForKey), base::kNotReady.raw());
  firmware.keyboard().Type(u"ab");
  firmware.keyboard().PressScan(uefi::scan::kF2);
  EXPECT_EQ(uefi::Boot().CheckEvent(in->WaitForKey), 0u);
  std::u16string typed;
  uint16_t last_scan = 0;
  // Reading removes keys until the queue is empty and the call stops returning success. F2 has no
  // character, so it shows up just in last_scan.
  while (in->ReadKeyStroke(in, &key) == 0) {
    if (key.UnicodeChar != 0) typed.push_back(key.UnicodeChar);
    last_scan = key.ScanCode;
  }
  EXPECT_EQ(typed, u"ab");
  EXPECT_EQ(last_scan, uefi::scan::kF2);
}

TEST_F(Devices, GraphicsStartsAt1024x768AndBltsAreBounded) {
  uefi::GraphicsOutput* gop = static_cast<uefi::GraphicsOutput*>(
      firmware.handles().Find(firmware.graphics_handle(), uefi::GraphicsOutput::kGuid));
  ASSERT_NE(gop, nullptr);
  EXPECT_EQ(gop->Mode->Info->HorizontalResolution, 1024u);
  EXPECT_EQ(gop->Mode->Info->VerticalResolution, 768u);
  // The fields are in the order blue, green, red, reserved, so this pixel reads back as 0xFF0000.
  uefi::BltPixel red{0, 0, 0xFF, 0};
  // The fill covers x 10 to 13 and y 20 to 21. Pixel (13, 21) is its last corner and (14, 21) the
  // first one outside.
  EXPECT_EQ(gop->Blt(gop, &red, uefi::BltOperation::kVideoFill, 0, 0, 10, 20, 4, 2, 0), 0u);
  EXPECT_EQ(firmware.graphics().Pixel(13, 21), 0xFF0000u);
  EXPECT_EQ(firmware.graphics().Pixel(14, 21), 0u);
  // 1020 + 5 is 1025, one pixel past the right edge, and the call is refused rather than clipped.
  EXPECT_EQ(gop->Blt(gop, &red, uefi::BltOperation::kVideoFill, 0, 0, 1020, 0, 5, 1, 0), base::kInvalidParameter.raw());
  // A copy within the screen needs no buffer, so null is accepted. The block's far corner moves
  // from (13, 21) to (3, 1).
  EXPECT_EQ(gop->Blt(gop, nullptr, uefi::BltOperation::kVideoToVideo, 10, 20, 0, 0, 4, 2, 0), 0u);
  EXPECT_EQ(firmware.graphics().Pixel(3, 1), 0xFF0000u);

  uefi::GraphicsOutputModeInformation* info = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(gop->QueryMode(gop, 0, &size, &info), 0u);
  EXPECT_EQ(info->HorizontalResolution, 640u);
  // QueryMode allocates the information block and leaves freeing it to the caller.
  uefi::Boot().FreePool(info);
}

TEST_F(Devices, TheDriverReadsItsOwnSectionsInstanceByInstance) {
  firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                            {{uefi::section::kRaw, {1, 2}}, {uefi::section::kPe32, {9}}, {uefi::section::kRaw, {3}}});
  auto* image = static_cast<uefi::LoadedImage*>(firmware.handles().Find(firmware.image(), uefi::LoadedImage::kGuid));
  ASSERT_NE(image, nullptr);
  const auto* node = reinterpret_cast<const uint8_t*>(image->FilePath);
  ASSERT_EQ(node[0], uefi::device_path::kMedia);
  ASSERT_EQ(node[1], uefi::device_path::kMediaFirmwareFile);
  // A device path node starts with type, subtype and a two-byte length, so the file's GUID begins
  // at byte 4.
  const uefi::Guid file = uefi::GuidFromBytes(node + 4);
  auto* volume =
      static_cast<uefi::FirmwareVolume2*>(firmware.handles().Find(image->DeviceHandle, uefi::FirmwareVolume2::kGuid));
  ASSERT_NE(volume, nullptr);

  std::vector<std::vector<uint8_t>> raw;
  for (uint64_t instance = 0;; ++instance) {
    // A null buffer asks ReadSection to allocate one, which is why each round frees it after
    // copying.
    void* buffer = nullptr;
    uint64_t size = 0;
    uint32_t authentication = 0;
    const uefi::EfiStatus status =
        volume->ReadSection(volume, &file, uefi::section::kRaw, instance, &buffer, &size, &authentication);
    // Not found is the normal end of the loop; any other error fails the test.
    if (status == base::kNotFound.raw()) break;
    ASSERT_EQ(status, 0u);
    const auto* bytes = static_cast<uint8_t*>(buffer);
    raw.emplace_back(bytes, bytes + size);
    uefi::Boot().FreePool(buffer);
  }
  EXPECT_EQ(raw, (std::vector<std::vector<uint8_t>>{{1, 2}, {3}}));
}

TEST_F(Devices, TheSimulatedMachineKeepsCmosAndCountsTimeInTheTsc) {
  uefi::HardwareAccess& machine = uefi::Hardware();
  // The top bit of the index port masks the NMI and is not part of the index, so 0x8E selects
  // 0x0E.
  machine.Out8(0x70, 0x80 | 0x0E);  // NMI masked, index 0x0E
  machine.Out8(0x71, 0x5A);
  EXPECT_EQ(firmware.hardware().cmos[0x0E], 0x5A);
  machine.Out8(0x72, 0x10);
  // The second port pair reaches the upper 128 bytes, so index 0x10 lands at 0x80 + 0x10 = 0x90.
  machine.Out8(0x73, 0xA5);
  EXPECT_EQ(firmware.hardware().cmos[0x90], 0xA5);
  // Each pair keeps its own index: using 0x72 did not move the one set through 0x70.
  EXPECT_EQ(machine.In8(0x71), 0x5A);

  const uint64_t before = machine.ReadTimeStampCounter();
  uefi::Boot().Stall(1000);
  // Stall takes microseconds, so 1000 is one millisecond, or a thousandth of the ticks per second.
  // The simulated clock makes an exact comparison possible.
  EXPECT_EQ(machine.ReadTimeStampCounter() - before, firmware.hardware().tsc_frequency / 1000);

  machine.MmioWrite32(0xFED00000, 0x11223344);
  // The value is stored low byte first as 44 33 22 11, so the byte at offset 1 is 0x33.
  EXPECT_EQ(machine.MmioRead8(0xFED00001), 0x33);
  EXPECT_EQ(machine.MmioRead32(0xFED10000), 0xFFFFFFFFu) << "nothing there reads as all ones";
}

}  // namespace
