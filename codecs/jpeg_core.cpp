#include "codecs/jpeg_core.h"

#include <cstring>

namespace codecs::jpeg {
namespace {

constexpr uint8_t kSampling1x1 = 0x11;
constexpr uint8_t kSampling2x2 = 0x22;
constexpr size_t kComponents = 3;
constexpr uint8_t kSamplePrecision = 8;
constexpr size_t kFrameHeaderLength = 8 + 3 * kComponents;  // counted from the length field
constexpr size_t kScanHeaderLength = 6 + 2 * kComponents;
constexpr size_t kEntropyOffset = 2 + kScanHeaderLength;  // from the SOS marker's 0xFF
constexpr size_t kQuantizationTableSize = 1 + 64;
constexpr uint8_t kLumaLevelShift = 128;

// Zigzag index to natural (row-major) index within a block.
constexpr uint8_t kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

uint16_t Be16At(base::Bytes file, size_t at) { return uint16_t(file[at] << 8 | file[at + 1]); }

// The bytes of the segment whose content starts at `at` (the byte after its length field), or an empty span when
// the segment does not fit in the file.
base::Bytes SegmentContent(base::Bytes file, size_t at) {
  if (at < 2 || at > file.size()) return {};
  const size_t length = Be16At(file, at - 2);
  if (length < 2 || length - 2 > file.size() - at) return {};
  return file.subspan(at, length - 2);
}

// Reads entropy-coded data a bit at a time. Stuffed 0xFF 0x00 is a data byte 0xFF; any other marker is passed over.
class BitReader {
 public:
  explicit BitReader(base::Bytes data) : data_(data) {}

  base::Result<uint32_t> Bit() {
    if (used_ == 8) TRY(Fetch());
    return uint32_t(current_ >> (7 - used_++)) & 1;
  }

  base::Result<uint32_t> Bits(unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i) value = value << 1 | TRY(Bit());
    return value;
  }

  // At a restart point the encoder pads the last byte with ones; the next fetch passes over the marker.
  void DropPartialByte() { used_ = 8; }

 private:
  base::Result<void> Fetch() {
    for (;;) {
      if (position_ >= data_.size()) return base::kVolumeCorrupted;
      const uint8_t byte = data_[position_++];
      if (byte != 0xFF) {
        current_ = byte;
        break;
      }
      if (position_ >= data_.size()) return base::kVolumeCorrupted;
      if (data_[position_++] == 0x00) {
        current_ = 0xFF;
        break;
      }
    }
    used_ = 0;
    return {};
  }

