// Graphics Output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

enum class PixelFormat : uint32_t { kRgbReserved8Bit, kBgrReserved8Bit, kBitMask, kBltOnly };

struct PixelBitmask {
  uint32_t RedMask;
  uint32_t GreenMask;
  uint32_t BlueMask;
  uint32_t ReservedMask;
};

struct GraphicsOutputModeInformation {
  uint32_t Version;
  uint32_t HorizontalResolution;
  uint32_t VerticalResolution;
  PixelFormat PixelFormat;
  PixelBitmask PixelInformation;
  uint32_t PixelsPerScanLine;
};
static_assert(sizeof(GraphicsOutputModeInformation) == 36);

struct GraphicsOutputMode {
  uint32_t MaxMode;
  uint32_t Mode;
  GraphicsOutputModeInformation* Info;
  uint64_t SizeOfInfo;
  PhysicalAddress FrameBufferBase;
  uint64_t FrameBufferSize;
};

// Blue, green, red, reserved: the order of a frame-buffer pixel.
struct BltPixel {
  uint8_t Blue;
  uint8_t Green;
  uint8_t Red;
  uint8_t Reserved;
};
static_assert(sizeof(BltPixel) == 4);

enum class BltOperation : uint32_t { kVideoFill, kVideoToBltBuffer, kBufferToVideo, kVideoToVideo };

struct GraphicsOutput {
  static constexpr Guid kGuid = MakeGuid("9042A9DE-23DC-4A38-96FB-7ADED080516A");

  EfiStatus(EFIAPI* QueryMode)(GraphicsOutput* self, uint32_t mode, uint64_t* size_of_info,
                               GraphicsOutputModeInformation** info);
  EfiStatus(EFIAPI* SetMode)(GraphicsOutput* self, uint32_t mode);
  EfiStatus(EFIAPI* Blt)(GraphicsOutput* self, BltPixel* buffer, BltOperation operation, uint64_t source_x,
                         uint64_t source_y, uint64_t destination_x, uint64_t destination_y, uint64_t width,
                         uint64_t height, uint64_t delta);
  GraphicsOutputMode* Mode;
};

}  // namespace uefi
