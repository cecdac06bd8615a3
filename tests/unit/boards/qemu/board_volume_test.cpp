#include "boards/qemu/board_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace board {
namespace {

constexpr size_t kPage = 4096;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

// A launcher page, then a volume of the given length whose header declares `declared`, then the trailer.
std::vector<uint8_t> Image(uint32_t length, uint64_t declared, uint32_t offset = kPage) {
  std::vector<uint8_t> image(kPage + length, 0);
  image[0] = 'M';
  image[1] = 'Z';
  std::memcpy(&image[kPage + 32], &declared, 8);
  std::memcpy(&image[kPage + 40], "_FVH", 4);
  const char magic[8] = {'Q', 'U', 'O', 'R', 'F', 'V', 0, 0};
  image.insert(image.end(), magic, magic + 8);
  image.resize(image.size() + 8);
  Put32(image, image.size() - 8, offset);
  Put32(image, image.size() - 4, length);
  return image;
}

TEST(AttachedVolume, FindsTheVolumeBehindTheLauncher) {
  const std::vector<uint8_t> image = Image(kPage, kPage);
  auto place = FindAttachedVolume(base::Bytes(image));
  ASSERT_TRUE(place.ok());
  EXPECT_EQ(place->offset, kPage);
  EXPECT_EQ(place->length, kPage);
}

TEST(AttachedVolume, RefusesMalformedTrailersAndVolumes) {
  std::vector<uint8_t> no_magic = Image(kPage, kPage);
  no_magic[no_magic.size() - 16] = 'X';
  std::vector<uint8_t> unaligned = Image(kPage, kPage, kPage + 8);
  std::vector<uint8_t> past_end = Image(kPage, kPage);
  Put32(past_end, past_end.size() - 4, 3 * kPage);
  std::vector<uint8_t> offset_past_end = Image(kPage, kPage, 0x7FFFF000);
  std::vector<uint8_t> wraps = Image(kPage, kPage);
  Put32(wraps, wraps.size() - 4, 0xFFFFFFFF);
  std::vector<uint8_t> no_signature = Image(kPage, kPage);
  no_signature[kPage + 40] = 'X';
  std::vector<uint8_t> tiny = Image(64, 64);
  const struct {
    const char* what;
    std::vector<uint8_t> image;
    base::Status status;
  } cases[] = {
      {"shorter than a trailer", std::vector<uint8_t>(10, 0), base::kNotFound},
      {"no magic", no_magic, base::kNotFound},
      {"volume off a page", unaligned, base::kVolumeCorrupted},
      {"length past the end", past_end, base::kVolumeCorrupted},
      {"offset past the end", offset_past_end, base::kVolumeCorrupted},
      {"length wraps", wraps, base::kVolumeCorrupted},
      {"no volume signature", no_signature, base::kVolumeCorrupted},
      {"header declares another length", Image(kPage, 2 * kPage), base::kVolumeCorrupted},
      {"smaller than a volume header", tiny, base::kVolumeCorrupted},
  };
  for (const auto& c : cases) {
    auto place = FindAttachedVolume(base::Bytes(c.image));
    EXPECT_FALSE(place.ok()) << c.what;
    EXPECT_EQ(place.status(), c.status) << c.what;
  }
}

}  // namespace
}  // namespace board
