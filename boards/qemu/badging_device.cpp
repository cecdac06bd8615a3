#include "boards/qemu/badging_device.h"

#include <cstring>

#include "boards/qemu/switches.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/oem_badging.h"

namespace board {
namespace {

constexpr uefi::Guid kBadgeFile = uefi::MakeGuid("63819805-67BB-46EF-AA8D-1524A19A01E4");
constexpr uint32_t kBottomRight = 4;
constexpr uint64_t kInset = 24;

uefi::Handle badging_handle = nullptr;

// The picture as the first volume that has it holds it, in a new pool block for the caller.
uefi::EfiStatus ReadBadge(uint8_t** data, uint64_t* size) {
  base::Result<uefi::HandleBuffer> volumes = uefi::LocateHandles<uefi::FirmwareVolume2>();
  if (!volumes.ok()) return volumes.status().raw();
  for (uefi::Handle handle : volumes->handles()) {
    base::Result<uefi::FirmwareVolume2*> volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(handle);
    if (!volume.ok()) continue;
    void* buffer = nullptr;
    uint32_t authentication = 0;
    if ((*volume)->ReadSection(*volume, &kBadgeFile, uefi::section::kRaw, 0, &buffer, size, &authentication) == 0) {
      *data = static_cast<uint8_t*>(buffer);
      return 0;
    }
  }
  return base::kNotFound.raw();
}

uefi::EfiStatus EFIAPI GetImage(uefi::OemBadging*, uint32_t* instance, uefi::BadgingFormat* format, uint8_t** data,
                                uint64_t* size, uint32_t* attribute, uint64_t* x, uint64_t* y) {
  if (instance == nullptr || format == nullptr || data == nullptr || size == nullptr || attribute == nullptr ||
      x == nullptr || y == nullptr) {
    return base::kInvalidParameter.raw();
  }
  if (*instance != 0) return base::kNotFound.raw();
  const uefi::EfiStatus read = ReadBadge(data, size);
  if (read != 0) return read;
  *format = uefi::BadgingFormat::kBmp;
  *attribute = kBottomRight;
  *x = kInset;
  *y = kInset;
  ++*instance;
  return 0;
}

uefi::OemBadging badging{GetImage};

}  // namespace

base::Result<void> BadgingDevice::Install() {
  if (Switches::Find(u"badge") != std::u16string_view(u"on")) return base::kNotStarted;
  return base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(&badging_handle, &uefi::OemBadging::kGuid,
                                                                          uefi::InterfaceType::kNative, &badging)));
}

void BadgingDevice::Uninstall() {
  if (badging_handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(badging_handle, &uefi::OemBadging::kGuid, &badging);
  badging_handle = nullptr;
}

}  // namespace board
