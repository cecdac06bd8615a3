#include "net/usb_copy.h"

#include <array>

#include "uefi/firmware.h"
#include "uefi/simple_file_system.h"

namespace net {
namespace {

constexpr uint8_t kAcpiDevice = 1;
constexpr uint8_t kHardwarePci = 1;
constexpr uint8_t kMessagingUsb = 5;

const uefi::DevicePathNode* NextNode(const uefi::DevicePathNode* node) {
  const uint16_t length = uefi::NodeLength(*node);
  if (length < sizeof(uefi::DevicePathNode)) return nullptr;
  return reinterpret_cast<const uefi::DevicePathNode*>(reinterpret_cast<const uint8_t*>(node) + length);
}

base::Result<void> WriteOn(uefi::Handle handle, const char16_t* name, base::Bytes data) {
  uefi::SimpleFileSystem* volume = TRY(uefi::HandleProtocol<uefi::SimpleFileSystem>(handle));
  uefi::FileProtocol* root = nullptr;
  TRY(base::Check(uefi::ToStatus(volume->OpenVolume(volume, &root))));
  // An older file of the name goes first, so that a shorter download leaves nothing of it behind.
  uefi::FileProtocol* old = nullptr;
  if (root->Open(root, &old, name, uefi::kFileModeRead | uefi::kFileModeWrite, 0) == 0) (void)old->Delete(old);
  uefi::FileProtocol* file = nullptr;
  const base::Status opened = uefi::ToStatus(
      root->Open(root, &file, name, uefi::kFileModeCreate | uefi::kFileModeRead | uefi::kFileModeWrite, 0));
  (void)root->Close(root);
  TRY(base::Check(opened));
  uint64_t size = data.size();
  const base::Status written = uefi::ToStatus(file->Write(file, &size, data.data()));
  const base::Status closed = uefi::ToStatus(file->Close(file));
  TRY(base::Check(written));
  if (size != data.size()) return base::kVolumeFull;
  return base::Check(closed);
}

}  // namespace

bool IsUsbDriveBelowRootPort(const uefi::DevicePathNode* path) {
  const uint8_t wanted[3][2] = {{uefi::device_path::kAcpi, kAcpiDevice},
                                {uefi::device_path::kHardware, kHardwarePci},
                                {uefi::device_path::kMessaging, kMessagingUsb}};
  const uefi::DevicePathNode* node = path;
  for (const auto& [type, subtype] : wanted) {
    if (node == nullptr || uefi::IsEndNode(*node) || node->Type != type || node->SubType != subtype) return false;
    node = NextNode(node);
  }
  return true;
}

base::Result<void> CopyToUsbDrives(std::u16string_view name, base::Bytes data) {
  std::array<char16_t, 64> terminated{};
  if (name.empty() || name.size() >= terminated.size()) return base::kInvalidParameter;
  for (size_t i = 0; i < name.size(); ++i) terminated[i] = name[i];
  uefi::HandleBuffer volumes = TRY(uefi::LocateHandles<uefi::SimpleFileSystem>());
  base::Result<void> last = base::kNotFound;
  for (uefi::Handle handle : volumes.handles()) {
    base::Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(handle);
    if (!path || !IsUsbDriveBelowRootPort(*path)) continue;
    last = WriteOn(handle, terminated.data(), data);
  }
  return last;
}

}  // namespace net