  base::Bytes data_;
  size_t position_ = 0;
  uint8_t current_ = 0;
  unsigned used_ = 8;
};

base::Result<uint8_t> DecodeSymbol(BitReader& bits, const HuffmanTable& table) {
  uint32_t code = 0;
  for (unsigned length = 1; length <= 16; ++length) {
    code = code << 1 | TRY(bits.Bit());
    const uint32_t offset = code - table.first_code[length];
    if (code >= table.first_code[length] && offset < table.counts[length]) {
      return table.symbols[table.first_index[length] + offset];
    }
  }
  return base::kVolumeCorrupted;  // no code of any length matches
}

// The extra bits of a symbol, sign-extended as T.81 EXTEND does.
base::Result<int32_t> ReceiveExtended(BitReader& bits, unsigned size) {
  if (size == 0) return 0;
  const int32_t value = int32_t(TRY(bits.Bits(size)));
  if (value < (int32_t{1} << (size - 1))) return value - ((int32_t{1} << size) - 1);
  return value;
}

struct ComponentTables {
  const HuffmanTable* dc;
  const HuffmanTable* ac;
  const uint8_t* quantization;
};

// One 8 x 8 block to samples; luma is shifted to 0..255, chroma stays centred on 0.
base::Result<void> DecodeBlock(BitReader& bits, const ComponentTables& tables, int16_t& prediction, bool luma,
                               int16_t samples[64]) {
  int32_t coefficients[64] = {};
  coefficients[0] = TRY(ReceiveExtended(bits, TRY(DecodeSymbol(bits, *tables.dc)) & 0x0F));
  for (unsigned k = 1; k < 64; ++k) {
    const uint8_t symbol = TRY(DecodeSymbol(bits, *tables.ac));
    if (symbol == 0) break;
    k += symbol >> 4;
    if (k > 63) return base::kVolumeCorrupted;  // a run past the last coefficient
    coefficients[k] = TRY(ReceiveExtended(bits, symbol & 0x0F));
  }
  prediction = int16_t(coefficients[0] + prediction);
  coefficients[0] = prediction;
  for (unsigned k = 0; k < 64; ++k) {
    samples[kNaturalOrder[k]] = int16_t(coefficients[k] * tables.quantization[k]);
  }
  for (unsigned row = 0; row < 8; ++row) Idct8x8(samples + row * 8, 1);
  for (unsigned column = 0; column < 8; ++column) Idct8x8(samples + column, 8);
  if (luma) {
    for (unsigned i = 0; i < 64; ++i) samples[i] = int16_t(samples[i] + kLumaLevelShift);
  }
  return {};
}

void PutPixel(uint8_t* out, uint32_t rgb, PixelFormat format) {
  const uint8_t red = uint8_t(rgb >> 16), green = uint8_t(rgb >> 8), blue = uint8_t(rgb);
  if (format == PixelFormat::kBgrx32) {
    out[0] = blue;
    out[1] = green;
    out[2] = red;
  } else {
    out[0] = red;
    out[1] = green;
    out[2] = blue;
  }
}

bool IsSupportedSampling(const uint8_t sampling[3]) {
  return (sampling[0] == kSampling1x1 || sampling[0] == kSampling2x2) && sampling[1] == kSampling1x1 &&
         sampling[2] == kSampling1x1;
}

base::Result<void> ReadFrameHeader(base::Bytes file, size_t at, Stream& stream) {
  const base::Bytes header = SegmentContent(file, at + 4);
  if (header.size() + 2 < kFrameHeaderLength || header[0] != kSamplePrecision || header[5] != kComponents) {
    return base::kUnsupported;
  }
  stream.height = Be16At(header, 1);
  stream.width = Be16At(header, 3);
  for (size_t c = 0; c < kComponents; ++c) stream.sampling[c] = header[6 + 3 * c + 1];
  // A height of 0 (set later by a DNL segment) is not supported, nor is an empty frame.
  if (stream.width == 0 || stream.height == 0 || !IsSupportedSampling(stream.sampling)) return base::kUnsupported;
  return {};
}

base::Result<void> ReadScanHeader(base::Bytes file, size_t at, Stream& stream) {
  const base::Bytes header = SegmentContent(file, at + 4);
  if (header.size() + 2 != kScanHeaderLength || header[0] != kComponents) return base::kUnsupported;
  stream.entropy = file.subspan(at + kEntropyOffset);
  return {};
}

base::Result<void> InstallQuantization(base::Bytes file, const Segments& segments, Stream& stream) {
  bool installed[2] = {};
  const size_t tables = segments.quantization_count == 1 ? 2 : 1;
  for (size_t s = 0; s < segments.quantization_count; ++s) {
    const base::Bytes content = SegmentContent(file, segments.quantization[s]);
    if (content.size() < tables * kQuantizationTableSize) return base::kUnsupported;
    for (size_t t = 0; t < tables; ++t) {
      const base::Bytes table = content.subspan(t * kQuantizationTableSize, kQuantizationTableSize);
      if (table[0] > 1) continue;  // other ids and 16-bit tables are not used
      std::memcpy(stream.quantization[table[0]], table.data() + 1, 64);
      installed[table[0]] = true;
    }
  }
  if (!installed[0] || !installed[1]) return base::kUnsupported;
  return {};
}

base::Result<void> InstallHuffman(base::Bytes file, const Segments& segments, Stream& stream) {
  bool installed[4] = {};
  const size_t tables = segments.huffman_count == 1 ? 4 : 1;
  for (size_t s = 0; s < segments.huffman_count; ++s) {
    base::Bytes content = SegmentContent(file, segments.huffman[s]);
    for (size_t t = 0; t < tables; ++t) {
      if (content.empty()) return base::kUnsupported;
      const uint8_t id = content[0];
      HuffmanTable built;
      size_t size = 0;
      if (!BuildHuffmanTable(content, built, size)) return base::kUnsupported;
      content = content.subspan(size);
      const bool ac = (id >> 4) == 1;
      const uint8_t number = id & 0x0F;
      if ((id >> 4) > 1 || number > 1) continue;  // not one of the four used
      (ac ? stream.ac : stream.dc)[number] = built;
      installed[(ac ? 2 : 0) + number] = true;
    }
  }
  for (bool present : installed) {
    if (!present) return base::kUnsupported;
  }
  return {};
}

}  // namespace

