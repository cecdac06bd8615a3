#include "engine/post/volume_files.h"

#include "engine/post/sign_on.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace engine {

base::Status ReadFvRawSection(const uefi::Guid& file, void** buffer, uint64_t* size,
                              std::span<const uefi::Handle> handles) {
  for (uefi::Handle handle : handles) {
    base::Result<uefi::FirmwareVolume2*> volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(handle);
    if (!volume.ok()) continue;
    uint32_t authentication = 0;
    *buffer = nullptr;
    *size = 0;
    const base::Status status =
        uefi::ToStatus((*volume)->ReadSection(*volume, &file, uefi::section::kRaw, 0, buffer, size, &authentication));
    if (status.ok() || status == base::kBufferTooSmall) return status;
  }
  return base::kNotFound;
}

base::Result<base::Buffer> ReadVolumeRawFile(const uefi::Guid& file) {
  const uefi::HandleBuffer handles = TRY(uefi::LocateHandles<uefi::FirmwareVolume2>());
  void* data = nullptr;
  uint64_t size = 0;
  TRY(base::Check(ReadFvRawSection(file, &data, &size, handles.handles())));
  base::Result<base::Buffer> copy = base::Buffer::CopyOf(base::AsBytes(data, size));
  uefi::PoolFree(data);
  return copy;
}

base::Result<base::Buffer> ReadSignOnSection() {
  const uefi::HandleBuffer handles = TRY(uefi::LocateHandles<uefi::FirmwareVolume2>());
  for (uefi::Handle handle : handles.handles()) {
    base::Result<uefi::FirmwareVolume2*> volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(handle);
    if (!volume.ok()) continue;
    for (uint64_t instance = 0;; ++instance) {
      void* data = nullptr;
      uint64_t size = 0;
      uint32_t authentication = 0;
      if ((*volume)->ReadSection(*volume, &kSignOnFile, uefi::section::kFreeformSubtypeGuid, instance, &data, &size,
                                 &authentication) != 0) {
        break;
      }
      base::Result<base::Bytes> record = SignOnRecordOfSection(base::AsBytes(data, size));
      base::Result<base::Buffer> copy = record.ok() ? base::Buffer::CopyOf(*record) : record.status();
      uefi::PoolFree(data);
      if (record.ok()) return copy;
    }
  }
  return base::kNotFound;
}

}  // namespace engine
