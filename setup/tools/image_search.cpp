#include "setup/tools/image_search.h"

#include <lzma.h>

#include <cstring>

#include "base/scope.h"
#include "uefi/decompress.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/guided_section_extraction.h"

namespace setup {

using base::Buffer;
using base::Bytes;
using base::Result;

namespace {

// Firmware volume header.
constexpr uint32_t kVolumeSignature = 0x4856465F;  // "_FVH"
constexpr size_t kVolumeLengthAt = 32;
constexpr size_t kVolumeSignatureAt = 40;
constexpr size_t kVolumeHeaderLengthAt = 48;
constexpr size_t kVolumeExtHeaderOffsetAt = 52;
constexpr size_t kVolumeMinimumHeader = 56;
constexpr size_t kExtHeaderSizeAt = 16;
constexpr size_t kExtHeaderMinimum = 20;

// FFS file header.
constexpr size_t kFileHeader = 24;
constexpr size_t kLargeFileHeader = 32;
constexpr size_t kFileTypeAt = 18;
constexpr size_t kFileAttributesAt = 19;
constexpr size_t kFileSizeAt = 20;
constexpr size_t kFileStateAt = 23;
constexpr uint8_t kLargeFileAttribute = 0x01;
constexpr uint8_t kErasedState = 0xFF;
constexpr uint8_t kPadFile = 0xF0;

// Section headers.
constexpr size_t kSectionHeader = 4;
constexpr size_t kExtendedSectionHeader = 8;
constexpr uint32_t kExtendedSizeMark = 0xFFFFFF;
constexpr size_t kCompressionFields = 5;   // UncompressedLength (u32), CompressionType (u8)
constexpr size_t kGuidDefinedFields = 20;  // SectionDefinitionGuid, DataOffset (u16), Attributes (u16)

// Compression types.
constexpr uint8_t kNotCompressed = 0;
constexpr uint8_t kStandardCompression = 1;

// LZMA-alone: five property bytes, then the uncompressed size as a u64.
constexpr size_t kLzmaHeader = 13;
constexpr size_t kLzmaMinimum = kLzmaHeader + 1;
constexpr uint64_t kLzmaMemoryLimit = 64u << 20;

size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

uint32_t Le24(Bytes bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16); }

uefi::Guid GuidAt(Bytes bytes, size_t at) {
  uefi::Guid guid;
  std::memcpy(&guid, bytes.data() + at, sizeof(guid));
  return guid;
}

template <typename T>
T LeAt(Bytes bytes, size_t at) {
  T value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{bytes[at + i]} << (8 * i));
  return value;
}

// The section at the start of `stream`, its size checked against the stream.
Result<FfsSection> ReadSection(Bytes stream) {
  if (stream.size() < kSectionHeader) return base::kVolumeCorrupted;
  FfsSection section;
  section.type = stream[3];
  uint64_t size = Le24(stream, 0);
  section.header_size = kSectionHeader;
  if (size == kExtendedSizeMark) {
    if (stream.size() < kExtendedSectionHeader) return base::kVolumeCorrupted;
    size = LeAt<uint32_t>(stream, 4);
    section.header_size = kExtendedSectionHeader;
  }
  if (size < section.header_size || size > stream.size()) return base::kVolumeCorrupted;
  section.bytes = stream.first(static_cast<size_t>(size));
  return section;
}

// The file at the start of `space`, its size checked against the rest of its volume.
Result<FfsFile> ReadFile(Bytes space) {
  if (space.size() < kFileHeader) return base::kVolumeCorrupted;
  FfsFile file;
  file.name = GuidAt(space, 0);
  file.type = space[kFileTypeAt];
  uint64_t size = Le24(space, kFileSizeAt);
  file.header_size = kFileHeader;
  if ((space[kFileAttributesAt] & kLargeFileAttribute) != 0) {
    if (space.size() < kLargeFileHeader) return base::kVolumeCorrupted;
    size = LeAt<uint64_t>(space, kFileHeader);
    file.header_size = kLargeFileHeader;
  }
  if (size < file.header_size || size > space.size()) return base::kVolumeCorrupted;
  file.bytes = space.first(static_cast<size_t>(size));
  return file;
}

