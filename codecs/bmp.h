// Uncompressed BMP files (1, 4, 8, 24 and 32 bits a pixel, rows stored bottom-up) to the graphics output's pixels.
//
// Refused with kUnsupported: a missing "BM", a header shorter than the common 40-byte one, compression, a top-down
// or empty picture, kMaxPixels or more, any other depth. Refused with kVolumeCorrupted: pixel rows or a colour table
// that the file does not hold, and a colour index past the table.
#pragma once

#include "base/bytes.h"
#include "base/result.h"
#include "codecs/picture.h"

namespace codecs {

// Checks the headers only.
base::Result<PictureSize> MeasureBmp(base::Bytes file);

// Decodes into a caller's buffer of at least MeasureBmp().bytes (kBufferTooSmall otherwise). The fourth byte of
// each pixel is left as the buffer held it.
base::Result<PictureSize> DecodeBmpInto(base::Bytes file, base::MutableBytes out);

// Decodes into a new buffer, whose fourth bytes are 0.
base::Result<Picture> DecodeBmp(base::Bytes file);

}  // namespace codecs
