// A firmware volume of in-memory files behind Firmware Volume 2, and the driver's Loaded Image whose file path
// names its own file there, as when the platform's dispatcher loads a driver from a volume.
#pragma once

#include <cstdint>
#include <vector>

#include "uefi/device_path.h"
#include "uefi/firmware_volume.h"
#include "uefi/guid.h"
#include "uefi/loaded_image.h"

namespace fake {

class Firmware;

class FirmwareVolume {
 public:
  struct Section {
    uint8_t type;
    std::vector<uint8_t> data;  // the contents, without the section header
  };
  struct File {
    uefi::Guid name;
    uint8_t type;
    std::vector<Section> sections;
  };

  explicit FirmwareVolume(Firmware& firmware);
  FirmwareVolume(const FirmwareVolume&) = delete;
  FirmwareVolume& operator=(const FirmwareVolume&) = delete;

  uefi::FirmwareVolume2* protocol() { return &port_.protocol; }
  uefi::DevicePathNode* device_path() { return reinterpret_cast<uefi::DevicePathNode*>(path_.data()); }

  // Replaces a file of the same name.
  void AddFile(const uefi::Guid& name, uint8_t type, std::vector<Section> sections);
  void RemoveFile(const uefi::Guid& name);
  uint64_t read_count() const { return reads_; }

  // The services.
  uefi::EfiStatus ReadFile(const uefi::Guid* name, void** buffer, uint64_t* buffer_size, uint8_t* found_type,
                           uint32_t* file_attributes, uint32_t* authentication_status);
  uefi::EfiStatus ReadSection(const uefi::Guid* name, uint8_t section_type, uint64_t section_instance, void** buffer,
                              uint64_t* buffer_size, uint32_t* authentication_status);

  struct Port {
    uefi::FirmwareVolume2 protocol;
    FirmwareVolume* owner;
  };

 private:
  const File* FindFile(const uefi::Guid& name) const;
  uefi::EfiStatus Deliver(const std::vector<uint8_t>& bytes, void** buffer, uint64_t* buffer_size);

  Firmware& firmware_;
  Port port_;
  std::vector<uint8_t> path_;
  std::vector<File> files_;
  uint64_t reads_ = 0;
};

// The bytes of a device path: a firmware-volume or firmware-file media node naming guid, then the end node.
std::vector<uint8_t> MediaGuidPath(uint8_t subtype, const uefi::Guid& guid);
// A whole file image as a volume stores it: each section with its 4-byte header, 4-byte aligned.
std::vector<uint8_t> SectionStream(const std::vector<FirmwareVolume::Section>& sections);

}  // namespace fake
