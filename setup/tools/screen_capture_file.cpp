/*
 * Lays out a screen copy as a complete bitmap in memory and sends it to an open file in one write.
 * WriteBmpFile checks the sizes, puts the header and the flipped rows into one buffer, then writes
 * and flushes it, stopping at the first failure. The file's name is built separately, from a
 * volume name and a clock reading.
 */
#include "setup/tools/screen_capture_file.h"

#include <cstring>

#include "base/buffer.h"

namespace setup {

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint16_t kBitsPerPixel = 32;
constexpr size_t kBytesPerPixel = 4;

// Low byte first: a width of 1024 (0x400) becomes 00 04 00 00.
void PutLe(std::array<uint8_t, kBmpHeaderSize>& header, size_t at, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) header[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutTwoDigits(std::u16string& out, unsigned value) {
  out.push_back(static_cast<char16_t>(u'0' + value / 10 % 10));
  out.push_back(static_cast<char16_t>(u'0' + value % 10));
}

}  // namespace

std::array<uint8_t, kBmpHeaderSize> ScreenBmpHeader(uint32_t width, uint32_t height) {
  // The header's size fields hold 32 bits; WriteBmpFile refuses larger copies before it calls
  // this.
  const uint32_t image_size = width * height * kBytesPerPixel;
  std::array<uint8_t, kBmpHeaderSize> header{};
  header[0] = 'B';
  header[1] = 'M';
  PutLe(header, 2, kBmpHeaderSize + image_size, 4);
  PutLe(header, 10, kBmpHeaderSize, 4);
  PutLe(header, 14, kInfoHeaderSize, 4);
  PutLe(header, 18, width, 4);
  PutLe(header, 22, height, 4);  // positive: bottom-up
  PutLe(header, 26, 1, 2);
  PutLe(header, 28, kBitsPerPixel, 2);
  PutLe(header, 34, image_size, 4);
  return header;
}

base::Result<void> WriteWhole(uefi::FileProtocol& file, base::Bytes bytes) {
  uint64_t size = bytes.size();
  TRY(base::Check(uefi::ToStatus(file.Write(&file, &size, bytes.data()))));
  // A write can report success and still have taken fewer bytes.
  if (size != bytes.size()) return base::kVolumeFull;
  return {};
}

base::Result<void> WriteBmpFile(uefi::FileProtocol& file, base::Bytes copy, uint32_t width, uint32_t height) {
  const size_t row = size_t{width} * kBytesPerPixel;
  // The zero tests come first because the divisions by `row` depend on them. At 1024 by 768 a row
  // is 4096 bytes, so only a copy of 3145728 bytes passes.
  if (width == 0 || height == 0 || copy.size() / row != height || copy.size() % row != 0 ||
      copy.size() > UINT32_MAX - kBmpHeaderSize) {
    return base::kInvalidParameter;
  }
  // The whole file in one buffer and one write: a write a row is slow on a USB stick.
  base::Buffer image = TRY(base::Buffer::Allocate(kBmpHeaderSize + copy.size()));
  const std::array<uint8_t, kBmpHeaderSize> header = ScreenBmpHeader(width, height);
  std::memcpy(image.data(), header.data(), header.size());
  uint8_t* pixels = image.data() + kBmpHeaderSize;
  // With three rows, 0, 1 and 2 land in places 2, 1 and 0.
  for (size_t y = 0; y < height; ++y) std::memcpy(pixels + (height - 1 - y) * row, copy.data() + y * row, row);
  TRY(WriteWhole(file, image.span()));
  TRY(base::Check(uefi::ToStatus(file.Flush(&file))));
  return {};
}

std::u16string CaptureFileName(std::u16string_view volume, const uefi::Time& time) {
  std::u16string name(volume);
  PutTwoDigits(name, time.Year % 100);  // the years of this century
  PutTwoDigits(name, time.Month);
  PutTwoDigits(name, time.Day);
  PutTwoDigits(name, time.Hour);
  PutTwoDigits(name, time.Minute);
  PutTwoDigits(name, time.Second);
  name += u".BMP";
  return name;
}

}  // namespace setup
