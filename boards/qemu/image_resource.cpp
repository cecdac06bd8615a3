#include "boards/qemu/image_resource.h"

#include "protocols/image_resource.h"
#include "uefi/firmware.h"

namespace board {

bool IdsUniqueAcrossPackages(std::span<const BoardPicture> pictures) {
  for (size_t i = 0; i < pictures.size(); ++i) {
    for (size_t j = i + 1; j < pictures.size(); ++j) {
      if (pictures[i].id == pictures[j].id) return false;
    }
  }
  return true;
}

const BoardPicture* FindPicture(std::span<const BoardPicture> pictures, const uefi::Guid& package, uint16_t id) {
  for (const BoardPicture& picture : pictures) {
    if (picture.id == id && picture.package == package) return &picture;
  }
  return nullptr;
}

namespace {

struct Device {
  protocols::ImageResource protocol;
  uefi::Handle handle;
  std::span<const BoardPicture> pictures;
};

Device device = {};

uefi::EfiStatus EFIAPI GetImage(protocols::ImageResource* self, const uefi::Guid* package, uint16_t id, void** data,
                                uint64_t* size) {
  if (package == nullptr || data == nullptr || size == nullptr) return base::kInvalidParameter.raw();
  const Device& d = *reinterpret_cast<Device*>(self);
  const BoardPicture* picture = FindPicture(d.pictures, *package, id);
  if (picture == nullptr) return base::kNotFound.raw();
  *data = const_cast<uint8_t*>(picture->data.data());  // callers neither write nor free it
  *size = picture->data.size();
  return 0;
}

// The board has no animated pictures.
uefi::EfiStatus EFIAPI GetFrame(protocols::ImageResource* self, const uefi::Guid* package, uint16_t id, uint32_t kind,
                                int64_t index, void** data, uint64_t* size) {
  return base::kNotFound.raw();
}

}  // namespace

base::Result<void> ImageResourceDevice::Install(std::span<const BoardPicture> pictures) {
  if (!IdsUniqueAcrossPackages(pictures)) return base::kInvalidParameter;
  device = {};
  device.pictures = pictures;
  device.protocol.GetImage = GetImage;
  device.protocol.GetFrame = GetFrame;
  uefi::Handle handle = nullptr;
  const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(&handle, &protocols::ImageResource::kGuid,
                                                                       uefi::InterfaceType::kNative, &device.protocol);
  if (status != 0) return uefi::ToStatus(status);
  device.handle = handle;
  return {};
}

void ImageResourceDevice::Uninstall() {
  if (device.handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(device.handle, &protocols::ImageResource::kGuid, &device.protocol);
  device.handle = nullptr;
}

}  // namespace board
