#include "boards/qemu/resident_flash.h"

#include "boards/qemu/capsule_key.h"
#include "boards/qemu/capsule_signature.h"
#include "boards/qemu/debug_log.h"
#include "boards/qemu/flash_driver.h"
#include "boards/qemu/flash_settings.h"
#include "boards/qemu/switches.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"

namespace board {
namespace {

constexpr FlashIdentity kIdentity = {kFlashModel, kFlashVersionMajor, kFlashVersionMinor, kFlashReleaseDate};

base::Result<void> SignedImage(base::Bytes capsule) {
  const base::Result<void> verified = VerifyCapsuleSignature(capsule, kCapsulePublicKey);
  LogLine("flash").Text(verified ? "resident driver: capsule signature verified"
                                 : "resident driver: capsule signature refused");
  return verified;
}

FlashDriver driver(kIdentity, SignedImage);

// A vendor node of its own keeps the handle alive while the flash tool lends the protocol to a capsule's driver.
#pragma pack(push, 1)
struct DevicePath {
  uefi::DevicePathNode vendor;
  uefi::Guid guid;
  uefi::DevicePathNode end;
};
#pragma pack(pop)
constexpr DevicePath kPath = {
    {uefi::device_path::kHardware, uefi::device_path::kHardwareVendor, {sizeof(uefi::DevicePathNode) + 16, 0}},
    uefi::MakeGuid("6F3B2D18-9C47-4A5E-B0D2-81E7C6A4F953"),
    {uefi::device_path::kEnd, uefi::device_path::kEndEntire, {4, 0}}};

constexpr uefi::Guid kEnterQvUpdateGuid = uefi::MakeGuid("96569704-FCF8-4D11-9972-95C0E1FF65B7");
constexpr uint32_t kNonVolatileBoot = 3;

}  // namespace

base::Result<void> ResidentFlashDevice::ApplySwitch() {
  if (Switches::Find(u"flash-tool") != std::u16string_view(u"open")) return {};
  uint8_t asked = 1;
  TRY(base::Check(uefi::ToStatus(
      uefi::Runtime().SetVariable(u"EnterQvUpdate", &kEnterQvUpdateGuid, kNonVolatileBoot, sizeof asked, &asked))));
  LogLine("board").Text("flash tool asked for");
  return {};
}

base::Result<void> ResidentFlashDevice::Install() {
  uefi::Handle handle = nullptr;
  uefi::BootServices& bs = uefi::Boot();
  TRY(base::Check(uefi::ToStatus(bs.InstallProtocolInterface(
      &handle, &uefi::DevicePathNode::kGuid, uefi::InterfaceType::kNative, const_cast<DevicePath*>(&kPath)))));
  return base::Check(uefi::ToStatus(bs.InstallProtocolInterface(&handle, &protocols::FlashProtocol::kGuid,
                                                                uefi::InterfaceType::kNative, &driver.protocol())));
}

}  // namespace board