// Where the files of the volume at the start of `space` begin, and how long it is; nothing for no volume.
struct VolumeLayout {
  size_t length = 0;
  size_t first_file = 0;
};
Result<VolumeLayout> ReadVolume(Bytes space) {
  if (space.size() < kVolumeMinimumHeader || LeAt<uint32_t>(space, kVolumeSignatureAt) != kVolumeSignature) {
    return base::kNotFound;
  }
  const uint64_t length = LeAt<uint64_t>(space, kVolumeLengthAt);
  const uint16_t header_length = LeAt<uint16_t>(space, kVolumeHeaderLengthAt);
  const uint16_t ext_offset = LeAt<uint16_t>(space, kVolumeExtHeaderOffsetAt);
  if (header_length < kVolumeMinimumHeader || length < header_length || length > space.size()) {
    return base::kVolumeCorrupted;
  }
  size_t first = header_length;
  if (ext_offset != 0) {
    if (ext_offset < kVolumeMinimumHeader || size_t{ext_offset} + kExtHeaderMinimum > length) {
      return base::kVolumeCorrupted;
    }
    const uint32_t ext_size = LeAt<uint32_t>(space, ext_offset + kExtHeaderSizeAt);
    if (ext_size < kExtHeaderMinimum || ext_size > length - ext_offset) return base::kVolumeCorrupted;
    first = ext_offset + ext_size;
  }
  return VolumeLayout{static_cast<size_t>(length), AlignUp(first, 8)};
}

}  // namespace

