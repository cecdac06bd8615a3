#include "gui/graphics/image_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/codecs/reference_picture.h"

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

// Takes data that starts with 'Q', as a decoder that the driver registers would take its own format.
class FakeFactory : public DecoderFactory {
 public:
  PictureDecoder* DecoderFor(base::Bytes data) override { return !data.empty() && data[0] == 'Q' ? &decoder : nullptr; }
  FakeDecoder decoder;
};

TEST(ImageDecoders, AsksRegisteredFactoriesFirstThenChoosesBySignature) {
  ImageDecoders decoders;
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
  const uint8_t other[] = {'B', 'M', 0, 0};
  const uint8_t own[] = {'Q', 0xFF, 0xD8, 0xFF};
  EXPECT_EQ(decoders.Sniff(jpeg), ImageFormat::kJpeg);
  EXPECT_EQ(decoders.Sniff(base::Bytes(kTinyPng, sizeof kTinyPng)), ImageFormat::kPng);
  EXPECT_EQ(decoders.Sniff(other), ImageFormat::kBmp);
  EXPECT_EQ(decoders.Sniff(own), ImageFormat::kBmp);
  EXPECT_FALSE(decoders.Decode(own));  // no factory yet: a damaged BMP

  FakeFactory factories[5];
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(decoders.AddFactory(&factories[i]));
  EXPECT_FALSE(decoders.AddFactory(&factories[4]));
  auto picture = decoders.Decode(own);
  ASSERT_TRUE(picture) << picture.status().raw();
  EXPECT_EQ(picture->at(0, 0), 0xFF112233u);
  EXPECT_TRUE(picture->opaque());
  EXPECT_EQ(factories[0].decoder.calls, 1);
  EXPECT_TRUE(decoders.Decode(base::Bytes(kTinyPng, sizeof kTinyPng)));
  EXPECT_FALSE(decoders.Decode(jpeg));
  EXPECT_EQ(factories[0].decoder.calls, 1);
}

TEST(ImageDecoders, RefusesPicturesLargerThanTheirBuffer) {
  ImageDecoders decoders;
  FakeFactory factory;
  decoders.AddFactory(&factory);
  const uint8_t data[] = {'Q'};
  factory.decoder.width = 4;  // 4 pixels need 12 bytes a row
  EXPECT_FALSE(decoders.Decode(data));
  factory.decoder.stride = 12;
  EXPECT_FALSE(decoders.Decode(data));
  factory.decoder.bytes = 12;
  EXPECT_TRUE(decoders.Decode(data));
}

// Files written by ImageMagick, through the choice that the image cache makes, against ImageMagick's own decode.
TEST(ImageDecoders, DecodesBmpAndJpegFiles) {
  const struct {
    const char* what;
    const char* file;
    const char* options;
    int tolerance;  // the JPEG decoder's fixed-point transform rounds differently
  } cases[] = {
      {"24-bit BMP", "picture.bmp", "-type truecolor -compress none BMP3:picture.bmp", 0},
      {"8-bit BMP", "picture.bmp", "-colors 200 -type palette -compress none BMP3:picture.bmp", 0},
      {"4:2:0 JPEG", "picture.jpg", "-quality 90 -sampling-factor 2x2 picture.jpg", 20},
  };
  constexpr int kWidth = 37, kHeight = 21;
  ImageDecoders decoders;
  for (const auto& c : cases) {
    const std::string folder = test::Convert(test::SourcePicture(kWidth, kHeight) + " " + c.options);
    const std::vector<uint8_t> file = test::ReadFile(folder + "/" + c.file);
    const std::vector<uint8_t> reference = test::ReferenceRgb(folder, c.file);
    ASSERT_EQ(reference.size(), size_t{kWidth} * kHeight * 3) << c.what;
    auto bitmap = decoders.Decode(file);
    ASSERT_TRUE(bitmap) << c.what << ": " << bitmap.status().raw();
    ASSERT_EQ(bitmap->width(), kWidth) << c.what;
    ASSERT_EQ(bitmap->height(), kHeight) << c.what;
    EXPECT_TRUE(bitmap->opaque()) << c.what;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Pixel p = bitmap->at(x, y);
        const uint8_t* r = &reference[(static_cast<size_t>(y) * kWidth + x) * 3];
        ASSERT_EQ(AlphaOf(p), 255) << c.what;
        for (int d : {RedOf(p) - r[0], GreenOf(p) - r[1], BlueOf(p) - r[2]}) worst = std::max(worst, std::abs(d));
      }
    }
    EXPECT_LE(worst, c.tolerance) << c.what;
  }
}

TEST(ImageDecoders, RefusesDamagedAndOversizedBmpAndJpeg) {
  const std::string folder = test::Convert(test::SourcePicture(16, 16) +
                                           " -quality 90 -write picture.jpg -type truecolor -compress none "
                                           "BMP3:picture.bmp");
  const std::vector<uint8_t> bmp = test::ReadFile(folder + "/picture.bmp");
  const std::vector<uint8_t> jpeg = test::ReadFile(folder + "/picture.jpg");
  ASSERT_GT(bmp.size(), 54u);
  ImageDecoders decoders;
  ASSERT_TRUE(decoders.Decode(bmp));
  ASSERT_TRUE(decoders.Decode(jpeg));

  // A frame of 8000 x 8000 is within the codecs' limit but far past the toolkit's, and is refused before the pixels
  // are allocated.
  std::vector<uint8_t> huge_jpeg = jpeg;
  size_t frame = 0;
  while (frame + 9 < huge_jpeg.size() && !(huge_jpeg[frame] == 0xFF && huge_jpeg[frame + 1] == 0xC0)) ++frame;
  ASSERT_LT(frame + 9, huge_jpeg.size()) << "no baseline frame header";
  huge_jpeg[frame + 5] = huge_jpeg[frame + 7] = 8000 >> 8;
  huge_jpeg[frame + 6] = huge_jpeg[frame + 8] = 8000 & 0xFF;
  EXPECT_EQ(decoders.Decode(huge_jpeg).status(), base::kUnsupported);

  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"BMP cut in its pixels", {bmp.begin(), bmp.end() - 40}},
      {"BMP cut in its header", {bmp.begin(), bmp.begin() + 20}},
      {"JPEG cut in its entropy data", {jpeg.begin(), jpeg.end() - 40}},
      {"JPEG cut in its headers", {jpeg.begin(), jpeg.begin() + 30}},
  };
  for (const auto& c : cases) EXPECT_FALSE(decoders.Decode(c.data)) << c.what;
}

}  // namespace
}  // namespace gui
