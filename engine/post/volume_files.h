// The POST screen's pictures and sign-on record, read from the raw and freeform sections of files in the firmware
// volumes.
#pragma once

#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "base/result.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace engine {

inline constexpr uefi::Guid kBootLogoFile = uefi::MakeGuid("7BB28B99-61BB-11D5-9A5D-0090273FC14D");
inline constexpr uefi::Guid kTextBadgeFile = uefi::MakeGuid("63819805-67BB-46EF-AA8D-1524A19A01E4");
inline constexpr uefi::Guid kUhdHintFile = uefi::MakeGuid("88EAB212-C64F-4DE0-B83C-0DBE614EEACC");

// The first raw section of `file` in the volumes of `handles`, in their order. A volume that fails goes on to the
// next, except that kBufferTooSmall ends the search; none left: kNotFound. The caller frees the buffer.
base::Status ReadFvRawSection(const uefi::Guid& file, void** buffer, uint64_t* size,
                              std::span<const uefi::Handle> handles);

// The same over every firmware volume, into a buffer of the engine's own.
base::Result<base::Buffer> ReadVolumeRawFile(const uefi::Guid& file);

// The sign-on record: the first freeform section of its file that begins with the sign-on subtype, without it.
base::Result<base::Buffer> ReadSignOnSection();

}  // namespace engine
