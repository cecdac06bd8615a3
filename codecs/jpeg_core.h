// The decoding core that both JPEG front ends share: baseline sequential DCT with Huffman coding, 8-bit samples,
// three components (Y, Cb, Cr), luma sampled 1x1 or 2x2 and chroma 1x1, in 14-bit fixed point throughout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"

namespace codecs::jpeg {

// A Huffman table in canonical form: the codes of each length run up from first_code, their symbols from
// first_index.
struct HuffmanTable {
  uint8_t counts[17] = {};
  uint16_t first_code[17] = {};
  uint16_t first_index[17] = {};
  uint8_t symbols[256] = {};
};

// Reads one table of a DHT segment, `table` starting at its class/id byte; `size` is the table's length in bytes.
// Refuses a table that leaves `table`, holds more than 256 symbols or more codes than its lengths allow.
base::Result<void> BuildHuffmanTable(base::Bytes table, HuffmanTable& out, size_t& size);

// What the marker walk of a front end found; tables already installed by their class and id.
struct Stream {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t sampling[3] = {};  // the components' sampling bytes, in frame order
  HuffmanTable dc[2];
  HuffmanTable ac[2];
  uint8_t quantization[2][64] = {};  // zigzag order
  uint16_t restart_interval = 0;     // MCUs between restart markers; 0 = none
  base::Bytes entropy;               // from the first entropy-coded byte to the end of the file
};

// Where the segments that a front end keeps lie in the file: the byte after each DHT and DQT length field, the
// SOF0 and SOS markers' 0xFF.
struct Segments {
  static constexpr size_t kMaxHuffman = 4;
  static constexpr size_t kMaxQuantization = 2;
  size_t huffman[kMaxHuffman] = {};
  size_t huffman_count = 0;
  size_t quantization[kMaxQuantization] = {};
  size_t quantization_count = 0;
  size_t frame = 0;
  bool has_frame = false;
  size_t scan = 0;
  bool has_scan = false;
  uint16_t restart_interval = 0;

  // Each refuses one segment too many.
  base::Result<void> AddHuffman(size_t at);
  base::Result<void> AddQuantization(size_t at);
  base::Result<void> SetFrame(size_t at);
  base::Result<void> SetScan(size_t at);
};

// Reads the frame and scan headers and installs the tables. A single DHT segment holds all four tables and a single
// DQT segment both; otherwise each segment holds one. Every table must be there once: DC 0, DC 1, AC 0, AC 1 and
// quantization 0 and 1.
base::Result<Stream> AssembleStream(base::Bytes file, const Segments& segments);

enum class PixelFormat : uint8_t {
  kBgrx32,  // blue, green, red, then a byte left as it was
  kRgb24,
};

// Decodes the frame into `out`, rows of `width` pixels, dropping pixels at x >= width or y >= rows. Fails with
// kUnsupported for a sampling layout other than the two supported ones and kVolumeCorrupted for damaged entropy
// data. The caller has checked that `out` holds width x rows pixels.
base::Result<void> DecodeFrame(const Stream& stream, base::MutableBytes out, uint32_t width, uint32_t rows,
                               PixelFormat format);

// The one-dimensional inverse DCT on eight values `stride` apart, in place.
void Idct8x8(int16_t* values, size_t stride);

// Packs blue in bits 0-7, green in 8-15, red in 16-23.
uint32_t YCbCrToRgb(int16_t y, int16_t cb, int16_t cr);

}  // namespace codecs::jpeg
