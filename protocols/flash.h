// FlashProtocol: the driver that writes a firmware image into the board's flash part. The running firmware carries
// one, whose Validate decides whether an image may be flashed at all; every capsule carries another, for the image
// it holds. The flash tool asks the running one to validate a capsule before the capsule's own driver is loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// What the driver tells about the image it flashes, and where it counts its progress. Packed: the tool reads the
// fields at these byte offsets.
#pragma pack(push, 1)
struct FlashDriverData {
  uint8_t reserved0[25];
  const char* version_major;  // "10"
  const char* version_minor;  // "03"
  uint8_t reserved1[8];
  const char* release_date;  // "03/25/2019"
  uint8_t reserved2[4];
  uint32_t* mode;      // the tool writes kFlashMode here before each Validate and Flash
  uint32_t* progress;  // counted down while flashing
  const char* model;
  const char* error_text;  // after a failed Flash
};
#pragma pack(pop)
static_assert(offsetof(FlashDriverData, version_major) == 25);
static_assert(offsetof(FlashDriverData, version_minor) == 33);
static_assert(offsetof(FlashDriverData, release_date) == 49);
static_assert(offsetof(FlashDriverData, mode) == 61);
static_assert(offsetof(FlashDriverData, progress) == 69);
static_assert(offsetof(FlashDriverData, model) == 77);
static_assert(offsetof(FlashDriverData, error_text) == 85);

inline constexpr uint32_t kFlashMode = 0x00040101;
inline constexpr uint32_t kFlashArgument = 16;

// Called by the driver as it goes; the tool repaints from it.
using FlashProgressCallback = void(EFIAPI*)();

struct FlashProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("87D4C966-0B3D-486B-8D53-E5D1C9D82E40");

  uint64_t revision;
  FlashDriverData* data;
  // Both take the whole capsule as read, header first; the capsule header states its length. 0 is success.
  uint32_t(EFIAPI* Flash)(const void* image, FlashProgressCallback progress, uint32_t argument);
  uint32_t(EFIAPI* Validate)(const void* image, FlashProgressCallback progress, uint32_t argument);
};
static_assert(offsetof(FlashProtocol, Flash) == 16);
static_assert(offsetof(FlashProtocol, Validate) == 24);

// The capsule that carries a firmware image and its flash driver.
namespace capsule {
inline constexpr uefi::Guid kFirmwareCapsule = uefi::MakeGuid("4A3CA68B-7723-48FB-803D-578CC1FEC44D");
inline constexpr size_t kImageSizeOffset = 24;    // u32: the whole capsule's length
inline constexpr size_t kImageOffsetOffset = 28;  // u16: where the firmware image starts
inline constexpr size_t kMinimumHeader = 30;
// The flash driver: the PE32 section of this file inside the firmware image.
inline constexpr uefi::Guid kFlashDriverFile = uefi::MakeGuid("97AF1D95-203C-42DE-8D6B-D13EB7E5A55A");
inline constexpr uint8_t kPe32Section = 0x10;
}  // namespace capsule

}  // namespace protocols