base::Result<void> BuildHuffmanTable(base::Bytes table, HuffmanTable& out, size_t& size) {
  if (table.size() < 17) return base::kUnsupported;
  out = HuffmanTable();
  uint32_t code = 0;
  uint32_t symbols = 0;
  for (unsigned length = 1; length <= 16; ++length) {
    out.counts[length] = table[length];
    out.first_code[length] = uint16_t(code);
    out.first_index[length] = uint16_t(symbols);
    code += table[length];
    symbols += table[length];
    if (code > (uint32_t{1} << length)) return base::kUnsupported;  // more codes than this length has
    code <<= 1;
  }
  if (symbols > sizeof out.symbols || symbols > table.size() - 17) return base::kUnsupported;
  std::memcpy(out.symbols, table.data() + 17, symbols);
  size = 17 + symbols;
  return {};
}

base::Result<void> Segments::AddHuffman(size_t at) {
  if (huffman_count == kMaxHuffman) return base::kUnsupported;
  huffman[huffman_count++] = at;
  return {};
}

base::Result<void> Segments::AddQuantization(size_t at) {
  if (quantization_count == kMaxQuantization) return base::kUnsupported;
  quantization[quantization_count++] = at;
  return {};
}

base::Result<void> Segments::SetFrame(size_t at) {
  if (has_frame) return base::kUnsupported;
  frame = at;
  has_frame = true;
  return {};
}

base::Result<void> Segments::SetScan(size_t at) {
  if (has_scan) return base::kUnsupported;
  scan = at;
  has_scan = true;
  return {};
}

base::Result<Stream> AssembleStream(base::Bytes file, const Segments& segments) {
  const bool huffman_complete = segments.huffman_count == 1 || segments.huffman_count == Segments::kMaxHuffman;
  const bool quantization_complete =
      segments.quantization_count == 1 || segments.quantization_count == Segments::kMaxQuantization;
  if (!segments.has_frame || !segments.has_scan || !huffman_complete || !quantization_complete) {
    return base::kUnsupported;
  }
  Stream stream;
  TRY(ReadFrameHeader(file, segments.frame, stream));
  TRY(ReadScanHeader(file, segments.scan, stream));
  TRY(InstallQuantization(file, segments, stream));
  TRY(InstallHuffman(file, segments, stream));
  stream.restart_interval = segments.restart_interval;
  return stream;
}

