// The board's firmware volume, which holds the driver. It travels at the end of the launcher's own image file
// (tools/volume/board_image.py): the launcher reads that file again, checks the trailer that says where the volume
// lies, makes the volume known to the platform's dispatcher and lets the dispatcher load what it holds.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/loaded_image.h"
#include "uefi/types.h"

namespace board {

struct PublishedVolume {
  uefi::Handle handle;
  uint64_t size;
  uefi::EfiStatus dispatch_status;  // EFI_NOT_FOUND: nothing was loaded
};

// Where the volume lies in the image file: offset and length, checked against the file's size.
struct VolumePlace {
  uint64_t offset;
  uint64_t length;
};
// file: the whole image file. Fails with EFI_NOT_FOUND without a trailer and EFI_VOLUME_CORRUPTED when the trailer
// or the volume header does not fit the file.
base::Result<VolumePlace> FindAttachedVolume(base::Bytes file);

// before_dispatch runs once the platform knows the volume and before its dispatcher loads the driver.
base::Result<PublishedVolume> PublishBoardVolume(const uefi::LoadedImage& launcher,
                                                 void (*before_dispatch)(uefi::Handle volume));

}  // namespace board
