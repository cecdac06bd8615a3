#include "setup/tools/flash_driver_loader.h"

#include <cstring>

#include "uefi/firmware.h"

namespace setup {
namespace {

uint32_t Le32(base::Bytes b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24; }

bool HasCapsuleHeader(base::Bytes capsule) {
  if (capsule.size() < protocols::capsule::kMinimumHeader) return false;
  uefi::Guid guid;
  std::memcpy(&guid, capsule.data(), sizeof guid);
  return guid == protocols::capsule::kFirmwareCapsule;
}

void Refuse(CapsuleRefusal* refusal, CapsuleRefusal why) {
  if (refusal != nullptr) *refusal = why;
}

// Every handle that carries a FlashProtocol, with the interface it carries.
struct FlashHolder {
  uefi::Handle handle;
  void* interface;
};
std::vector<FlashHolder> FlashHolders() {
  std::vector<FlashHolder> holders;
  base::Result<uefi::HandleBuffer> handles = uefi::LocateHandles<protocols::FlashProtocol>();
  if (!handles) return holders;
  for (uefi::Handle h : handles->handles()) {
    base::Result<protocols::FlashProtocol*> p = uefi::HandleProtocol<protocols::FlashProtocol>(h);
    if (p) holders.push_back({h, *p});
  }
  return holders;
}

}  // namespace

base::Result<base::Bytes> CapsuleFirmwareImage(base::Bytes capsule) {
  if (!HasCapsuleHeader(capsule)) return capsule;
  const uint32_t stated = Le32(capsule, protocols::capsule::kImageSizeOffset);
  if (stated > capsule.size()) return base::kCompromisedData;
  // The resident driver's Validate judges the stated bytes only: what follows them is never searched, or a driver
  // added after a signed capsule would run unchecked.
  capsule = capsule.first(stated);
  const size_t offset =
      capsule[protocols::capsule::kImageOffsetOffset] | capsule[protocols::capsule::kImageOffsetOffset + 1] << 8;
  if (offset >= capsule.size()) return base::Bytes();
  return capsule.subspan(offset);
}

base::Result<void> ValidateWithFlashDriver(protocols::FlashProtocol& driver, base::Bytes capsule) {
  if (driver.Validate == nullptr) return base::kUnsupported;
  if (driver.data != nullptr && driver.data->mode != nullptr) *driver.data->mode = protocols::kFlashMode;
  if (driver.Validate(capsule.data(), nullptr, protocols::kFlashArgument) != 0) return base::kUnsupported;
  return {};
}

base::Result<CapsuleFlashDriver> CapsuleFlashDriver::Start(base::Bytes capsule, SectionOpeners& openers,
                                                           CapsuleRefusal* refusal) {
  // 1. The driver, by a search that every size in the capsule bounds.
  base::Result<base::Bytes> image = CapsuleFirmwareImage(capsule);
  if (!image) {
    Refuse(refusal, CapsuleRefusal::kNotProper);
    return image.status();
  }
  ImageSearch search(openers);
  base::Result<FfsSection> section =
      search.FindSection(*image, protocols::capsule::kFlashDriverFile, protocols::capsule::kPe32Section);
  if (!section) {
    Refuse(refusal, CapsuleRefusal::kNotUefi);
    return section.status();
  }
  // 2. The running firmware's own driver judges the capsule as read; without one nothing is trusted.
  base::Result<protocols::FlashProtocol*> resident = uefi::LocateProtocol<protocols::FlashProtocol>();
  if (!resident || !ValidateWithFlashDriver(**resident, capsule)) {
    Refuse(refusal, CapsuleRefusal::kNotProper);
    return base::kSecurityViolation;
  }
  // 3. The platform loads the image; its refusal is final.
  CapsuleFlashDriver started;
  const base::Bytes pe32 = section->data();
  uefi::BootServices& bs = uefi::Boot();
  const base::Status loaded = uefi::ToStatus(
      bs.LoadImage(0, uefi::Fw().image, nullptr, const_cast<uint8_t*>(pe32.data()), pe32.size(), &started.image_));
  if (!loaded.ok()) {
    started.image_ = nullptr;
    Refuse(refusal, CapsuleRefusal::kNotUefi);
    return loaded;
  }
  // Only now does the resident driver step aside for the capsule's.
  for (const FlashHolder& h : FlashHolders()) {
    if (bs.UninstallProtocolInterface(h.handle, &protocols::FlashProtocol::kGuid, h.interface) == 0) {
      started.resident_.push_back({h.handle, h.interface});
    }
  }
  const base::Status ran = uefi::ToStatus(bs.StartImage(started.image_, nullptr, nullptr));
  base::Result<protocols::FlashProtocol*> own = uefi::LocateProtocol<protocols::FlashProtocol>();
  if (!ran.ok() || !own) {
    Refuse(refusal, CapsuleRefusal::kNotUefi);
    return ran.ok() ? base::kNotFound : ran;  // the destructor unloads it and puts the resident driver back
  }
  started.driver_ = *own;
  return started;
}

CapsuleFlashDriver::CapsuleFlashDriver(CapsuleFlashDriver&& other) noexcept
    : image_(other.image_), driver_(other.driver_), resident_(std::move(other.resident_)) {
  other.image_ = nullptr;
  other.driver_ = nullptr;
  other.resident_.clear();
}

CapsuleFlashDriver::~CapsuleFlashDriver() {
  if (image_ != nullptr) Restore();
}

void CapsuleFlashDriver::Restore() {
  uefi::BootServices& bs = uefi::Boot();
  (void)bs.UnloadImage(image_);
  image_ = nullptr;
  // A driver that would not unload leaves its protocol: it is taken off, so that only the resident one answers.
  const auto is_resident = [&](void* interface) {
    for (const Resident& r : resident_) {
      if (r.interface == interface) return true;
    }
    return false;
  };
  for (const FlashHolder& h : FlashHolders()) {
    if (!is_resident(h.interface))
      (void)bs.UninstallProtocolInterface(h.handle, &protocols::FlashProtocol::kGuid, h.interface);
  }
  for (Resident& r : resident_) {
    uefi::Handle handle = r.handle;
    if (bs.InstallProtocolInterface(&handle, &protocols::FlashProtocol::kGuid, uefi::InterfaceType::kNative,
                                    r.interface) != 0) {
      // The handle went with its last protocol: a new one carries the resident driver.
      handle = nullptr;
      (void)bs.InstallProtocolInterface(&handle, &protocols::FlashProtocol::kGuid, uefi::InterfaceType::kNative,
                                        r.interface);
    }
  }
  resident_.clear();
  driver_ = nullptr;
}

}  // namespace setup
