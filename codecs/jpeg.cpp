#include "codecs/jpeg.h"

#include <cstring>

#include "codecs/jpeg_core.h"

namespace codecs {
namespace {

// Marker codes, the byte after 0xFF.
constexpr uint8_t kStartOfFrameBaseline = 0xC0;
constexpr uint8_t kDefineHuffman = 0xC4;
constexpr uint8_t kRestart0 = 0xD0;
constexpr uint8_t kRestart7 = 0xD7;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kDefineQuantization = 0xDB;
constexpr uint8_t kDefineRestartInterval = 0xDD;
constexpr uint8_t kApplication0 = 0xE0;
constexpr uint8_t kApplication15 = 0xEF;
constexpr uint8_t kReservedFirst = 0xF0;
constexpr uint8_t kReservedLast = 0xFE;
constexpr size_t kTableStart = 4;  // a table's class/id byte, counted from the marker's 0xFF

uint16_t Be16At(base::Bytes file, size_t at) { return uint16_t(file[at] << 8 | file[at + 1]); }

bool IsSkippedSegment(uint8_t marker) {
  return (marker >= kApplication0 && marker <= kApplication15) || (marker >= kRestart0 && marker <= kRestart7) ||
         (marker >= kReservedFirst && marker <= kReservedLast);
}

// The logo path's walk, by segment lengths, up to the scan header.
base::Result<jpeg::Stream> ParseJpegMarkers(base::Bytes file) {
  if (file.size() < 2 || file[0] != 0xFF || file[1] != kStartOfImage) return base::kUnsupported;
  jpeg::Segments segments;
  size_t at = 2;
  for (;;) {
    if (at + 2 > file.size() || file[at] != 0xFF) return base::kUnsupported;
    const uint8_t marker = file[at + 1];
    if (marker == kStartOfImage) {
      at += 2;
      continue;
    }
    if (marker == kEndOfImage) break;
    if (marker == kStartOfScan) {
      TRY(segments.SetScan(at));
      break;
    }
    if (at + 4 > file.size()) return base::kUnsupported;
    const size_t length = Be16At(file, at + 2);
    if (length < 2) return base::kUnsupported;
    if (marker == kStartOfFrameBaseline) {
      TRY(segments.SetFrame(at));
    } else if (marker == kDefineHuffman) {
      TRY(segments.AddHuffman(at + kTableStart));
    } else if (marker == kDefineQuantization) {
      TRY(segments.AddQuantization(at + kTableStart));
    } else if (marker == kDefineRestartInterval) {
      if (length < 4 || at + 6 > file.size()) return base::kUnsupported;
      segments.restart_interval = Be16At(file, at + 4);
    } else if (!IsSkippedSegment(marker)) {
      return base::kUnsupported;  // other frame types, arithmetic coding, DNL, hierarchical files, stray bytes
    }
    at += 2 + length;
  }
  return jpeg::AssembleStream(file, segments);
}

bool HasJfifMark(base::Bytes file, size_t at) {
  static constexpr uint8_t kMark[5] = {'J', 'F', 'I', 'F', 0};
  return file.size() - at >= 4 + sizeof kMark && std::memcmp(file.data() + at + 4, kMark, sizeof kMark) == 0;
}

// The toolkit's scan: every 0xFF in the file is looked at, up to the end-of-image marker.
base::Result<jpeg::Stream> ScanJfifMarkers(base::Bytes file) {
  jpeg::Segments segments;
  bool jfif = false;
  for (size_t at = 0; at + 1 < file.size(); ++at) {
    if (file[at] != 0xFF) continue;
    const uint8_t marker = file[at + 1];
    if (marker == kEndOfImage) break;
    switch (marker) {
      case kApplication0:
        jfif = jfif || HasJfifMark(file, at);
        break;
      case kStartOfFrameBaseline:
        TRY(segments.SetFrame(at));
        break;
      case kDefineHuffman:
        TRY(segments.AddHuffman(at + kTableStart));
        break;
      case kDefineQuantization:
        TRY(segments.AddQuantization(at + kTableStart));
        break;
      case kStartOfScan:
        TRY(segments.SetScan(at));
        break;
      case kDefineRestartInterval:
        return base::kUnsupported;
      default:
        break;
    }
  }
  if (!jfif) return base::kUnsupported;
  return jpeg::AssembleStream(file, segments);
}

uint64_t RoundedPixels(uint32_t width, uint32_t height) {
  return uint64_t{(width + 15) & ~15u} * ((height + 15) & ~15u);
}

base::Result<PictureSize> LogoSize(const jpeg::Stream& stream) {
  if (RoundedPixels(stream.width, stream.height) >= kMaxPixels) return base::kUnsupported;
  return PictureSize{stream.width, stream.height, size_t{stream.width} * stream.height * kBytesPerPixel};
}

}  // namespace

base::Result<PictureSize> MeasureJpegLogo(base::Bytes file) { return LogoSize(TRY(ParseJpegMarkers(file))); }

base::Result<PictureSize> DecodeJpegLogoInto(base::Bytes file, base::MutableBytes out) {
  const jpeg::Stream stream = TRY(ParseJpegMarkers(file));
  const PictureSize size = TRY(LogoSize(stream));
  if (out.size() < size.bytes) return base::kBufferTooSmall;
  std::memset(out.data(), 0, size.bytes);
  TRY(jpeg::DecodeFrame(stream, out, size.width, size.height, jpeg::PixelFormat::kBgrx32));
  return size;
}

base::Result<Picture> DecodeJpegLogo(base::Bytes file) {
  const jpeg::Stream stream = TRY(ParseJpegMarkers(file));
  const PictureSize size = TRY(LogoSize(stream));
  Picture picture{size.width, size.height, TRY(base::Buffer::Allocate(size.bytes))};
  TRY(jpeg::DecodeFrame(stream, picture.pixels.span(), size.width, size.height, jpeg::PixelFormat::kBgrx32));
  return picture;
}

base::Result<JfifFrame> ParseJfifHeaders(base::Bytes file) {
  const jpeg::Stream stream = TRY(ScanJfifMarkers(file));
  return JfifFrame{stream.width, stream.height};
}

base::Result<void> DecodeJpegImage(base::Bytes file, base::MutableBytes out, uint32_t width, uint32_t rows) {
  const jpeg::Stream stream = TRY(ScanJfifMarkers(file));
  return jpeg::DecodeFrame(stream, out, width, rows, jpeg::PixelFormat::kRgb24);
}

base::Result<RgbPicture> DecodeJfifImage(base::Bytes file) {
  const jpeg::Stream stream = TRY(ScanJfifMarkers(file));
  if (RoundedPixels(stream.width, stream.height) >= kMaxPixels) return base::kUnsupported;
  RgbPicture picture{stream.width, stream.height, size_t{stream.width} * 3,
                     TRY(base::Buffer::Allocate(size_t{stream.width} * stream.height * 3))};
  TRY(jpeg::DecodeFrame(stream, picture.pixels.span(), picture.width, picture.height, jpeg::PixelFormat::kRgb24));
  return picture;
}

}  // namespace codecs
