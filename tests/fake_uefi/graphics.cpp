/*
 * Emulates a display whose pixels live in a vector of 32-bit values. Protocol calls reach free
 * functions that find the owning object and forward to its methods. ReplaceModes sizes the frame
 * for its largest mode and then calls SetMode, which publishes the geometry in info_ and clears
 * the picture. Blt takes its bounds and row length from info_, so a mode must be set first; the
 * constructor sees to that.
 */
#include "tests/fake_uefi/graphics.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/status.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;

// The cast holds because protocol is the first member of Port.
Graphics& Of(uefi::GraphicsOutput* self) { return *reinterpret_cast<Graphics::Port*>(self)->owner; }

EFIAPI uefi::EfiStatus GopQueryMode(uefi::GraphicsOutput* self, uint32_t mode, uint64_t* size,
                                    uefi::GraphicsOutputModeInformation** info) {
  return Of(self).QueryMode(mode, size, info);
}
EFIAPI uefi::EfiStatus GopSetMode(uefi::GraphicsOutput* self, uint32_t mode) { return Of(self).SetMode(mode); }
EFIAPI uefi::EfiStatus GopBlt(uefi::GraphicsOutput* self, uefi::BltPixel* buffer, uefi::BltOperation operation,
                              uint64_t sx, uint64_t sy, uint64_t dx, uint64_t dy, uint64_t width, uint64_t height,
                              uint64_t delta) {
  return Of(self).Blt(buffer, operation, sx, sy, dx, dy, width, height, delta);
}

// Blue ends up in the low byte: red 0x33, green 0x22 and blue 0x11 pack to 0x00332211. The
// reserved byte is dropped and comes back as 0 from Unpack.
uint32_t Pack(const uefi::BltPixel& p) { return uint32_t{p.Red} << 16 | uint32_t{p.Green} << 8 | p.Blue; }
uefi::BltPixel Unpack(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 0};
}
}  // namespace

const std::vector<Graphics::Resolution>& Graphics::Modes() {
  static const std::vector<Resolution> modes = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  return modes;
}

Graphics::Graphics(Firmware& firmware, uint32_t mode) : firmware_(firmware) {
  port_.protocol = {GopQueryMode, GopSetMode, GopBlt, &mode_};
  port_.owner = this;
  // An index past the list falls back to 2, which is 1024x768.
  ReplaceModes(Modes(), mode < Modes().size() ? mode : 2);
}

void Graphics::ReplaceModes(std::vector<Resolution> modes, uint32_t start) {
  modes_ = std::move(modes);
  size_t largest = 0;
  // Room for the largest mode lets SetMode switch without reallocating, so FrameBufferBase stays
  // valid until the list is replaced. For the default modes that is 1280 * 1024 = 1310720 pixels.
  for (const Resolution& r : modes_) largest = std::max(largest, size_t{r.width} * r.height);
  frame_.assign(largest, 0);
  mode_.MaxMode = static_cast<uint32_t>(modes_.size());
  // Info points at the member, so what SetMode writes to info_ shows through the protocol without
  // another assignment.
  mode_.Info = &info_;
  mode_.SizeOfInfo = sizeof info_;
  mode_.FrameBufferBase = reinterpret_cast<uefi::PhysicalAddress>(frame_.data());
  SetMode(start);
}

uefi::GraphicsOutputModeInformation Graphics::InfoOf(uint32_t mode) const {
  // The index is not checked here; callers make sure mode is inside modes_.
  const Resolution& r = modes_[mode];
  uefi::GraphicsOutputModeInformation info{};
  info.HorizontalResolution = r.width;
  info.VerticalResolution = r.height;
  info.PixelFormat = uefi::PixelFormat::kBgrReserved8Bit;
  info.PixelsPerScanLine = r.width;
  return info;
}

uefi::EfiStatus Graphics::QueryMode(uint32_t mode, uint64_t* size_of_info, uefi::GraphicsOutputModeInformation** info) {
  if (size_of_info == nullptr || info == nullptr || mode >= modes_.size()) return kInvalidParameter.raw();
  // The caller owns the answer and frees it to the pool.
  auto* out = static_cast<uefi::GraphicsOutputModeInformation*>(
      firmware_.pool().AllocateForCaller(sizeof(uefi::GraphicsOutputModeInformation)));
  if (out == nullptr) return base::kOutOfResources.raw();
  *out = InfoOf(mode);
  *info = out;
  *size_of_info = sizeof *out;
  return 0;
}

