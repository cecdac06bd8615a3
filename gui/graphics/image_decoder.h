// Turning encoded pictures into bitmaps. PNG is decoded here through libpng; BMP and JPEG through the codecs layer,
// which the engine's logo code shares. A decoder factory that the driver registers is asked before either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "gui/graphics/bitmap.h"

namespace gui {

enum class ImageFormat : uint8_t { kBmp, kPng, kJpeg };

// What a registered decoder gives back: rows top-down, either 32-bit blue-green-red-reserved (reserved ignored) or
// 24-bit red-green-blue.
struct DecodedPicture {
  enum class Layout : uint8_t { kBgrx32, kRgb24 };
  int32_t width = 0;
  int32_t height = 0;
  size_t stride = 0;  // bytes per row
  Layout layout = Layout::kBgrx32;
  base::Buffer pixels;
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  virtual base::Result<DecodedPicture> Decode(base::Bytes data) = 0;
};

// A decoder that the driver registers ahead of the built-in choice; it answers null for data it does not take.
class DecoderFactory {
 public:
  virtual ~DecoderFactory() = default;
  virtual PictureDecoder* DecoderFor(base::Bytes data) = 0;
};

class ImageDecoders {
 public:
  // At most four; a fifth is refused.
  bool AddFactory(DecoderFactory* factory);

  // The choice: registered factories first, then JPEG by its signature FF D8 FF, then PNG by its signature, else
  // BMP whatever the data is. Every failure (unknown format, damaged data, more than kMaxPicturePixels, no memory)
  // is an error; pixels come back premultiplied.
  base::Result<Bitmap> Decode(base::Bytes data) const;
  ImageFormat Sniff(base::Bytes data) const;

 private:
  DecoderFactory* factories_[4] = {};
};

// The largest picture decoded, in pixels: sixteen screens, far more than any picture the setup shows.
inline constexpr int64_t kMaxPicturePixels = int64_t{4096} * 3072;

// PNG through libpng; any bit depth, palette and transparency, at most kMaxPicturePixels.
base::Result<Bitmap> DecodePng(base::Bytes data);
bool IsPng(base::Bytes data);

// Checks a decoder's dimensions against its buffer and converts to premultiplied pixels.
base::Result<Bitmap> BitmapFromPicture(const DecodedPicture& picture);

}  // namespace gui
