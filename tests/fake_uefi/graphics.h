// Graphics Output over a frame buffer in memory. The modes include 1024x768 as the first one 1024 pixels wide, as
// the reference board arranges it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "uefi/graphics_output.h"

namespace fake {

class Firmware;

class Graphics {
 public:
  struct Resolution {
    uint32_t width;
    uint32_t height;
  };
  struct BltCall {
    uefi::BltOperation operation;
    uint64_t x, y, width, height;  // the destination on screen, or the source for kVideoToBltBuffer
  };

  Graphics(Firmware& firmware, uint32_t mode);
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  uefi::GraphicsOutput* protocol() { return &port_.protocol; }
  uint32_t width() const { return info_.HorizontalResolution; }
  uint32_t height() const { return info_.VerticalResolution; }
  // A pixel as blue, green, red, reserved in a 32-bit value (0x00RRGGBB).
  uint32_t Pixel(uint32_t x, uint32_t y) const { return frame_[y * info_.PixelsPerScanLine + x]; }
  std::span<const uint32_t> frame() const { return {frame_.data(), size_t{width()} * height()}; }
  const std::vector<BltCall>& blts() const { return blts_; }
  void ClearLog() { blts_.clear(); }
  static const std::vector<Resolution>& Modes();
  // Replaces the mode list, for a monitor with other modes; the output starts in `start`.
  void ReplaceModes(std::vector<Resolution> modes, uint32_t start);

  // The services.
  uefi::EfiStatus QueryMode(uint32_t mode, uint64_t* size_of_info, uefi::GraphicsOutputModeInformation** info);
  uefi::EfiStatus SetMode(uint32_t mode);
  uefi::EfiStatus Blt(uefi::BltPixel* buffer, uefi::BltOperation operation, uint64_t source_x, uint64_t source_y,
                      uint64_t destination_x, uint64_t destination_y, uint64_t width, uint64_t height, uint64_t delta);

  struct Port {
    uefi::GraphicsOutput protocol;
    Graphics* owner;
  };

 private:
  uefi::GraphicsOutputModeInformation InfoOf(uint32_t mode) const;

  Firmware& firmware_;
  Port port_;
  uefi::GraphicsOutputMode mode_{};
  uefi::GraphicsOutputModeInformation info_{};
  std::vector<Resolution> modes_;
  std::vector<uint32_t> frame_;
  std::vector<BltCall> blts_;
};

}  // namespace fake