// Counts one level of nesting for as long as it lives.
class ImageSearch::Level {
 public:
  explicit Level(ImageSearch& search) : search_(search) { ++search_.depth_; }
  ~Level() { --search_.depth_; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  bool too_deep() const { return search_.depth_ > kMaxNesting; }

 private:
  ImageSearch& search_;
};

Result<FfsFile> ImageSearch::FindFile(Bytes image, const uefi::Guid& name) {
  Level level(*this);
  if (level.too_deep()) return base::kVolumeCorrupted;
  size_t at = 0;
  while (at < image.size()) {
    const Bytes space = image.subspan(at);
    const Result<VolumeLayout> layout = ReadVolume(space);
    if (!layout) {
      at += kVolumeScanStep;
      continue;
    }
    const Bytes volume = space.first(layout->length);
    Result<FfsFile> found = FindFileInVolume(volume.subspan(std::min(layout->first_file, volume.size())), name);
    if (found || found.status() != base::kNotFound) return found;
    at += layout->length;
  }
  return base::kNotFound;
}

Result<FfsFile> ImageSearch::FindFileInVolume(Bytes files, const uefi::Guid& name) {
  size_t at = 0;
  while (files.size() - at >= kFileHeader && files[at + kFileStateAt] != kErasedState) {
    const Result<FfsFile> file = ReadFile(files.subspan(at));
    if (!file) break;  // the rest of the volume cannot be walked
    if (file->name == name) return *file;
    if (file->type == uefi::fv_file::kFirmwareVolumeImage) {
      Result<FfsFile> found = FindFileInVolumeImage(*file, name);
      if (found || found.status() != base::kNotFound) return found;
    }
    at = AlignUp(at + file->bytes.size(), 8);
    if (at > files.size()) break;
  }
  return base::kNotFound;
}

Result<FfsFile> ImageSearch::FindFileInVolumeImage(const FfsFile& file, const uefi::Guid& name) {
  const Result<FfsSection> image = FindSectionInStream(file.data(), uefi::section::kFirmwareVolumeImage);
  if (!image) return image.status() == base::kSecurityViolation ? image.status() : base::kNotFound;
  return FindFile(image->data(), name);
}

Result<FfsSection> ImageSearch::FindSection(Bytes image, const uefi::Guid& file_name, uint8_t type) {
  const FfsFile file = TRY(FindFile(image, file_name));
  if (file.type == uefi::fv_file::kRaw || file.type == kPadFile) return base::kNotFound;
  return FindSectionInStream(file.data(), type);
}

Result<FfsSection> ImageSearch::FindSectionInStream(Bytes stream, uint8_t type) {
  Level level(*this);
  if (level.too_deep()) return base::kVolumeCorrupted;
  size_t at = 0;
  while (stream.size() - at >= kSectionHeader) {
    const Bytes rest = stream.subspan(at);
    if (rest[0] == 0xFF && rest[1] == 0xFF && rest[2] == 0xFF && rest[3] == 0xFF) break;
    const Result<FfsSection> section = ReadSection(rest);
    if (!section) break;  // a size that leaves its stream: nothing after it can be trusted
    if (section->type == type) return *section;
    if (section->type == uefi::section::kGuidDefined) {
      Result<FfsSection> found = SearchGuidDefined(*section, type);
      if (found.status() != base::kAborted) return found;  // opened: what it holds was the answer
    } else if (section->type == uefi::section::kCompression) {
      Result<FfsSection> found = DecompressSection(section->bytes, type);
      if (found || found.status() == base::kSecurityViolation) return found;
    }
    at = AlignUp(at + section->bytes.size(), 4);
    if (at > stream.size()) break;
  }
  return base::kNotFound;
}

// Opens a GUID-defined section and searches what it holds. kAborted means it could not be opened, and the walk
// that found it goes on.
Result<FfsSection> ImageSearch::SearchGuidDefined(const FfsSection& section, uint8_t type) {
  if (section.data().size() < kGuidDefinedFields) return base::kAborted;
  const uefi::Guid definition = GuidAt(section.bytes, section.header_size);
  const size_t budget = kMaxDecodedBytes - decoded_bytes_;
  Result<Buffer> extracted = openers_.Extract(definition, section.bytes, budget);
  if (!extracted) return extracted.status() == base::kSecurityViolation ? base::kSecurityViolation : base::kAborted;
  if (extracted->size() > budget) return base::kAborted;
  decoded_bytes_ += extracted->size();
  const size_t slot = TRY(Keep(std::move(*extracted)));
  Result<FfsSection> found = FindSectionInStream(kept_[slot].span(), type);
  if (!found) Release(slot);
  return found;
}

Result<FfsSection> ImageSearch::DecompressSection(Bytes bytes, uint8_t type) {
  Level level(*this);
  if (level.too_deep()) return base::kVolumeCorrupted;
  TRY(openers_.CanDecompress());
  const FfsSection section = TRY(ReadSection(bytes));
  if (section.data().size() < kCompressionFields) return base::kVolumeCorrupted;
  const uint8_t compression = section.data()[4];
  const Bytes data = section.data().subspan(kCompressionFields);
  if (compression == kNotCompressed) return FindSectionInStream(data, type);

  Buffer output;
  if (compression == kStandardCompression) {
    output = TRY(openers_.DecompressStandard(data, kMaxDecodedBytes - decoded_bytes_));
    if (output.size() > kMaxDecodedBytes - decoded_bytes_) return base::kOutOfResources;
  } else {
    output = TRY(DecodeLzma(data));
  }
  decoded_bytes_ += output.size();
  const size_t slot = TRY(Keep(std::move(output)));
  Result<FfsSection> found = FindSectionInStream(kept_[slot].span(), type);
  if (!found) Release(slot);
  return found;
}

Result<Buffer> ImageSearch::DecodeLzma(Bytes data) {
  if (data.size() < kLzmaMinimum) return base::kInvalidParameter;
  const uint32_t size = LeAt<uint32_t>(data, 5);  // the low half of the stated size
  if (size > kMaxDecodedBytes - decoded_bytes_) return base::kOutOfResources;
  Buffer output = TRY(Buffer::Allocate(size));
  if (size == 0) return output;  // holds no section
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&stream, kLzmaMemoryLimit) != LZMA_OK) return base::kOutOfResources;
  const base::ScopeExit end([&stream] { lzma_end(&stream); });
  stream.next_in = data.data();
  stream.avail_in = data.size();
  stream.next_out = output.data();
  stream.avail_out = output.size();
  const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
  if (result == LZMA_MEM_ERROR || result == LZMA_MEMLIMIT_ERROR) return base::kOutOfResources;
  if (result != LZMA_STREAM_END && !(result == LZMA_OK && stream.avail_out == 0)) return base::kVolumeCorrupted;
  if (stream.avail_out != 0) return base::kVolumeCorrupted;
  return output;
}

