// The image cache's sources on the board: files through the file port, firmware-volume files through the engine's
// raw-section reader (handed in), and the board's image resources.
#pragma once

#include "gui/runtime/file_port.h"
#include "gui/runtime/image_cache.h"

namespace gui {

class FirmwareFileReader {
 public:
  virtual ~FirmwareFileReader() = default;
  // The raw section of the named file from the first firmware volume that has it.
  virtual base::Result<base::Buffer> ReadRawSection(const uefi::Guid& file) = 0;
};

class FirmwareImageSources : public ImageSources {
 public:
  FirmwareImageSources(FilePort& files, FirmwareFileReader* volumes) : files_(files), volumes_(volumes) {}

  base::Result<base::Buffer> ReadFile(std::string_view name) override { return files_.ReadAll(name); }
  base::Result<base::Buffer> ReadFirmwareFile(const uefi::Guid& file) override;
  base::Result<base::Bytes> ReadResource(const uefi::Guid& package, uint16_t id) override;

 private:
  FilePort& files_;
  FirmwareFileReader* volumes_;
};

}  // namespace gui
