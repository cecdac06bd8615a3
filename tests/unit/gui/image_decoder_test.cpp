#include "gui/graphics/image_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gui {
namespace {

// A 2 x 1 PNG, 8-bit RGBA: an opaque red pixel and a half-transparent white one.
const uint8_t kTinyPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                            0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
                            0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8,
                            0xcf, 0xc0, 0xf0, 0x1f, 0x08, 0x1a, 0x00, 0x16, 0x73, 0x05, 0x7c, 0x9f, 0xec, 0xbd, 0x95,
                            0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class FakeDecoder : public PictureDecoder {
 public:
  base::Result<DecodedPicture> Decode(base::Bytes data) override {
    ++calls;
    DecodedPicture p;
    p.width = width;
    p.height = 1;
    p.stride = stride;
    p.layout = DecodedPicture::Layout::kRgb24;
    p.pixels = base::Buffer::Allocate(bytes).ReleaseValue();
    if (bytes >= 3) p.pixels[0] = 0x11, p.pixels[1] = 0x22, p.pixels[2] = 0x33;
    return p;
  }
  int calls = 0;
  int32_t width = 1;
  size_t stride = 3;
  size_t bytes = 3;
};

TEST(Png, DecodesToPremultipliedPixels) {
  auto bitmap = DecodePng(base::Bytes(kTinyPng, sizeof kTinyPng));
  ASSERT_TRUE(bitmap) << bitmap.status().raw();
  ASSERT_EQ(bitmap->width(), 2);
  EXPECT_EQ(bitmap->at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(bitmap->at(1, 0), Premultiply(0x80FFFFFF));
  EXPECT_FALSE(bitmap->opaque());
}

TEST(Png, RefusesDamagedData) {
  std::vector<uint8_t> data(kTinyPng, kTinyPng + sizeof kTinyPng);
  const struct {
    const char* what;
    size_t keep;
    size_t flip;
  } cases[] = {{"cut in the header", 20, 0}, {"cut in the data", 50, 0}, {"bad header checksum", sizeof kTinyPng, 30}};
  for (const auto& c : cases) {
    std::vector<uint8_t> damaged(data.begin(), data.begin() + c.keep);
    if (c.flip) damaged[c.flip] ^= 0xFF;
    EXPECT_FALSE(DecodePng(damaged)) << c.what;
  }
}

TEST(ImageDecoders, ChoosesBySignatureAndFailsWithoutADecoder) {
  ImageDecoders decoders;
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
  const uint8_t other[] = {'B', 'M', 0, 0};
  EXPECT_EQ(decoders.Sniff(jpeg), ImageFormat::kJpeg);
  EXPECT_EQ(decoders.Sniff(base::Bytes(kTinyPng, sizeof kTinyPng)), ImageFormat::kPng);
  EXPECT_EQ(decoders.Sniff(other), ImageFormat::kBmp);
  EXPECT_EQ(decoders.Decode(jpeg).status(), base::kUnsupported);
  EXPECT_EQ(decoders.Decode(other).status(), base::kUnsupported);

  FakeDecoder jpeg_decoder, bmp_decoder;
  decoders.set_jpeg(&jpeg_decoder);
  decoders.set_bmp(&bmp_decoder);
  auto picture = decoders.Decode(jpeg);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->at(0, 0), 0xFF112233u);
  EXPECT_TRUE(picture->opaque());
  EXPECT_TRUE(decoders.Decode(other));
  EXPECT_EQ(bmp_decoder.calls, 1);
  EXPECT_TRUE(decoders.Decode(base::Bytes(kTinyPng, sizeof kTinyPng)));
  EXPECT_EQ(jpeg_decoder.calls + bmp_decoder.calls, 2);
}

TEST(ImageDecoders, RefusesPicturesLargerThanTheirBuffer) {
  ImageDecoders decoders;
  FakeDecoder bmp;
  decoders.set_bmp(&bmp);
  const uint8_t data[] = {'B', 'M'};
  bmp.width = 4;  // 4 pixels need 12 bytes a row
  EXPECT_FALSE(decoders.Decode(data));
  bmp.stride = 12;
  EXPECT_FALSE(decoders.Decode(data));
  bmp.bytes = 12;
  EXPECT_TRUE(decoders.Decode(data));
}

}  // namespace
}  // namespace gui
