#include "tests/unit/gui/screenshot.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "gui/graphics/image_decoder.h"

namespace gui::testing {
namespace {

void Be32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  Be32(out,
       static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string EncodePng(const Bitmap& bitmap) {
  std::string raw;
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < bitmap.width(); ++x) {
      const Color c = Unpremultiply(bitmap.at(x, y));
      raw.push_back(static_cast<char>(RedOf(c)));
      raw.push_back(static_cast<char>(GreenOf(c)));
      raw.push_back(static_cast<char>(BlueOf(c)));
      raw.push_back(static_cast<char>(AlphaOf(c)));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  std::string header;
  Be32(header, static_cast<uint32_t>(bitmap.width()));
  Be32(header, static_cast<uint32_t>(bitmap.height()));
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  return png;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* LatinFontPath() { return QUOR_TEST_LATIN_FONT; }
const char* CjkFontPath() { return QUOR_TEST_CJK_FONT; }

std::string CompareWithReference(const Bitmap& bitmap, const std::string& name, int tolerance) {
  const std::string actual_path = std::string(QUOR_GUI_ACTUAL_DIR) + "/" + name + ".png";
  {
    std::ofstream out(actual_path, std::ios::binary);
    out << EncodePng(bitmap);
  }
  const std::string reference_path = std::string(QUOR_GUI_REFERENCE_DIR) + "/" + name + ".png";
  const std::string data = ReadFile(reference_path.c_str());
  if (data.empty()) return "no reference " + name + ".png; the rendering is at " + actual_path;
  auto reference = DecodePng(base::Bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  if (!reference) return "reference " + name + ".png does not decode";
  if (reference->width() != bitmap.width() || reference->height() != bitmap.height()) {
    return "reference " + name + ".png has another size";
  }
  int64_t differing = 0;
  int first_x = -1, first_y = -1;
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    for (int32_t x = 0; x < bitmap.width(); ++x) {
      const Color a = Unpremultiply(bitmap.at(x, y)), b = Unpremultiply(reference->at(x, y));
      for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
          if (differing++ == 0) first_x = x, first_y = y;
          break;
        }
      }
    }
  }
  if (differing == 0) return "";
  return name + ": " + std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first_x) + ", " +
         std::to_string(first_y) + "); the rendering is at " + actual_path;
}

}  // namespace gui::testing
