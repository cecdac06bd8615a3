// Finds a file or a section inside a firmware image held in memory: firmware volumes, their files and the files'
// sections, opening nested volumes, GUID-defined and compressed sections on the way. The image is only read.
//
// Every size in the image is checked against the record that holds it, nesting is capped and so is the amount of
// data decompressed in one search, so a damaged or hostile image ends in a status, never in a loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace setup {

// A file of a firmware volume: the whole record, header included.
struct FfsFile {
  base::Bytes bytes;
  size_t header_size = 0;  // 24, or 32 for a large file
  uefi::Guid name{};
  uint8_t type = 0;
  base::Bytes data() const { return bytes.subspan(header_size); }
};

// A section: the whole record, header included; its size is the one the header states.
struct FfsSection {
  base::Bytes bytes;
  size_t header_size = 0;  // 4, or 8 for an extended size
  uint8_t type = 0;
  base::Bytes data() const { return bytes.subspan(header_size); }
};

// What opens the sections that need the firmware: the search itself decodes LZMA and reads uncompressed data.
class SectionOpeners {
 public:
  virtual ~SectionOpeners() = default;
  // Whether compressed sections can be opened at all (the platform's Decompress protocol).
  virtual base::Result<void> CanDecompress() = 0;
  // Standard UEFI compression; the output may not be larger than `limit`.
  virtual base::Result<base::Buffer> DecompressStandard(base::Bytes data, size_t limit) = 0;
  // A GUID-defined section, whole, of a definition that `definition` names; the output may not be larger than
  // `limit`. A failed authentication is kSecurityViolation.
  virtual base::Result<base::Buffer> Extract(const uefi::Guid& definition, base::Bytes section, size_t limit) = 0;
};

// Opens sections through the running firmware's protocols. Only the definitions of known section-extraction
// protocols are looked up, since the interface found under any other GUID is of an unknown type.
class FirmwareSectionOpeners final : public SectionOpeners {
 public:
  base::Result<void> CanDecompress() override;
  base::Result<base::Buffer> DecompressStandard(base::Bytes data, size_t limit) override;
  base::Result<base::Buffer> Extract(const uefi::Guid& definition, base::Bytes section, size_t limit) override;
};

bool IsSectionExtractionGuid(const uefi::Guid& definition);

// One search. What it returns may point into data that it decompressed; that stays alive with the search.
class ImageSearch {
 public:
  static constexpr size_t kMaxNesting = 12;
  static constexpr size_t kMaxDecodedBytes = 64u << 20;  // in all, over one search
  static constexpr size_t kVolumeScanStep = 0x1000;

  explicit ImageSearch(SectionOpeners& openers) : openers_(openers) {}
  ImageSearch(const ImageSearch&) = delete;
  ImageSearch& operator=(const ImageSearch&) = delete;

  // The file named `name` in the volumes of `image`, or in volumes nested in their volume-image files.
  base::Result<FfsFile> FindFile(base::Bytes image, const uefi::Guid& name);
  // The first section of `type` in the file named `file` of `image`.
  base::Result<FfsSection> FindSection(base::Bytes image, const uefi::Guid& file, uint8_t type);
  // The first section of `type` in a stream of sections.
  base::Result<FfsSection> FindSectionInStream(base::Bytes stream, uint8_t type);
  // Opens a compression section, whole, and searches what it holds.
  base::Result<FfsSection> DecompressSection(base::Bytes section, uint8_t type);

  size_t decoded_bytes() const { return decoded_bytes_; }

 private:
  class Level;

  base::Result<FfsFile> FindFileInVolume(base::Bytes volume, const uefi::Guid& name);
  base::Result<FfsFile> FindFileInVolumeImage(const FfsFile& file, const uefi::Guid& name);
  base::Result<FfsSection> SearchGuidDefined(const FfsSection& section, uint8_t type);
  base::Result<base::Buffer> DecodeLzma(base::Bytes data);
  // Keeps a decoded buffer while a search inside it runs; one that holds no answer is freed again.
  base::Result<size_t> Keep(base::Buffer buffer);
  void Release(size_t slot);

  SectionOpeners& openers_;
  size_t depth_ = 0;
  size_t decoded_bytes_ = 0;
  std::array<base::Buffer, kMaxNesting> kept_{};
  std::array<bool, kMaxNesting> in_use_{};
};

}  // namespace setup
