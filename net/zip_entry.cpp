#include "net/zip_entry.h"

#include <zlib.h>

#include <cstring>

namespace net::zip {
namespace {

constexpr size_t kLocalHeaderSize = 30;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;

base::Result<void> CheckExtra(base::Bytes extra) {
  base::ByteReader in(extra);
  while (in.remaining() >= 4) {
    const uint16_t id = TRY(in.Le16());
    const uint16_t size = TRY(in.Le16());
    if (id == kExtraZip64) return base::kUnsupported;
    TRY(in.Skip(size));
  }
  return {};
}

uint32_t Crc32(base::Bytes data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  size_t at = 0;
  while (at < data.size()) {
    const size_t chunk = data.size() - at < (1u << 30) ? data.size() - at : (1u << 30);
    crc = crc32(crc, data.data() + at, static_cast<uInt>(chunk));
    at += chunk;
  }
  return static_cast<uint32_t>(crc);
}

base::Result<void> Inflate(base::Bytes in, base::MutableBytes out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return base::kOutOfResources;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  uint8_t nothing = 0;  // zlib wants somewhere to write even when nothing is to be written
  stream.next_out = out.empty() ? &nothing : out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && stream.avail_out == 0;
  inflateEnd(&stream);
  if (result == Z_MEM_ERROR) return base::kOutOfResources;
  if (!whole) return base::kCrcError;
  return {};
}

}  // namespace

base::Result<Entry> ReadFirstEntry(base::Bytes archive) {
  base::ByteReader in(archive);
  if (archive.size() < kLocalHeaderSize || TRY(in.Le32()) != kLocalHeaderSignature) return base::kVolumeCorrupted;
  TRY(in.Skip(2));  // version needed
  const uint16_t flags = TRY(in.Le16());
  Entry entry;
  entry.method = TRY(in.Le16());
  TRY(in.Skip(4));  // time and date
  entry.crc32 = TRY(in.Le32());
  const uint32_t compressed = TRY(in.Le32());
  entry.uncompressed_size = TRY(in.Le32());
  const uint16_t name_length = TRY(in.Le16());
  const uint16_t extra_length = TRY(in.Le16());

  if ((flags & (kFlagEncrypted | kFlagDataDescriptor)) != 0) return base::kUnsupported;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) return base::kUnsupported;
  if (compressed == kZip64Marker || entry.uncompressed_size == kZip64Marker) return base::kUnsupported;

  base::Bytes name = TRY(in.Take(name_length));
  entry.name = std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
  if (entry.name.empty() || entry.name.back() == '/' || entry.name.back() == '\\') return base::kVolumeCorrupted;
  base::Result<base::Bytes> extra = in.Take(extra_length);
  if (!extra) return base::kVolumeCorrupted;
  TRY(CheckExtra(*extra));
  if (entry.uncompressed_size > kMaxUncompressed) return base::kUnsupported;
  if (entry.method == kMethodStored && compressed != entry.uncompressed_size) return base::kVolumeCorrupted;
  base::Result<base::Bytes> data = in.Take(compressed);
  if (!data) return base::kVolumeCorrupted;
  entry.data = *data;
  return entry;
}

base::Result<base::Buffer> Unpack(const Entry& entry) {
  base::Buffer out = TRY(base::Buffer::Allocate(entry.uncompressed_size));
  if (entry.method == kMethodStored) {
    if (entry.data.size() != out.size()) return base::kVolumeCorrupted;
    if (!out.empty()) std::memcpy(out.data(), entry.data.data(), out.size());
  } else {
    TRY(Inflate(entry.data, out.span()));
  }
  if (Crc32(out) != entry.crc32) return base::kCrcError;
  return out;
}

base::Result<std::string_view> BaseFileName(const Entry& entry) {
  std::string_view name = entry.name;
  const size_t folder = name.find_last_of("/\\");
  if (folder != std::string_view::npos) name.remove_prefix(folder + 1);
  if (name.empty() || name.size() > kMaxFileName || name == "." || name == "..") return base::kUnsupported;
  for (char c : name) {
    if (c < ' ' || c > '~' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
      return base::kUnsupported;
    }
  }
  return name;
}

}  // namespace net::zip
