// ImageResourceProtocol: the board's pictures by package GUID and 16-bit id (cursors among them). The cache asks
// it for a picture's encoded bytes (BMP, PNG or JPEG) and neither copies nor frees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

// The package of the pointer images; 2560 is the arrow, 2561 the hand.
inline constexpr uefi::Guid kCursorImagePackage = uefi::MakeGuid("CC5840D2-D8EA-459E-BAF4-349AC710EBBE");
inline constexpr uint16_t kCursorArrow = 2560;
inline constexpr uint16_t kCursorHand = 2561;

// Ids in these ranges are frames of a set, asked for by index.
inline constexpr uint16_t kFrameSetAFirst = 2384;  // index = id - 2385
inline constexpr uint16_t kFrameSetALast = 2414;
inline constexpr uint16_t kFrameSetBFirst = 2415;  // index = id - 2415
inline constexpr uint16_t kFrameSetBLast = 2444;
inline constexpr uint32_t kFrameSetKind = 28;

struct ImageResource {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("DE97C321-8C29-4AA7-8543-18F4C3949A18");
  using Reserved = void (*)();

  Reserved Reserved0[17];
  uefi::EfiStatus(EFIAPI* GetImage)(ImageResource* self, const uefi::Guid* package, uint16_t id, void** data,
                                    uint64_t* size);
  Reserved Reserved18;
  uefi::EfiStatus(EFIAPI* GetFrame)(ImageResource* self, const uefi::Guid* package, uint16_t id, uint32_t kind,
                                    int64_t index, void** data, uint64_t* size);
};
static_assert(offsetof(ImageResource, GetImage) == 136);
static_assert(offsetof(ImageResource, GetFrame) == 152);

}  // namespace protocols