Result<size_t> ImageSearch::Keep(Buffer buffer) {
  for (size_t slot = 0; slot < kept_.size(); ++slot) {
    if (!in_use_[slot]) {
      kept_[slot] = std::move(buffer);
      in_use_[slot] = true;
      return slot;
    }
  }
  return base::kOutOfResources;
}

void ImageSearch::Release(size_t slot) {
  kept_[slot] = Buffer();
  in_use_[slot] = false;
}

bool IsSectionExtractionGuid(const uefi::Guid& definition) {
  for (const uefi::Guid& known :
       {uefi::kLzmaSectionGuid, uefi::kLzmaX86SectionGuid, uefi::kCrc32SectionGuid, uefi::kBrotliSectionGuid}) {
    if (definition == known) return true;
  }
  return false;
}

Result<void> FirmwareSectionOpeners::CanDecompress() {
  TRY(uefi::LocateProtocol<uefi::Decompress>());
  return {};
}

Result<Buffer> FirmwareSectionOpeners::DecompressStandard(Bytes data, size_t limit) {
  uefi::Decompress* decompress = TRY(uefi::LocateProtocol<uefi::Decompress>());
  if (data.size() > UINT32_MAX) return base::kInvalidParameter;
  const auto source_size = static_cast<uint32_t>(data.size());
  uint32_t output_size = 0;
  uint32_t scratch_size = 0;
  TRY(base::Check(
      uefi::ToStatus(decompress->GetInfo(decompress, data.data(), source_size, &output_size, &scratch_size))));
  if (output_size > limit || scratch_size > limit) return base::kOutOfResources;
  Buffer output = TRY(Buffer::Allocate(output_size));
  Buffer scratch = TRY(Buffer::Allocate(scratch_size));
  TRY(base::Check(uefi::ToStatus(decompress->DecompressData(decompress, data.data(), source_size, output.data(),
                                                            output_size, scratch.data(), scratch_size))));
  return output;
}

Result<Buffer> FirmwareSectionOpeners::Extract(const uefi::Guid& definition, Bytes section, size_t limit) {
  if (!IsSectionExtractionGuid(definition)) return base::kUnsupported;
  void* interface = nullptr;
  TRY(base::Check(uefi::ToStatus(uefi::Boot().LocateProtocol(&definition, nullptr, &interface))));
  if (interface == nullptr) return base::kNotFound;
  auto* extraction = static_cast<uefi::GuidedSectionExtraction*>(interface);
  void* output = nullptr;
  uint64_t output_size = 0;
  uint32_t authentication = 0;
  TRY(base::Check(
      uefi::ToStatus(extraction->ExtractSection(extraction, section.data(), &output, &output_size, &authentication))));
  const base::ScopeExit free_output([output] {
    if (output != nullptr) uefi::PoolFree(output);
  });
  if ((authentication & uefi::authentication::kTestFailed) != 0) return base::kSecurityViolation;
  if (output == nullptr && output_size != 0) return base::kVolumeCorrupted;
  if (output_size > limit) return base::kOutOfResources;
  return Buffer::CopyOf(Bytes(static_cast<const uint8_t*>(output), static_cast<size_t>(output_size)));
}

}  // namespace setup
