// JPEG files through the logo path and the toolkit's path: whatever the bytes, each answers with a picture whose
// buffer holds exactly its pixels, or an error, and never reads or writes outside its buffers.
#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "codecs/jpeg.h"

namespace {
constexpr uint64_t kMaxDecodedPixels = 4 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes file(data, size);
  if (auto measured = codecs::MeasureJpegLogo(file);
      measured && uint64_t{measured->width} * measured->height <= kMaxDecodedPixels) {
    auto picture = codecs::DecodeJpegLogo(file);
    if (picture && picture->pixels.size() != size_t(picture->width) * picture->height * 4) __builtin_trap();
  }
  auto frame = codecs::ParseJfifHeaders(file);
  if (!frame) return 0;
  // The toolkit decodes into rows padded to 16 pixels.
  const uint32_t width = (frame->width + 15) & ~15u, rows = (frame->height + 15) & ~15u;
  if (uint64_t{width} * rows > kMaxDecodedPixels) return 0;
  auto padded = base::Buffer::Allocate(size_t(width) * rows * 3);
  if (!padded) return 0;
  (void)codecs::DecodeJpegImage(file, padded->span(), width, rows);
  auto picture = codecs::DecodeJfifImage(file);
  if (picture && picture->pixels.size() != size_t(picture->width) * picture->height * 3) __builtin_trap();
  return 0;
}
