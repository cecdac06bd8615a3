#include "setup/tools/image_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/setup/lzma_stream_fixture.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "uefi/decompress.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/guided_section_extraction.h"

namespace {

using test::ByteVector;
using test::Hex;

constexpr uefi::Guid kTarget = uefi::MakeGuid("0C3B8F54-2D17-4E0A-B6C9-71E2A45D9F30");
constexpr uefi::Guid kOther = uefi::MakeGuid("9A1D6E27-58C3-4B0F-8E72-C4D19A3B6E05");
constexpr uefi::Guid kVolumeImageFile = uefi::MakeGuid("3E7F0A92-C41B-4D86-A5E3-0B6D28F1C974");
constexpr uefi::Guid kUnknownDefinition = uefi::MakeGuid("61B9C3D0-7E24-4A58-93F1-D0A5E7B28C46");
constexpr uint8_t kPad = 0xF0;
constexpr uint8_t kLzma = 2;

enum class Header { kNormal, kLarge };

void Append(ByteVector& out, const ByteVector& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void Le(ByteVector& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Guid(ByteVector& out, const uefi::Guid& guid) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&guid);
  out.insert(out.end(), bytes, bytes + sizeof(guid));
}
ByteVector Text(std::string_view text) { return ByteVector(text.begin(), text.end()); }

ByteVector Section(uint8_t type, const ByteVector& body, Header header = Header::kNormal) {
  ByteVector out;
  if (header == Header::kLarge) {
    Le(out, 0xFFFFFF, 3);
    out.push_back(type);
    Le(out, 8 + body.size(), 4);
  } else {
    Le(out, 4 + body.size(), 3);
    out.push_back(type);
  }
  Append(out, body);
  return out;
}

// Sections one after another, each 4-byte aligned.
ByteVector Stream(const std::vector<ByteVector>& sections) {
  ByteVector out;
  for (const ByteVector& section : sections) {
    out.resize((out.size() + 3) & ~size_t{3}, 0);
    Append(out, section);
  }
  return out;
}

ByteVector Compressed(uint8_t compression, uint32_t uncompressed, const ByteVector& data,
                      Header header = Header::kNormal) {
  ByteVector body;
  Le(body, uncompressed, 4);
  body.push_back(compression);
  Append(body, data);
  return Section(uefi::section::kCompression, body, header);
}

ByteVector GuidDefined(const uefi::Guid& definition, const ByteVector& data) {
  ByteVector body;
  Guid(body, definition);
  Le(body, 4 + 20, 2);  // DataOffset
  Le(body, 1, 2);       // processing required
  Append(body, data);
  return Section(uefi::section::kGuidDefined, body);
}

ByteVector File(const uefi::Guid& name, uint8_t type, const ByteVector& sections, Header header = Header::kNormal) {
  ByteVector out;
  Guid(out, name);
  Le(out, 0xAA55, 2);  // checksums
  out.push_back(type);
  out.push_back(header == Header::kLarge ? 0x01 : 0x00);
  if (header == Header::kLarge) {
    Le(out, 0, 3);
    out.push_back(0xF8);
    Le(out, 32 + sections.size(), 8);
  } else {
    Le(out, 24 + sections.size(), 3);
    out.push_back(0xF8);
  }
  Append(out, sections);
  return out;
}

// A volume in whole 4 KB blocks, erased after its files; `ext_header` bytes of extended header follow its header.
ByteVector Volume(const std::vector<ByteVector>& files, uint32_t ext_header = 0) {
  constexpr size_t kHeaderLength = 72;
  ByteVector body;
  if (ext_header != 0) {
    ByteVector ext(ext_header, 0);
    ext[16] = static_cast<uint8_t>(ext_header);
    Append(body, ext);
  }
  for (const ByteVector& file : files) {
    body.resize(((kHeaderLength + body.size() + 7) & ~size_t{7}) - kHeaderLength, 0xFF);
    Append(body, file);
  }
  const size_t length = (kHeaderLength + body.size() + 0xFFF) & ~size_t{0xFFF};
  ByteVector out(16, 0);
  Guid(out, uefi::MakeGuid("8C8CE578-8A3D-4F1C-9935-896185C32DD3"));
  Le(out, length, 8);
  Append(out, Text("_FVH"));
  Le(out, 0x00030C06, 4);
  Le(out, kHeaderLength, 2);
  Le(out, 0, 2);  // checksum
  Le(out, ext_header != 0 ? kHeaderLength : 0, 2);
  Le(out, 2 << 8, 2);  // reserved, revision
  Le(out, length / 0x1000, 4);
  Le(out, 0x1000, 4);
  Le(out, 0, 8);
  Append(out, body);
  out.resize(length, 0xFF);
  return out;
}

ByteVector Join(const std::vector<ByteVector>& parts) {
  ByteVector out;
  for (const ByteVector& part : parts) Append(out, part);
  return out;
}

// A capsule header in its own block: the volumes follow it.
ByteVector CapsuleBlock() {
  ByteVector out = Hex("BD86663B 760D 3040 B70E 5948 B34E 16EC 1C000000 00000000 00000000");
  out.resize(0x1000, 0);
  return out;
}

// A copy: what a search finds may live in a buffer of the search.
std::string AsText(base::Bytes bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

ByteVector LzmaStream() { return ByteVector(std::begin(kLzmaVolumeStream), std::end(kLzmaVolumeStream)); }

// Opens GUID-defined sections by handing back their data, and standard compression as a copy; counts the calls.
class CopyingOpeners final : public setup::SectionOpeners {
 public:
  base::Result<void> CanDecompress() override { return decompress_status; }
  base::Result<base::Buffer> DecompressStandard(base::Bytes data, size_t limit) override {
    ++standard_calls;
    if (data.size() > limit) return base::kOutOfResources;
    return base::Buffer::CopyOf(data);
  }
  base::Result<base::Buffer> Extract(const uefi::Guid& definition, base::Bytes section, size_t limit) override {
    ++extract_calls;
    if (!extract_status) return extract_status.status();
    return base::Buffer::CopyOf(section.subspan(24));
  }

  base::Result<void> decompress_status;
  base::Result<void> extract_status;
  int standard_calls = 0;
  int extract_calls = 0;
};

base::Result<std::string> Pe32Of(const ByteVector& image, const uefi::Guid& file = kTarget) {
  CopyingOpeners openers;
  setup::ImageSearch search(openers);
  const setup::FfsSection section = TRY(search.FindSection(test::AsSpan(image), file, uefi::section::kPe32));
  return AsText(section.data());
}

TEST(ImageSearch, FindsFilesWhereverTheImageHoldsThem) {
  const ByteVector driver = Section(uefi::section::kPe32, Text("MZ target"));
  const ByteVector decoy = File(kOther, uefi::fv_file::kDriver, Section(uefi::section::kPe32, Text("MZ other")));
  const uefi::Guid inner = uefi::MakeGuid(kLzmaInnerFile);
  const struct {
    const char* what;
    ByteVector image;
    uefi::Guid file;
    std::string_view pe32;
  } cases[] = {
      {"second volume after a capsule header",
       Join({CapsuleBlock(), Volume({decoy}), Volume({File(kTarget, uefi::fv_file::kDriver, driver)})}), kTarget,
       "MZ target"},
      {"after a large file, skipped by its 64-bit size",
       Volume({File(kOther, uefi::fv_file::kRaw, ByteVector(40, 0x5A), Header::kLarge),
               File(kTarget, uefi::fv_file::kDriver, driver)}),
       kTarget, "MZ target"},
      {"large file's sections after its 32-byte header",
       Volume({File(kTarget, uefi::fv_file::kDriver, driver, Header::kLarge)}), kTarget, "MZ target"},
      {"after an extended volume header, 8-byte aligned", Volume({File(kTarget, uefi::fv_file::kDriver, driver)}, 0x1C),
       kTarget, "MZ target"},
      {"extended section header",
       Volume({File(kTarget, uefi::fv_file::kDriver, Section(uefi::section::kPe32, Text("MZ long"), Header::kLarge))}),
       kTarget, "MZ long"},
      {"in a volume image with an extended section header",
       Volume({File(kVolumeImageFile, uefi::fv_file::kFirmwareVolumeImage,
                    Section(uefi::section::kFirmwareVolumeImage,
                            Volume({File(kTarget, uefi::fv_file::kDriver, driver)}), Header::kLarge))}),
       kTarget, "MZ target"},
      {"in an uncompressed compression section with an extended header",
       Volume({File(
           kTarget, uefi::fv_file::kDriver,
           Stream({Section(uefi::section::kRaw, Text("raw")), Compressed(0, driver.size(), driver, Header::kLarge)}))}),
       kTarget, "MZ target"},
      {"in a volume inside an LZMA section of a volume image file",
       Join({CapsuleBlock(), Volume({decoy, File(kVolumeImageFile, uefi::fv_file::kFirmwareVolumeImage,
                                                 Compressed(kLzma, 0, LzmaStream()))})}),
       inner, kLzmaInnerPe32},
  };
  for (const auto& c : cases) {
    const base::Result<std::string> pe32 = Pe32Of(c.image, c.file);
    ASSERT_TRUE(pe32) << c.what << ": " << testing::PrintToString(pe32.status());
    EXPECT_EQ(*pe32, c.pe32) << c.what;
  }
}

TEST(ImageSearch, SectionWalkStopsAtErasedFill) {
  const ByteVector driver = Section(uefi::section::kPe32, Text("MZ target"));
  const ByteVector raw = Section(uefi::section::kRaw, Text("raw!"));
  EXPECT_TRUE(Pe32Of(Volume({File(kTarget, uefi::fv_file::kDriver, Join({raw, driver}))})));
  EXPECT_EQ(Pe32Of(Volume({File(kTarget, uefi::fv_file::kDriver, Join({raw, Hex("FFFFFFFF"), driver}))})).status(),
            base::kNotFound);
}

TEST(ImageSearch, RawAndPadFilesHaveNoSections) {
  const ByteVector driver = Section(uefi::section::kPe32, Text("MZ target"));
  for (const uint8_t type : {uefi::fv_file::kRaw, kPad}) {
    EXPECT_EQ(Pe32Of(Volume({File(kTarget, type, driver)})).status(), base::kNotFound) << int{type};
  }
}

// Sizes come from the image: each is held to the record around it, so none can reach past it or stand still.
TEST(ImageSearch, RefusesSizesThatLeaveTheirParent) {
  const ByteVector driver = Section(uefi::section::kPe32, Text("MZ target"));
  const ByteVector target = File(kTarget, uefi::fv_file::kDriver, driver);
  auto with = [](ByteVector bytes, size_t at, const ByteVector& patch) {
    std::memcpy(bytes.data() + at, patch.data(), patch.size());
    return bytes;
  };
  const ByteVector volume = Volume({File(kOther, uefi::fv_file::kDriver, driver), target});
  const ByteVector one_file = Volume({target});
  const struct {
    const char* what;
    ByteVector image;
  } cases[] = {
      {"file of size zero", with(volume, 72 + 20, Hex("000000"))},
      {"file past its volume", with(volume, 72 + 20, Hex("FFFF00"))},
      {"large file past its volume",
       with(Volume({File(kOther, 1, driver, Header::kLarge), target}), 72 + 24, Hex("0000000001000000"))},
      {"section of size zero", with(one_file, 72 + 24, Hex("000000"))},
      {"section past its file", with(one_file, 72 + 24, Hex("F00000"))},
      {"extended section of size zero", Volume({File(kTarget, 7, Hex("FFFFFF10 00000000"))})},
      {"volume longer than the image", with(one_file, 32, Hex("0000100000000000"))},
      {"volume shorter than its header", with(one_file, 32, Hex("1000000000000000"))},
      {"extended header past its volume", with(Volume({target}, 0x1C), 72 + 16, Hex("00F00000"))},
      {"volume image section past its file",
       Volume({File(kVolumeImageFile, uefi::fv_file::kFirmwareVolumeImage,
                    with(Section(uefi::section::kFirmwareVolumeImage, Volume({target})), 0, Hex("FFFF7F")))})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pe32Of(c.image).status(), base::kNotFound) << c.what;
    EXPECT_EQ(Pe32Of(ByteVector(c.image.begin(), c.image.begin() + c.image.size() / 2)).status(), base::kNotFound)
        << c.what << ", cut short";
  }
}

TEST(ImageSearch, CapsNestingAndDecompressedSize) {
  CopyingOpeners openers;
  ByteVector nested = Section(uefi::section::kPe32, Text("MZ deep"));
  for (size_t i = 0; i < setup::ImageSearch::kMaxNesting; ++i) nested = Compressed(0, nested.size(), nested);
  {
    setup::ImageSearch search(openers);
    EXPECT_FALSE(search.FindSectionInStream(test::AsSpan(nested), uefi::section::kPe32));
  }

  // An LZMA header stating more than one search may decompress is refused before anything is allocated.
  ByteVector huge = LzmaStream();
  huge[8] = 0x7F;  // 2 GB
  setup::ImageSearch search(openers);
  EXPECT_EQ(search.DecompressSection(test::AsSpan(Compressed(kLzma, 0, huge)), uefi::section::kPe32).status(),
            base::kOutOfResources);
  EXPECT_EQ(search
                .DecompressSection(test::AsSpan(Compressed(kLzma, 0, Hex("5D00008000 0400000000000000"))),
                                   uefi::section::kPe32)
                .status(),
            base::kInvalidParameter);
  EXPECT_EQ(search
                .DecompressSection(test::AsSpan(Compressed(kLzma, 0, Hex("5D00008000 0000000000000000 00"))),
                                   uefi::section::kPe32)
                .status(),
            base::kNotFound);  // an empty output, never handed to the decoder
  ByteVector damaged = LzmaStream();
  damaged[damaged.size() / 2] ^= 0xFF;
  EXPECT_FALSE(search.DecompressSection(test::AsSpan(Compressed(kLzma, 0, damaged)), uefi::section::kPe32));
  EXPECT_EQ(search.decoded_bytes(), 0u);

  openers.decompress_status = base::kNotFound;
  EXPECT_EQ(
      search.DecompressSection(test::AsSpan(Compressed(0, 0, Section(uefi::section::kPe32, {}))), uefi::section::kPe32)
          .status(),
      base::kNotFound);
}

TEST(ImageSearch, GuidDefinedSectionsEndTheSearchOnceOpened) {
  const ByteVector driver = Section(uefi::section::kPe32, Text("MZ target"));
  const ByteVector later = Section(uefi::section::kPe32, Text("MZ later"));
  CopyingOpeners openers;
  auto search_in = [&](const ByteVector& stream) -> base::Result<std::string> {
    setup::ImageSearch search(openers);
    const setup::FfsSection section = TRY(search.FindSectionInStream(test::AsSpan(stream), uefi::section::kPe32));
    return AsText(section.data());
  };
  EXPECT_EQ(*search_in(Stream({GuidDefined(uefi::kLzmaSectionGuid, driver), later})), "MZ target");
  EXPECT_EQ(search_in(Stream({GuidDefined(uefi::kLzmaSectionGuid, Text("none")), later})).status(), base::kNotFound);

  openers.extract_status = base::kUnsupported;  // not opened: the walk goes on
  EXPECT_EQ(*search_in(Stream({GuidDefined(uefi::kLzmaSectionGuid, driver), later})), "MZ later");

  openers.extract_status = base::kSecurityViolation;
  EXPECT_EQ(search_in(Stream({GuidDefined(uefi::kLzmaSectionGuid, driver), later})).status(), base::kSecurityViolation);
}

// The extraction protocols of the fake firmware: the data after the GUID-defined header, in pool memory.
struct FakeExtraction {
  uefi::GuidedSectionExtraction protocol{&Extract};
  uint32_t authentication = 0;
  int calls = 0;

  static uefi::EfiStatus EFIAPI Extract(uefi::GuidedSectionExtraction* self, const void* input, void** output,
                                        uint64_t* size, uint32_t* authentication) {
    auto* fake = reinterpret_cast<FakeExtraction*>(self);
    ++fake->calls;
    const auto* section = static_cast<const uint8_t*>(input);
    const size_t length = (section[0] | section[1] << 8 | section[2] << 16) - 24u;
    *output = uefi::PoolAllocate(length);
    std::memcpy(*output, section + 24, length);
    *size = length;
    *authentication = fake->authentication;
    return 0;
  }
};

// Standard compression stands for itself here: the output is the input.
struct FakeDecompress {
  uefi::Decompress protocol{&GetInfo, &Run};
  uint32_t stated_size = 0;

  static uefi::EfiStatus EFIAPI GetInfo(uefi::Decompress* self, const void*, uint32_t source_size,
                                        uint32_t* destination_size, uint32_t* scratch_size) {
    const auto* fake = reinterpret_cast<FakeDecompress*>(self);
    *destination_size = fake->stated_size != 0 ? fake->stated_size : source_size;
    *scratch_size = 64;
    return 0;
  }
  static uefi::EfiStatus EFIAPI Run(uefi::Decompress*, const void* source, uint32_t source_size, void* destination,
                                    uint32_t destination_size, void*, uint32_t) {
    std::memcpy(destination, source, std::min(source_size, destination_size));
    return 0;
  }
};

class FirmwareOpeners : public test::FirmwareTest {
 protected:
  base::Result<std::string> Search(const ByteVector& stream) {
    setup::FirmwareSectionOpeners openers;
    setup::ImageSearch search(openers);
    const setup::FfsSection section = TRY(search.FindSectionInStream(test::AsSpan(stream), uefi::section::kPe32));
    return AsText(section.data());
  }
};

TEST_F(FirmwareOpeners, CallOnlySectionExtractionProtocolsAndHoldThemToTheirVerdict) {
  FakeExtraction lzma;
  FakeExtraction other;
  firmware.handles().InstallOwned(nullptr, uefi::kLzmaSectionGuid, &lzma.protocol);
  firmware.handles().InstallOwned(nullptr, kUnknownDefinition, &other.protocol);
  const ByteVector driver = Section(uefi::section::kPe32, Text("MZ target"));
  const ByteVector later = Section(uefi::section::kPe32, Text("MZ later"));

  EXPECT_EQ(*Search(Stream({GuidDefined(uefi::kLzmaSectionGuid, driver), later})), "MZ target");
  EXPECT_EQ(*Search(Stream({GuidDefined(kUnknownDefinition, driver), later})), "MZ later");
  EXPECT_EQ(lzma.calls, 1);
  EXPECT_EQ(other.calls, 0);

  lzma.authentication = uefi::authentication::kImageSigned | uefi::authentication::kTestFailed;
  EXPECT_EQ(Search(Stream({GuidDefined(uefi::kLzmaSectionGuid, driver), later})).status(), base::kSecurityViolation);
}

TEST_F(FirmwareOpeners, StandardCompressionGoesThroughTheDecompressProtocol) {
  const ByteVector driver = Section(uefi::section::kPe32, Text("MZ target"));
  const ByteVector stream = Compressed(1, driver.size(), driver);
  EXPECT_EQ(Search(stream).status(), base::kNotFound);  // no Decompress protocol

  FakeDecompress decompress;
  firmware.handles().InstallOwned(nullptr, uefi::Decompress::kGuid, &decompress.protocol);
  EXPECT_EQ(*Search(stream), "MZ target");
  decompress.stated_size = 0xF0000000;
  setup::FirmwareSectionOpeners openers;
  setup::ImageSearch search(openers);
  EXPECT_EQ(search.DecompressSection(test::AsSpan(stream), uefi::section::kPe32).status(), base::kOutOfResources);
}

}  // namespace
