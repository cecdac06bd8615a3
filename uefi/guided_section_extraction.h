// GUIDed Section Extraction: opens a GUID-defined section. Each is installed under the GUID of the section
// definition that it opens, so the interface's type is known only for GUIDs that name such a definition.
#pragma once

#include <cstdint>

#include "uefi/guid.h"
#include "uefi/types.h"

namespace uefi {

struct GuidedSectionExtraction {
  EfiStatus(EFIAPI* ExtractSection)(GuidedSectionExtraction* self, const void* input_section, void** output_buffer,
                                    uint64_t* output_size, uint32_t* authentication_status);
};

// Bits of an authentication status.
namespace authentication {
inline constexpr uint32_t kPlatformOverride = 0x01;
inline constexpr uint32_t kImageSigned = 0x02;
inline constexpr uint32_t kNotTested = 0x04;
inline constexpr uint32_t kTestFailed = 0x08;
}  // namespace authentication

// The section definitions whose extraction protocols a platform installs: LZMA, LZMA with the x86 branch filter,
// a CRC-32 check and Brotli.
inline constexpr Guid kLzmaSectionGuid = MakeGuid("EE4E5898-3914-4259-9D6E-DC7BD79403CF");
inline constexpr Guid kLzmaX86SectionGuid = MakeGuid("D42AE6BD-1352-4BFB-909A-CA72A6EAE889");
inline constexpr Guid kCrc32SectionGuid = MakeGuid("FC1BCDB0-7D31-49AA-936A-A4600D9DD083");
inline constexpr Guid kBrotliSectionGuid = MakeGuid("3D532050-5CDA-4FD0-879E-0F7F630D5AFB");

}  // namespace uefi
