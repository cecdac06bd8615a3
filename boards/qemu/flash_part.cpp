#include "boards/qemu/flash_part.h"

#include <cstring>

#include "base/buffer.h"
#include "uefi/block_io.h"
#include "uefi/device_path.h"
#include "uefi/firmware.h"

namespace board {
namespace {

constexpr uint64_t kFailAfter = 64 * 1024;
constexpr uint64_t kSlowWriteMicroseconds = 100 * 1000;
constexpr uint8_t kHardwarePci = 1;

struct Part {
  FlashPartProtocol protocol;
  uefi::BlockIo* disk;
  bool failing;
  bool slow;
  uefi::Handle handle;
};
Part part{};

// The first PCI node of the path names device 0x10, and no messaging node follows it.
bool IsFlashPartPath(const uefi::DevicePathNode* node) {
  bool found = false;
  for (size_t i = 0; i < 16 && node != nullptr && !uefi::IsEndNode(*node); ++i) {
    const uint16_t length = uefi::NodeLength(*node);
    if (length < sizeof(uefi::DevicePathNode)) return false;
    if (node->Type == uefi::device_path::kHardware && node->SubType == kHardwarePci && length >= 6) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(node);
      if (found) return false;
      found = bytes[5] == kFlashPartPciDevice && bytes[4] == 0;
      if (!found) return false;
    } else if (node->Type == uefi::device_path::kMessaging || node->Type == uefi::device_path::kMedia) {
      return false;
    }
    node = reinterpret_cast<const uefi::DevicePathNode*>(reinterpret_cast<const uint8_t*>(node) + length);
  }
  return found;
}

EFIAPI uefi::EfiStatus Write(FlashPartProtocol* self, uint64_t offset, const void* data, uint64_t size) {
  if (self != &part.protocol || (size != 0 && data == nullptr)) return base::kInvalidParameter.raw();
  uefi::BlockIo* disk = part.disk;
  const uint32_t block = disk->Media->BlockSize;
  if (block == 0 || offset % block != 0 || offset > part.protocol.size || size > part.protocol.size - offset) {
    return base::kInvalidParameter.raw();
  }
  if (part.failing && offset + size > kFailAfter) return base::kDeviceError.raw();
  if (part.slow) uefi::Boot().Stall(kSlowWriteMicroseconds);
  const uint64_t whole = size - size % block;
  if (whole != 0) {
    const uefi::EfiStatus s = disk->WriteBlocks(disk, disk->Media->MediaId, offset / block, whole, data);
    if (s != 0) return s;
  }
  if (whole != size) {
    base::Result<base::Buffer> last = base::Buffer::Allocate(block);
    if (!last) return last.status().raw();
    std::memset(last->data(), 0xFF, block);
    std::memcpy(last->data(), static_cast<const uint8_t*>(data) + whole, size - whole);
    const uefi::EfiStatus s =
        disk->WriteBlocks(disk, disk->Media->MediaId, (offset + whole) / block, block, last->data());
    if (s != 0) return s;
  }
  return disk->FlushBlocks(disk);
}

}  // namespace

base::Result<void> FlashPartDevice::Install(std::u16string_view mode) {
  uefi::HandleBuffer disks = TRY(uefi::LocateHandles<uefi::BlockIo>());
  for (uefi::Handle h : disks.handles()) {
    base::Result<uefi::DevicePathNode*> path = uefi::HandleProtocol<uefi::DevicePathNode>(h);
    if (!path || !IsFlashPartPath(*path)) continue;
    uefi::BlockIo* disk = TRY(uefi::HandleProtocol<uefi::BlockIo>(h));
    if (disk->Media == nullptr || disk->Media->LogicalPartition || disk->Media->BlockSize == 0) continue;
    part.disk = disk;
    part.failing = mode == u"fail";
    part.slow = mode == u"slow";
    part.protocol.size = (disk->Media->LastBlock + 1) * disk->Media->BlockSize;
    part.protocol.Write = Write;
    part.handle = h;
    return base::Check(uefi::ToStatus(uefi::Boot().InstallProtocolInterface(
        &part.handle, &FlashPartProtocol::kGuid, uefi::InterfaceType::kNative, &part.protocol)));
  }
  return base::kNotFound;
}

}  // namespace board
