/*
 * Fetches image bytes from firmware volumes, through the reader handed in, and from the board's
 * image resource protocol, reporting failures as status results.
 */
#include "gui/runtime/firmware_images.h"

#include "protocols/image_resource.h"
#include "uefi/firmware.h"

namespace gui {

base::Result<base::Buffer> FirmwareImageSources::ReadFirmwareFile(const uefi::Guid& file) {
  // The reader is optional; without one this source is simply unsupported.
  if (volumes_ == nullptr) return base::kUnsupported;
  return volumes_->ReadRawSection(file);
}

base::Result<base::Bytes> FirmwareImageSources::ReadResource(const uefi::Guid& package, uint16_t id) {
  // Located anew every time: the board may publish it late.
  protocols::ImageResource* resources = TRY(uefi::LocateProtocol<protocols::ImageResource>());
  void* data = nullptr;
  uint64_t size = 0;
  uefi::EfiStatus status;
  // An id in either frame range asks for one frame of a set, numbered by subtracting that range's
  // constant from the id; other ids ask for a single image.
  if (id >= protocols::kFrameSetAFirst && id <= protocols::kFrameSetALast) {
    status = resources->GetFrame(resources, &package, id, protocols::kFrameSetKind, static_cast<int64_t>(id) - 2385,
                                 &data, &size);
  } else if (id >= protocols::kFrameSetBFirst && id <= protocols::kFrameSetBLast) {
    status = resources->GetFrame(resources, &package, id, protocols::kFrameSetKind, static_cast<int64_t>(id) - 2415,
                                 &data, &size);
  } else {
    status = resources->GetImage(resources, &package, id, &data, &size);
  }
  if (status != 0) return uefi::ToStatus(status);
  // Success without data counts as not found, so callers never receive an empty image.
  if (data == nullptr || size == 0) return base::kNotFound;
  return base::Bytes(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
}

}  // namespace gui
