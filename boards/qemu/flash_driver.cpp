#include "boards/qemu/flash_driver.h"

#include <cstring>

#include "boards/qemu/debug_log.h"
#include "boards/qemu/flash_part.h"
#include "uefi/firmware.h"

namespace board {
namespace {

constexpr uint64_t kPiece = 64 * 1024;
constexpr uint32_t kFullCount = 100;

EFIAPI uint32_t FlashMember(const void* image, protocols::FlashProgressCallback progress, uint32_t) {
  return FlashDriver::instance != nullptr && FlashDriver::instance->Flash(image, progress).ok() ? 0 : 1;
}
EFIAPI uint32_t ValidateMember(const void* image, protocols::FlashProgressCallback, uint32_t) {
  return FlashDriver::instance != nullptr && FlashDriver::instance->Validate(image).ok() ? 0 : 1;
}

uint16_t ImageOffset(base::Bytes capsule) {
  return static_cast<uint16_t>(capsule[protocols::capsule::kImageOffsetOffset] |
                               capsule[protocols::capsule::kImageOffsetOffset + 1] << 8);
}

void Append(char* out, size_t capacity, size_t& at, const char* text) {
  while (*text != 0 && at + 1 < capacity) out[at++] = *text++;
  out[at] = 0;
}

}  // namespace

FlashDriver* FlashDriver::instance = nullptr;

base::Bytes StatedCapsule(const void* image) {
  if (image == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(image);
  uefi::Guid guid;
  std::memcpy(&guid, bytes, sizeof guid);
  uint32_t stated = 0;
  std::memcpy(&stated, bytes + protocols::capsule::kImageSizeOffset, sizeof stated);
  if (guid != protocols::capsule::kFirmwareCapsule || stated < protocols::capsule::kMinimumHeader) return {};
  return {bytes, stated};
}

FlashDriver::FlashDriver(const FlashIdentity& identity, Validator validate) : validate_(validate) {
  data_.model = identity.model;
  data_.version_major = identity.version_major;
  data_.version_minor = identity.version_minor;
  data_.release_date = identity.release_date;
  data_.mode = &mode_;
  data_.progress = &progress_;
  data_.error_text = error_;
  protocol_.revision = 1;
  protocol_.data = &data_;
  protocol_.Flash = FlashMember;
  protocol_.Validate = ValidateMember;
  instance = this;
}

base::Result<void> FlashDriver::Validate(const void* image) {
  const base::Bytes capsule = StatedCapsule(image);
  if (capsule.empty() || ImageOffset(capsule) >= capsule.size()) return base::kCompromisedData;
  TRY(validate_(capsule));
  progress_ = kFullCount;
  return {};
}

void FlashDriver::SetError(const char* text, uint64_t offset, base::Status status) {
  size_t at = 0;
  Append(error_, sizeof error_, at, text);
  static constexpr char kHex[] = "0123456789ABCDEF";
  char number[11] = "0x00000000";
  for (int i = 0; i < 8; ++i) number[9 - i] = kHex[(offset >> (4 * i)) & 0xF];
  Append(error_, sizeof error_, at, number);
  Append(error_, sizeof error_, at, status == base::kDeviceError ? " (device error)" : " (refused)");
  LogLine("flash").Text(error_);
}

base::Result<void> FlashDriver::Flash(const void* image, protocols::FlashProgressCallback progress) {
  error_[0] = 0;
  const base::Bytes capsule = StatedCapsule(image);
  if (capsule.empty() || ImageOffset(capsule) >= capsule.size()) {
    SetError("Not a firmware capsule at ", 0, base::kInvalidParameter);
    return base::kInvalidParameter;
  }
  const base::Bytes firmware = capsule.subspan(ImageOffset(capsule));
  base::Result<FlashPartProtocol*> part = uefi::LocateProtocol<FlashPartProtocol>();
  if (!part) {
    SetError("No flash part at ", 0, base::kNotFound);
    return base::kNotFound;
  }
  if (firmware.size() > (*part)->size) {
    SetError("Image larger than the flash part at ", 0, base::kBadBufferSize);
    return base::kBadBufferSize;
  }
  progress_ = kFullCount;
  for (uint64_t at = 0; at < firmware.size(); at += kPiece) {
    const uint64_t n = firmware.size() - at < kPiece ? firmware.size() - at : kPiece;
    const base::Status s = uefi::ToStatus((*part)->Write(*part, at, firmware.data() + at, n));
    if (!s.ok()) {
      SetError("Flash part write failed at ", at, s);
      return s;
    }
    progress_ = static_cast<uint32_t>(kFullCount - (at + n) * kFullCount / firmware.size());
    if (progress != nullptr) progress();
  }
  LogLine("flash")
      .Text("wrote ")
      .Decimal(firmware.size())
      .Text(" bytes of version ")
      .Text(data_.version_major)
      .Text(data_.version_minor);
  return {};
}

}  // namespace board
