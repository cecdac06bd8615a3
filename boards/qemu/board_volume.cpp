#include "boards/qemu/board_volume.h"

#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "base/scope.h"
#include "uefi/device_path.h"
#include "uefi/dxe_services.h"
#include "uefi/firmware.h"
#include "uefi/simple_file_system.h"

namespace board {
namespace {

constexpr uint64_t kPageSize = 4096;
constexpr uint64_t kLargestImage = 64ull << 20;
constexpr size_t kLongestName = 128;
// The trailer: magic, offset of the volume, its length.
constexpr std::string_view kTrailerMagic("QUORFV\0\0", 8);
constexpr size_t kTrailerSize = 16;
// Where a volume header keeps its length (its signature follows), and the smallest header with a block map.
constexpr size_t kVolumeLengthOffset = 32;
constexpr size_t kSmallestVolume = 72;
// The name the firmware's kernel loader gives the kernel image, when the launcher's path names none.
constexpr char16_t kKernelFile[] = u"kernel";

base::Result<uefi::DxeServices*> FindDxeServices() {
  const uefi::SystemTable& system = *uefi::Fw().system;
  for (uint64_t i = 0; i < system.NumberOfTableEntries; ++i) {
    if (system.ConfigurationTable[i].VendorGuid == uefi::DxeServices::kGuid) {
      return static_cast<uefi::DxeServices*>(system.ConfigurationTable[i].VendorTable);
    }
  }
  return base::kNotFound;
}

// The launcher's file name from the file-path node of its own device path.
void ImageFileName(const uefi::DevicePathNode* path, char16_t (&name)[kLongestName]) {
  std::memcpy(name, kKernelFile, sizeof kKernelFile);
  for (int nodes = 0; path != nullptr && nodes < 64; ++nodes) {
    const uint16_t length = static_cast<uint16_t>(path->Length[0] | path->Length[1] << 8);
    if (path->Type == uefi::device_path::kEnd || length < sizeof(uefi::DevicePathNode)) return;
    constexpr uint8_t kFilePath = 4;
    if (path->Type == uefi::device_path::kMedia && path->SubType == kFilePath) {
      const size_t characters = (length - sizeof(uefi::DevicePathNode)) / sizeof(char16_t);
      if (characters == 0 || characters >= kLongestName) return;
      std::memcpy(name, reinterpret_cast<const uint8_t*>(path) + sizeof(uefi::DevicePathNode),
                  characters * sizeof(char16_t));
      name[characters] = u'\0';
      const char16_t* start = name;
      while (*start == u'\\') ++start;  // the loader's root holds the file
      if (start != name) std::memmove(name, start, (kLongestName - (start - name)) * sizeof(char16_t));
      return;
    }
    path = reinterpret_cast<const uefi::DevicePathNode*>(reinterpret_cast<const uint8_t*>(path) + length);
  }
}

struct Pages {
  uefi::PhysicalAddress address = 0;
  uint64_t count = 0;
  uint64_t bytes = 0;  // how many of them the file filled
};

base::Result<Pages> ReadImageFile(const uefi::LoadedImage& launcher) {
  char16_t name[kLongestName];
  ImageFileName(launcher.FilePath, name);
  uefi::SimpleFileSystem* file_system = TRY(uefi::HandleProtocol<uefi::SimpleFileSystem>(launcher.DeviceHandle));
  uefi::FileProtocol* root = nullptr;
  uefi::EfiStatus status = file_system->OpenVolume(file_system, &root);
  if (status != 0) return uefi::ToStatus(status);
  base::ScopeExit close_root([root] { root->Close(root); });
  uefi::FileProtocol* file = nullptr;
  status = root->Open(root, &file, name, uefi::kFileModeRead, 0);
  if (status != 0) return uefi::ToStatus(status);
  base::ScopeExit close_file([file] { file->Close(file); });

  uint64_t size = 0;
  status = file->SetPosition(file, uefi::kFilePositionEnd);
  if (status == 0) status = file->GetPosition(file, &size);
  if (status == 0) status = file->SetPosition(file, 0);
  if (status != 0) return uefi::ToStatus(status);
  if (size == 0 || size > kLargestImage) return base::kVolumeCorrupted;

  Pages pages;
  pages.count = (size + kPageSize - 1) / kPageSize;
  status = uefi::Boot().AllocatePages(uefi::AllocateType::kAnyPages, uefi::MemoryType::kBootServicesData, pages.count,
                                      &pages.address);
  if (status != 0) return uefi::ToStatus(status);
  base::ScopeExit free_pages([&pages] { uefi::Boot().FreePages(pages.address, pages.count); });
  uint64_t read = size;
  status = file->Read(file, &read, reinterpret_cast<void*>(pages.address));
  if (status != 0) return uefi::ToStatus(status);
  if (read != size) return base::kEndOfFile;
  pages.bytes = size;
  free_pages.Dismiss();
  return pages;
}

}  // namespace

base::Result<VolumePlace> FindAttachedVolume(base::Bytes file) {
  if (file.size() < kTrailerSize) return base::kNotFound;
  base::ByteReader trailer(file.subspan(file.size() - kTrailerSize));
  const base::Bytes magic = TRY(trailer.Take(kTrailerMagic.size()));
  if (std::memcmp(magic.data(), kTrailerMagic.data(), magic.size()) != 0) return base::kNotFound;
  const uint64_t offset = TRY(trailer.Le32());
  const uint64_t length = TRY(trailer.Le32());
  const uint64_t end = file.size() - kTrailerSize;
  // The platform maps the volume where it lies, so it must start on a page of the file as read into pages.
  if (offset % kPageSize != 0 || offset > end || length > end - offset || length < kSmallestVolume) {
    return base::kVolumeCorrupted;
  }
  base::ByteReader header(file.subspan(offset, length));
  TRY(header.Seek(kVolumeLengthOffset));
  const uint64_t declared = TRY(header.Le64());
  const base::Bytes signature = TRY(header.Take(4));
  if (std::memcmp(signature.data(), "_FVH", 4) != 0 || declared != length) return base::kVolumeCorrupted;
  return VolumePlace{offset, length};
}

base::Result<PublishedVolume> PublishBoardVolume(const uefi::LoadedImage& launcher,
                                                 void (*before_dispatch)(uefi::Handle volume)) {
  uefi::DxeServices* dxe = TRY(FindDxeServices());
  Pages pages = TRY(ReadImageFile(launcher));
  base::ScopeExit free_pages([&pages] { uefi::Boot().FreePages(pages.address, pages.count); });
  const auto* file = reinterpret_cast<const uint8_t*>(pages.address);
  const VolumePlace place = TRY(FindAttachedVolume(base::Bytes(file, pages.bytes)));

  PublishedVolume published = {};
  published.size = place.length;
  const uefi::EfiStatus status = dxe->ProcessFirmwareVolume(file + place.offset, place.length, &published.handle);
  if (status != 0) return uefi::ToStatus(status);
  // From here the platform reads the volume where it lies; the pages are its for good.
  free_pages.Dismiss();
  if (before_dispatch != nullptr) before_dispatch(published.handle);
  published.dispatch_status = dxe->Dispatch();
  return published;
}

}  // namespace board
