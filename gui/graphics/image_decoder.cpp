/*
 * Picks a decoder for encoded picture data and brings every result to a premultiplied Bitmap.
 * Decode asks the registered factories first, then chooses by signature. BMP, JPEG and factory
 * pictures pass through BitmapFromPicture, which checks the buffer and makes them opaque; PNG is
 * read straight into the bitmap and premultiplied in place. The built-in paths check the size from
 * the headers before decoding pixels.
 */
#include "gui/graphics/image_decoder.h"

#include <png.h>

#include <cstring>
#include <utility>

#include "codecs/bmp.h"
#include "codecs/jpeg.h"

namespace gui {

bool IsPng(base::Bytes data) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

namespace {

// The chunks a picture needs: pixels, palette, transparency and colour space. Text and profiles are dropped before
// libpng sees them: they are compressed, and a small file can inflate into gigabytes.
bool KeepChunk(base::Bytes type) {
  static constexpr const char* kKept[] = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "sRGB", "cHRM", "sBIT"};
  for (const char* kept : kKept) {
    if (std::memcmp(type.data(), kept, 4) == 0) return true;
  }
  return false;
}

// Copies the signature and the kept chunks into a new buffer, which the input's size bounds
// because nothing is added. The data must hold at least the 8 signature bytes; DecodePng makes
// sure of that through IsPng.
base::Result<base::Buffer> EssentialChunks(base::Bytes data) {
  base::Buffer out = TRY(base::Buffer::Allocate(data.size()));
  std::memcpy(out.data(), data.data(), 8);
  size_t written = 8;
  base::ByteReader in(data.subspan(8));
  while (!in.empty()) {
    const size_t start = in.position();
    auto length = in.Be32();
    auto type = in.Take(4);
    // The length is compared with what remains before it is subtracted, so the subtraction cannot
    // wrap. The last 4 bytes are the chunk's CRC.
    if (!length || !type || length.value() > in.remaining() || in.remaining() - length.value() < 4) {
      // A chunk that claims more than the file holds ends the file here; libpng then finds what is missing.
      break;
    }
    TRY(in.Skip(length.value() + 4));
    if (!KeepChunk(type.value())) continue;
    // Covers the whole chunk: 4 bytes of length, 4 of type, the data and 4 of CRC, so 100 data
    // bytes make 112. The CRC is copied along, so libpng can still check it.
    const size_t size = in.position() - start;
    // start counts from after the signature, hence the 8.
    std::memcpy(out.data() + written, data.data() + 8 + start, size);
    written += size;
  }
  TRY(out.Resize(written));
  return out;
}

// The codecs allow far larger pictures than the toolkit shows, so the size is checked from the headers before they
// allocate anything.
bool WithinLimit(uint32_t width, uint32_t height) {
  constexpr uint32_t kMaxSide = Bitmap::kMaxDimension;
  // The product is taken in 64 bits so that it cannot wrap. A 5000 x 3000 picture has 15,000,000
  // pixels, above the limit of 12,582,912, and is refused.
  return width <= kMaxSide && height <= kMaxSide && uint64_t{width} * height <= uint64_t{kMaxPicturePixels};
}

// The headers are measured first, and the full decode, which allocates the pixels, runs only once
// the size is accepted.
base::Result<Bitmap> DecodeBmp(base::Bytes data) {
  const codecs::PictureSize size = TRY(codecs::MeasureBmp(data));
  if (!WithinLimit(size.width, size.height)) return base::kUnsupported;
  codecs::Picture decoded = TRY(codecs::DecodeBmp(data));
  DecodedPicture picture;
  picture.width = static_cast<int32_t>(decoded.width);
  picture.height = static_cast<int32_t>(decoded.height);
  // The rows are taken as tightly packed, so the stride is derived from the width; the JPEG path
  // gets its stride from the decoder.
  picture.stride = size_t{decoded.width} * codecs::kBytesPerPixel;
  picture.layout = DecodedPicture::Layout::kBgrx32;
  picture.pixels = std::move(decoded.pixels);
  return BitmapFromPicture(picture);
}

base::Result<Bitmap> DecodeJpeg(base::Bytes data) {
  const codecs::JfifFrame frame = TRY(codecs::ParseJfifHeaders(data));
  if (!WithinLimit(frame.width, frame.height)) return base::kUnsupported;
  codecs::RgbPicture decoded = TRY(codecs::DecodeJfifImage(data));
  DecodedPicture picture;
  picture.width = static_cast<int32_t>(decoded.width);
  picture.height = static_cast<int32_t>(decoded.height);
  picture.stride = decoded.stride;
  picture.layout = DecodedPicture::Layout::kRgb24;
  picture.pixels = std::move(decoded.pixels);
  return BitmapFromPicture(picture);
}

}  // namespace

