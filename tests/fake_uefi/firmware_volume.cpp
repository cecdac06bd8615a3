/*
 * Serves in-memory files through a table of Firmware Volume 2 function pointers. A call arrives at
 * a free function, which turns the protocol pointer back into its owner and forwards the read
 * there. A read looks the file up by name, builds or picks the bytes, and hands them to Deliver,
 * which settles who owns the buffer. The write, enumeration and info services answer with fixed
 * errors.
 */
#include "tests/fake_uefi/firmware_volume.h"

#include <algorithm>
#include <cstring>

#include "base/status.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;
using base::kNotFound;

constexpr uint8_t kAllSections = 0x00;

// Port keeps the protocol as its first member, so the address a caller holds is also the address
// of the Port, and owner is read from there. A pointer to a copy of the protocol table would not
// work.
FirmwareVolume& Of(const uefi::FirmwareVolume2* self) {
  return *reinterpret_cast<const FirmwareVolume::Port*>(self)->owner;
}

EFIAPI uefi::EfiStatus FvGetVolumeAttributes(const uefi::FirmwareVolume2*, uint64_t* attributes) {
  if (attributes == nullptr) return kInvalidParameter.raw();
  *attributes = 0x4 | 0x10;  // readable, read status and memory-mapped
  return 0;
}
EFIAPI uefi::EfiStatus FvSetVolumeAttributes(const uefi::FirmwareVolume2*, uint64_t*) {
  return base::kAccessDenied.raw();
}
EFIAPI uefi::EfiStatus FvReadFile(const uefi::FirmwareVolume2* self, const uefi::Guid* name, void** buffer,
                                  uint64_t* size, uint8_t* type, uint32_t* attributes, uint32_t* authentication) {
  return Of(self).ReadFile(name, buffer, size, type, attributes, authentication);
}
EFIAPI uefi::EfiStatus FvReadSection(const uefi::FirmwareVolume2* self, const uefi::Guid* name, uint8_t type,
                                     uint64_t instance, void** buffer, uint64_t* size, uint32_t* authentication) {
  return Of(self).ReadSection(name, type, instance, buffer, size, authentication);
}
EFIAPI uefi::EfiStatus FvWriteFile(const uefi::FirmwareVolume2*, uint32_t, uint32_t, void*) {
  return base::kWriteProtected.raw();
}
EFIAPI uefi::EfiStatus FvGetNextFile(const uefi::FirmwareVolume2*, void*, uint8_t*, uefi::Guid*, uint32_t*, uint64_t*) {
  return kNotFound.raw();
}
EFIAPI uefi::EfiStatus FvGetInfo(const uefi::FirmwareVolume2*, const uefi::Guid*, uint64_t*, void*) {
  return base::kUnsupported.raw();
}
EFIAPI uefi::EfiStatus FvSetInfo(const uefi::FirmwareVolume2*, const uefi::Guid*, uint64_t, const void*) {
  return base::kUnsupported.raw();
}

// A fixed name for the fake's one volume.
constexpr uefi::Guid kVolumeName = uefi::MakeGuid("5A1E4F3B-7C0D-4E59-9B8A-2F6D3C1E0A77");
}  // namespace

std::vector<uint8_t> MediaGuidPath(uint8_t subtype, const uefi::Guid& guid) {
  // The length field is little-endian: 20 is the 4-byte node header plus the 16-byte GUID. The end
  // node below is a bare 4-byte header.
  std::vector<uint8_t> path = {uefi::device_path::kMedia, subtype, 20, 0};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&guid);
  path.insert(path.end(), bytes, bytes + sizeof guid);
  path.insert(path.end(), {uefi::device_path::kEnd, uefi::device_path::kEndEntire, 4, 0});
  return path;
}

std::vector<uint8_t> SectionStream(const std::vector<FirmwareVolume::Section>& sections) {
  std::vector<uint8_t> stream;
  for (const FirmwareVolume::Section& section : sections) {
    while (stream.size() % 4 != 0) stream.push_back(0);
    // The size counts the header but not the padding before the section. With 5 bytes of data it
    // is 9, stored as 09 00 00, and the next section starts at offset 12 after 3 zero bytes. The
    // field has 24 bits, so a section must stay below 16 MiB.
    const uint32_t size = static_cast<uint32_t>(section.data.size() + 4);
    stream.insert(stream.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                 static_cast<uint8_t>(size >> 16), section.type});
    stream.insert(stream.end(), section.data.begin(), section.data.end());
  }
  return stream;
}

