// Baseline JPEG files: Huffman coded, 8-bit, Y Cb Cr with luma sampled 1x1 or 2x2 and chroma 1x1. Two front ends
// share one decoding core:
//
// - the logo path walks the file segment by segment from its start-of-image marker, accepts restart intervals and
//   delivers the graphics output's pixels;
// - the toolkit's path scans for markers byte by byte, requires the JFIF mark, refuses restart intervals and
//   delivers 3-byte red-green-blue pixels.
//
// Both refuse with kUnsupported what they do not decode (other frame types, sampling layouts, component counts,
// missing, surplus or oversized tables) and fail with kVolumeCorrupted on damaged entropy data: a code that matches
// no table entry, a run past coefficient 63, data that ends early.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"
#include "codecs/picture.h"

namespace codecs {

// The logo path. Checks the headers only; the size is that of the frame.
base::Result<PictureSize> MeasureJpegLogo(base::Bytes file);

// Decodes into a caller's buffer of at least MeasureJpegLogo().bytes (kBufferTooSmall otherwise), which is cleared
// first, so the fourth byte of each pixel is 0.
base::Result<PictureSize> DecodeJpegLogoInto(base::Bytes file, base::MutableBytes out);

base::Result<Picture> DecodeJpegLogo(base::Bytes file);

// The toolkit's path.
struct JfifFrame {
  uint32_t width = 0;
  uint32_t height = 0;
};

base::Result<JfifFrame> ParseJfifHeaders(base::Bytes file);

// Decodes into `out`, rows of `width` pixels of 3 bytes, dropping pixels at x >= width or y >= rows; `out` must
// hold width x rows pixels (kBufferTooSmall otherwise). Pixels that the frame does not cover are left untouched.
base::Result<void> DecodeJpegImage(base::Bytes file, base::MutableBytes out, uint32_t width, uint32_t rows);

struct RgbPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t stride = 0;  // bytes per row: width x 3
  base::Buffer pixels;
};

// ParseJfifHeaders and DecodeJpegImage into a new buffer of the frame's size; refuses kMaxPixels or more.
base::Result<RgbPicture> DecodeJfifImage(base::Bytes file);

}  // namespace codecs