base::Result<Bitmap> DecodePng(base::Bytes encoded) {
  if (!IsPng(encoded)) return base::kUnsupported;
  const base::Buffer filtered = TRY(EssentialChunks(encoded));
  const base::Bytes data = filtered.span();
  png_image image;
  // libpng expects a zeroed structure with the version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data.data(), data.size()) == 0) return base::kVolumeCorrupted;
  if (image.width == 0 || image.height == 0 || image.width > static_cast<uint32_t>(Bitmap::kMaxDimension) ||
      image.height > static_cast<uint32_t>(Bitmap::kMaxDimension) ||
      int64_t{image.width} * image.height > kMaxPicturePixels) {
    // A successful begin leaves libpng state attached to image, so each early return from here on
    // has to free it.
    png_image_free(&image);
    return base::kUnsupported;
  }
  // Blue, green, red, alpha is the bitmap's own byte order, so libpng can write into its rows
  // directly. The alpha is still straight at this point.
  image.format = PNG_FORMAT_BGRA;
  auto made = Bitmap::Create(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
  if (!made) {
    png_image_free(&image);
    return made.status();
  }
  Bitmap bitmap = std::move(made.value());
  // libpng takes the row stride in components, which for this format are bytes, four to a pixel.
  if (png_image_finish_read(&image, nullptr, bitmap.pixels(), bitmap.stride() * 4, nullptr) == 0) {
    png_image_free(&image);
    return base::kVolumeCorrupted;
  }
  bool opaque = true;
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    Pixel* row = bitmap.row(y);
    for (int32_t x = 0; x < bitmap.width(); ++x) {
      // A single pixel below 255 makes the whole bitmap non-opaque. Premultiplying turns
      // 0x80FF0000 into 0x80800000.
      if (AlphaOf(row[x]) != 255) opaque = false;
      row[x] = Premultiply(row[x]);
    }
  }
  bitmap.set_opaque(opaque);
  return bitmap;
}

base::Result<Bitmap> BitmapFromPicture(const DecodedPicture& picture) {
  const size_t bytes_per_pixel = picture.layout == DecodedPicture::Layout::kRgb24 ? 3 : 4;
  // The order of these checks matters: a positive width makes the stride check demand at least 3
  // or 4 bytes, so the division after it never divides by zero.
  if (picture.width <= 0 || picture.height <= 0) return base::kVolumeCorrupted;
  if (int64_t{picture.width} * picture.height > kMaxPicturePixels) return base::kUnsupported;
  if (picture.stride < static_cast<size_t>(picture.width) * bytes_per_pixel) return base::kVolumeCorrupted;
  // Dividing avoids a stride times height that could overflow. Four rows of 32 bytes need 128; a
  // buffer of 100 gives 100 / 32 = 3 and is refused. The last row must have its full stride too.
  if (picture.pixels.size() / picture.stride < static_cast<size_t>(picture.height)) return base::kVolumeCorrupted;
  Bitmap bitmap = TRY(Bitmap::Create(picture.width, picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* s = picture.pixels.data() + static_cast<size_t>(y) * picture.stride;
    Pixel* d = bitmap.row(y);
    for (int32_t x = 0; x < picture.width; ++x, s += bytes_per_pixel) {
      // Both layouts end up as alpha 255, so no premultiplying is needed, and the fourth byte of a
      // 32-bit pixel is skipped.
      d[x] = bytes_per_pixel == 3 ? Argb(255, s[0], s[1], s[2]) : Argb(255, s[2], s[1], s[0]);
    }
  }
  bitmap.set_opaque(true);
  return bitmap;
}

// Only the pointer is stored and it is never deleted here, so the factory must outlive its use by
// Decode. Slots fill in order, which is also the order of asking.
bool ImageDecoders::AddFactory(DecoderFactory* factory) {
  for (DecoderFactory*& slot : factories_) {
    if (slot == nullptr) {
      slot = factory;
      return true;
    }
  }
  return false;
}

ImageFormat ImageDecoders::Sniff(base::Bytes data) const {
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::kJpeg;
  if (IsPng(data)) return ImageFormat::kPng;
  return ImageFormat::kBmp;
}

base::Result<Bitmap> ImageDecoders::Decode(base::Bytes data) const {
  for (DecoderFactory* factory : factories_) {
    if (factory == nullptr) continue;
    // The first factory that answers decides: if its decoder fails, the error is returned and no
    // other decoder is tried.
    if (PictureDecoder* decoder = factory->DecoderFor(data)) return BitmapFromPicture(TRY(decoder->Decode(data)));
  }
  switch (Sniff(data)) {
    case ImageFormat::kJpeg:
      return DecodeJpeg(data);
    case ImageFormat::kPng:
      return DecodePng(data);
    case ImageFormat::kBmp:
      break;
  }
  return DecodeBmp(data);
}

}  // namespace gui
