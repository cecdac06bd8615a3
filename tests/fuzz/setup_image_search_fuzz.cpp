// Firmware images from a stick, a download or the previous boot: whatever the bytes, the search ends with a section
// of the wanted type that lies inside its stream, or an error, and it never runs away.
#include <cstddef>
#include <cstdint>

#include "setup/tools/image_search.h"
#include "uefi/firmware_volume.h"

namespace {

constexpr uefi::Guid kDriverFile = uefi::MakeGuid("0C3B8F54-2D17-4E0A-B6C9-71E2A45D9F30");

// Opens GUID-defined sections as a signing section would, by handing back the data that follows its header, so
// that the search goes on into them; standard compression stands for itself.
class PassThroughOpeners final : public setup::SectionOpeners {
 public:
  base::Result<void> CanDecompress() override { return {}; }
  base::Result<base::Buffer> DecompressStandard(base::Bytes data, size_t limit) override {
    if (data.size() > limit) return base::kOutOfResources;
    return base::Buffer::CopyOf(data);
  }
  base::Result<base::Buffer> Extract(const uefi::Guid& definition, base::Bytes section, size_t limit) override {
    const size_t header = (section[0] | section[1] << 8 | section[2] << 16) == 0xFFFFFF ? 8 : 4;
    base::ByteReader reader(section);
    TRY(reader.Take(header + sizeof(uefi::Guid)));
    const uint16_t data_offset = TRY(reader.Le16());
    if (data_offset > section.size()) return base::kVolumeCorrupted;
    const base::Bytes data = section.subspan(data_offset);
    if (data.size() > limit) return base::kOutOfResources;
    return base::Buffer::CopyOf(data);
  }
};

void CheckFound(const base::Result<setup::FfsSection>& found, uint8_t type) {
  if (!found) return;
  if (found->type != type || found->header_size > found->bytes.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes image(data, size);
  PassThroughOpeners openers;
  {
    setup::ImageSearch search(openers);
    CheckFound(search.FindSection(image, kDriverFile, uefi::section::kPe32), uefi::section::kPe32);
    if (search.decoded_bytes() > setup::ImageSearch::kMaxDecodedBytes) __builtin_trap();
  }
  setup::ImageSearch search(openers);
  CheckFound(search.FindSectionInStream(image, uefi::section::kPe32), uefi::section::kPe32);
  return 0;
}