base::Result<void> DecodeFrame(const Stream& stream, base::MutableBytes out, uint32_t width, uint32_t rows,
                               PixelFormat format) {
  if (!IsSupportedSampling(stream.sampling)) return base::kUnsupported;
  const size_t pixel_size = format == PixelFormat::kBgrx32 ? 4 : 3;
  if (uint64_t{width} * rows > out.size() / pixel_size) return base::kBufferTooSmall;

  const bool subsampled = stream.sampling[0] == kSampling2x2;
  const uint32_t mcu_size = subsampled ? 16 : 8;
  const uint32_t mcus_across = (uint32_t{stream.width} + mcu_size - 1) / mcu_size;
  const uint32_t mcus_down = (uint32_t{stream.height} + mcu_size - 1) / mcu_size;
  const unsigned luma_blocks = subsampled ? 4 : 1;
  // Component 1 uses the tables numbered 0, the chroma components those numbered 1, whatever the headers select.
  const ComponentTables luma{&stream.dc[0], &stream.ac[0], stream.quantization[0]};
  const ComponentTables chroma{&stream.dc[1], &stream.ac[1], stream.quantization[1]};

  BitReader bits(stream.entropy);
  int16_t predictions[3] = {};
  int16_t y[4][64], cb[64], cr[64];
  uint32_t mcu = 0;
  for (uint32_t mcu_row = 0; mcu_row < mcus_down; ++mcu_row) {
    for (uint32_t mcu_column = 0; mcu_column < mcus_across; ++mcu_column, ++mcu) {
      if (stream.restart_interval != 0 && mcu != 0 && mcu % stream.restart_interval == 0) {
        bits.DropPartialByte();
        predictions[0] = predictions[1] = predictions[2] = 0;
      }
      for (unsigned b = 0; b < luma_blocks; ++b) TRY(DecodeBlock(bits, luma, predictions[0], true, y[b]));
      TRY(DecodeBlock(bits, chroma, predictions[1], false, cb));
      TRY(DecodeBlock(bits, chroma, predictions[2], false, cr));

      const uint32_t left = mcu_column * mcu_size, top = mcu_row * mcu_size;
      for (uint32_t py = 0; py < mcu_size && top + py < rows; ++py) {
        uint8_t* line = out.data() + (size_t(top + py) * width + left) * pixel_size;
        for (uint32_t px = 0; px < mcu_size && left + px < width; ++px) {
          const unsigned block = subsampled ? (py / 8) * 2 + px / 8 : 0;
          const unsigned chroma_at = subsampled ? (py / 2) * 8 + px / 2 : py * 8 + px;
          const uint32_t rgb = YCbCrToRgb(y[block][(py % 8) * 8 + px % 8], cb[chroma_at], cr[chroma_at]);
          PutPixel(line + size_t(px) * pixel_size, rgb, format);
        }
      }
    }
  }
  return {};
}

void Idct8x8(int16_t* values, size_t stride) {
  // Products in 14-bit fixed point; 64 bits wide so that damaged coefficients cannot overflow.
  const auto k = [](int64_t factor, int64_t v) { return (factor * v) >> 14; };
  constexpr int64_t kC = 11585;
  const int64_t x0 = values[0], x1 = values[stride], x2 = values[2 * stride], x3 = values[3 * stride],
                x4 = values[4 * stride], x5 = values[5 * stride], x6 = values[6 * stride], x7 = values[7 * stride];
  const int64_t a0 = k(kC, x0), a4 = k(kC, x4), l = a0 + a4, h = a0 - a4;
  const int64_t m = k(kC, x2 + x6), o = k(8867, x2 + m), b = k(21407, x2 - m);
  const int64_t g = k(kC, x3 + x5), e = k(kC, x1 + x3 + x5 + x7), f = k(8867, x1 + x3 + e), e1 = k(21407, x1 + x3 - e);
  const int64_t r = k(8352, x1 + g + f), d = k(41990, x1 + g - f), t = k(9852, x1 - g + e1), e2 = k(14745, x1 - g - e1);
  values[0] = int16_t((l + o + r) >> 1);
  values[7 * stride] = int16_t((l + o - r) >> 1);
  values[stride] = int16_t((h + b + t) >> 1);
  values[6 * stride] = int16_t((h + b - t) >> 1);
  values[2 * stride] = int16_t((h - b + e2) >> 1);
  values[5 * stride] = int16_t((h - b - e2) >> 1);
  values[3 * stride] = int16_t((l - o + d) >> 1);
  values[4 * stride] = int16_t((l - o - d) >> 1);
}

uint32_t YCbCrToRgb(int16_t y, int16_t cb, int16_t cr) {
  const int32_t luma = int32_t{y} * (1 << 14);
  const auto clamp = [](int32_t v) -> uint32_t {
    if (v & 0x8000) return 0;
    if (v > 255) return 255;
    return uint32_t(v) & 0xFF;
  };
  const uint32_t red = clamp((luma + 23400 * cr) >> 14);
  const uint32_t green = clamp((luma - 5638 * cb - 11700 * cr) >> 14);
  const uint32_t blue = clamp((luma + ((5638 * cb) >> 3) + 28190 * cb) >> 14);
  return blue | green << 8 | red << 16;
}

}  // namespace codecs::jpeg