uefi::EfiStatus Graphics::SetMode(uint32_t mode) {
  if (mode >= modes_.size()) return base::kUnsupported.raw();
  mode_.Mode = mode;
  info_ = InfoOf(mode);
  // Covers the current mode, not the whole vector: 1024 * 768 * 4 = 3145728 bytes.
  mode_.FrameBufferSize = uint64_t{info_.PixelsPerScanLine} * info_.VerticalResolution * 4;
  std::fill(frame_.begin(), frame_.end(), 0);
  return 0;
}

uefi::EfiStatus Graphics::Blt(uefi::BltPixel* buffer, uefi::BltOperation operation, uint64_t source_x,
                              uint64_t source_y, uint64_t destination_x, uint64_t destination_y, uint64_t width,
                              uint64_t height, uint64_t delta) {
  if (width == 0 || height == 0) return kInvalidParameter.raw();
  if (operation != uefi::BltOperation::kVideoToVideo && buffer == nullptr) return kInvalidParameter.raw();
  const uint64_t screen_w = info_.HorizontalResolution;
  const uint64_t screen_h = info_.VerticalResolution;
  // Subtracting after the x and y checks cannot wrap, whereas x + width could with 64-bit
  // arguments. On a 1024-pixel row, x = 1000 allows a width of 24 but not 25.
  const auto fits = [&](uint64_t x, uint64_t y) {
    return x <= screen_w && y <= screen_h && width <= screen_w - x && height <= screen_h - y;
  };
  // A zero delta means tightly packed rows: width 10 gives 40 bytes, a stride of 10 pixels.
  if (delta == 0) delta = width * sizeof(uefi::BltPixel);
  const uint64_t stride = delta / sizeof(uefi::BltPixel);
  const uint32_t line = info_.PixelsPerScanLine;
  switch (operation) {
    case uefi::BltOperation::kVideoFill: {
      if (!fits(destination_x, destination_y)) return kInvalidParameter.raw();
      const uint32_t value = Pack(buffer[0]);
      for (uint64_t y = 0; y < height; ++y) {
        std::fill_n(&frame_[(destination_y + y) * line + destination_x], width, value);
      }
      break;
    }
    case uefi::BltOperation::kVideoToBltBuffer:
      // Only the screen rectangle can be checked. The buffer's size is not passed in, so the
      // caller must make it cover the rows up to destination_y + height.
      if (!fits(source_x, source_y)) return kInvalidParameter.raw();
      for (uint64_t y = 0; y < height; ++y) {
        for (uint64_t x = 0; x < width; ++x) {
          buffer[(destination_y + y) * stride + destination_x + x] =
              Unpack(frame_[(source_y + y) * line + source_x + x]);
        }
      }
      break;
    case uefi::BltOperation::kBufferToVideo:
      if (!fits(destination_x, destination_y)) return kInvalidParameter.raw();
      for (uint64_t y = 0; y < height; ++y) {
        for (uint64_t x = 0; x < width; ++x) {
          frame_[(destination_y + y) * line + destination_x + x] = Pack(buffer[(source_y + y) * stride + source_x + x]);
        }
      }
      break;
    case uefi::BltOperation::kVideoToVideo: {
      if (!fits(source_x, source_y) || !fits(destination_x, destination_y)) return kInvalidParameter.raw();
      // Going through a copy keeps overlapping rectangles right, as in a scroll by a few rows,
      // where copying in place could overwrite source rows before they are read.
      std::vector<uint32_t> copy(width * height);
      for (uint64_t y = 0; y < height; ++y) {
        std::memcpy(&copy[y * width], &frame_[(source_y + y) * line + source_x], width * 4);
      }
      for (uint64_t y = 0; y < height; ++y) {
        std::memcpy(&frame_[(destination_y + y) * line + destination_x], &copy[y * width], width * 4);
      }
      break;
    }
    default:
      return kInvalidParameter.raw();
  }
  // Failed calls have returned by now, so the log holds completed transfers only.
  const bool reads_screen = operation == uefi::BltOperation::kVideoToBltBuffer;
  blts_.push_back(
      {operation, reads_screen ? source_x : destination_x, reads_screen ? source_y : destination_y, width, height});
  return 0;
}

}  // namespace fake