FirmwareVolume::FirmwareVolume(Firmware& firmware) : firmware_(firmware) {
  port_.protocol = {FvGetVolumeAttributes, FvSetVolumeAttributes, FvReadFile, FvReadSection, FvWriteFile,
                    FvGetNextFile,         sizeof(uint64_t),      nullptr,    FvGetInfo,     FvSetInfo};
  // The table leads back here by a raw pointer, so the object has to stay at one address.
  port_.owner = this;
  path_ = MediaGuidPath(uefi::device_path::kMediaFirmwareVolume, kVolumeName);
}

void FirmwareVolume::AddFile(const uefi::Guid& name, uint8_t type, std::vector<Section> sections) {
  // Removing first keeps names unique, so FindFile can stop at its first match. A replaced file
  // moves to the end.
  RemoveFile(name);
  files_.push_back(File{name, type, std::move(sections)});
}

void FirmwareVolume::RemoveFile(const uefi::Guid& name) {
  files_.erase(std::remove_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == name; }),
               files_.end());
}

// The pointer aims into files_ and holds only until the next AddFile or RemoveFile.
const FirmwareVolume::File* FirmwareVolume::FindFile(const uefi::Guid& name) const {
  for (const File& file : files_) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// A null *buffer gets a pool buffer that the caller frees; a caller's buffer gets as much as fits, with
// EFI_WARN_BUFFER_TOO_SMALL when that is not all.
uefi::EfiStatus FirmwareVolume::Deliver(const std::vector<uint8_t>& bytes, void** buffer, uint64_t* buffer_size) {
  if (*buffer == nullptr) {
    void* out = firmware_.pool().AllocateForCaller(bytes.size());
    if (out == nullptr) return base::kOutOfResources.raw();
    // An empty vector may have a null data(), which memcpy must not get even for zero bytes.
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    *buffer = out;
    *buffer_size = bytes.size();
    return 0;
  }
  // With room for 10 bytes and 16 to deliver, 10 are copied, *buffer_size becomes 16 and the
  // warning is returned, so the caller learns the full size.
  const uint64_t copied = std::min<uint64_t>(*buffer_size, bytes.size());
  if (copied != 0) std::memcpy(*buffer, bytes.data(), copied);
  const bool whole = copied == bytes.size();
  *buffer_size = bytes.size();
  return whole ? 0 : base::kWarnBufferTooSmall.raw();
}

uefi::EfiStatus FirmwareVolume::ReadFile(const uefi::Guid* name, void** buffer, uint64_t* buffer_size,
                                         uint8_t* found_type, uint32_t* file_attributes,
                                         uint32_t* authentication_status) {
  if (name == nullptr || buffer_size == nullptr || found_type == nullptr || file_attributes == nullptr ||
      authentication_status == nullptr) {
    return kInvalidParameter.raw();
  }
  const File* file = FindFile(*name);
  if (file == nullptr) return kNotFound.raw();
  ++reads_;
  const std::vector<uint8_t> image = SectionStream(file->sections);
  *found_type = file->type;
  *file_attributes = 0;
  *authentication_status = 0;
  if (buffer == nullptr) {  // only the size and type are asked for
    *buffer_size = image.size();
    return 0;
  }
  return Deliver(image, buffer, buffer_size);
}

uefi::EfiStatus FirmwareVolume::ReadSection(const uefi::Guid* name, uint8_t section_type, uint64_t section_instance,
                                            void** buffer, uint64_t* buffer_size, uint32_t* authentication_status) {
  if (name == nullptr || buffer == nullptr || buffer_size == nullptr || authentication_status == nullptr) {
    return kInvalidParameter.raw();
  }
  const File* file = FindFile(*name);
  if (file == nullptr) return kNotFound.raw();
  // Counts once the file is found, even if no section matches afterwards.
  ++reads_;
  *authentication_status = 0;
  if (section_type == kAllSections) return Deliver(SectionStream(file->sections), buffer, buffer_size);
  uint64_t seen = 0;
  for (const Section& section : file->sections) {
    if (section.type != section_type) continue;
    // Instances count from zero among sections of the wanted type only: for types 1, 2, 1,
    // instance 1 of type 1 is the third section. The data goes out without its header, unlike in
    // the whole stream above.
    if (seen++ == section_instance) return Deliver(section.data, buffer, buffer_size);
  }
  return kNotFound.raw();
}

}  // namespace fake
