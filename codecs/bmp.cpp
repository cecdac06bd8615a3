#include "codecs/bmp.h"

#include <cstring>

namespace codecs {
namespace {

// Fields of the file header and the info header that follows it, at their fixed offsets.
constexpr size_t kPixelOffsetAt = 10;
constexpr size_t kInfoSizeAt = 14;
constexpr size_t kWidthAt = 18;
constexpr size_t kHeightAt = 22;
constexpr size_t kDepthAt = 28;
constexpr size_t kCompressionAt = 30;
constexpr size_t kHeadersEnd = 54;
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoSize = 40;
constexpr uint32_t kUncompressed = 0;
constexpr size_t kPaletteEntrySize = 4;  // blue, green, red, reserved

struct Layout {
  PictureSize size;
  uint16_t depth = 0;
  size_t pixel_offset = 0;
  size_t stride = 0;    // bytes from one stored row to the next
  base::Bytes palette;  // whole entries only
};

uint32_t Le32At(base::Bytes file, size_t at) {
  return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 3]} << 24;
}

bool IsSupportedDepth(uint16_t depth) { return depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32; }

base::Result<Layout> ReadLayout(base::Bytes file) {
  if (file.size() < kHeadersEnd || file[0] != 'B' || file[1] != 'M') return base::kUnsupported;
  Layout layout;
  const uint32_t info_size = Le32At(file, kInfoSizeAt);
  const uint32_t width = Le32At(file, kWidthAt);
  const uint32_t height = Le32At(file, kHeightAt);  // a negative, top-down height is huge here and refused
  layout.depth = uint16_t(file[kDepthAt] | file[kDepthAt + 1] << 8);
  layout.pixel_offset = Le32At(file, kPixelOffsetAt);
  if (info_size < kMinInfoSize || Le32At(file, kCompressionAt) != kUncompressed) return base::kUnsupported;
  const uint64_t pixels = uint64_t{width} * height;
  if (pixels == 0 || pixels >= kMaxPixels || !IsSupportedDepth(layout.depth)) return base::kUnsupported;
  layout.size = {width, height, size_t(pixels * kBytesPerPixel)};

  const uint64_t row_bytes = (uint64_t{width} * layout.depth + 7) / 8;
  layout.stride = size_t((row_bytes + 3) & ~uint64_t{3});
  // The last row's padding may be missing; its pixels may not.
  const uint64_t pixel_bytes = uint64_t{layout.stride} * (height - 1) + row_bytes;
  if (layout.pixel_offset > file.size() || pixel_bytes > file.size() - layout.pixel_offset) {
    return base::kVolumeCorrupted;
  }
  if (layout.depth <= 8) {
    // The colour table follows the info header, whatever its size, and ends where the pixels begin.
    const uint64_t start = kFileHeaderSize + uint64_t{info_size};
    if (layout.pixel_offset <= start) return base::kVolumeCorrupted;
    const uint64_t entries = (layout.pixel_offset - start) / kPaletteEntrySize;
    const uint64_t wanted = uint64_t{1} << layout.depth;
    layout.palette = file.subspan(size_t(start), size_t((entries < wanted ? entries : wanted) * kPaletteEntrySize));
  }
  return layout;
}

// Writes blue, green and red, leaving the fourth byte.
void Put(uint8_t* pixel, const uint8_t* bgr) { std::memcpy(pixel, bgr, 3); }

base::Result<void> DecodeRow(const Layout& layout, const uint8_t* row, uint8_t* out) {
  const uint32_t width = layout.size.width;
  const size_t entries = layout.palette.size() / kPaletteEntrySize;
  auto put_index = [&](uint8_t* pixel, unsigned index) -> bool {
    if (index >= entries) return false;
    Put(pixel, layout.palette.data() + index * kPaletteEntrySize);
    return true;
  };
  for (uint32_t x = 0; x < width; ++x, out += kBytesPerPixel) {
    switch (layout.depth) {
      case 1:
        if (!put_index(out, (row[x / 8] >> (7 - x % 8)) & 1)) return base::kVolumeCorrupted;
        break;
      case 4:
        if (!put_index(out, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F)) return base::kVolumeCorrupted;
        break;
      case 8:
        if (!put_index(out, row[x])) return base::kVolumeCorrupted;
        break;
      case 24:
        Put(out, row + size_t(x) * 3);
        break;
      case 32:
        Put(out, row + size_t(x) * 4);
        break;
    }
  }
  return {};
}

}  // namespace

base::Result<PictureSize> MeasureBmp(base::Bytes file) { return TRY(ReadLayout(file)).size; }

base::Result<PictureSize> DecodeBmpInto(base::Bytes file, base::MutableBytes out) {
  const Layout layout = TRY(ReadLayout(file));
  if (out.size() < layout.size.bytes) return base::kBufferTooSmall;
  const size_t out_stride = size_t(layout.size.width) * kBytesPerPixel;
  // Stored rows run bottom-up.
  for (uint32_t i = 0; i < layout.size.height; ++i) {
    const uint8_t* row = file.data() + layout.pixel_offset + size_t(i) * layout.stride;
    TRY(DecodeRow(layout, row, out.data() + size_t(layout.size.height - 1 - i) * out_stride));
  }
  return layout.size;
}

base::Result<Picture> DecodeBmp(base::Bytes file) {
  const PictureSize size = TRY(MeasureBmp(file));
  Picture picture{size.width, size.height, TRY(base::Buffer::Allocate(size.bytes))};
  TRY(DecodeBmpInto(file, picture.pixels.span()));
  return picture;
}

}  // namespace codecs
