#include "net/zip_entry.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "tests/unit/net/test_bytes.h"

namespace net::zip {
namespace {

using testing::Bytes;
using testing::Join;

Bytes Le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes Le32(uint32_t v) { return Join({Le16(static_cast<uint16_t>(v)), Le16(static_cast<uint16_t>(v >> 16))}); }

Bytes RawDeflate(const Bytes& data) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&s, data.size()));
  s.next_in = const_cast<Bytef*>(data.data());
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

struct Header {
  uint16_t flags = 0;
  uint16_t method = kMethodDeflated;
  std::string name = "E1234.CAP";
  Bytes extra;
};

Header Flags(uint16_t flags) {
  Header h;
  h.flags = flags;
  return h;
}
Header Method(uint16_t method) {
  Header h;
  h.method = method;
  return h;
}
Header Named(std::string name) {
  Header h;
  h.name = std::move(name);
  return h;
}
Header Extra(Bytes extra) {
  Header h;
  h.extra = std::move(extra);
  return h;
}

Bytes Archive(const Bytes& content, const Header& h, const Bytes* data_override = nullptr) {
  const Bytes data = data_override ? *data_override : (h.method == kMethodDeflated ? RawDeflate(content) : content);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, content.data(), static_cast<uInt>(content.size())));
  return Join({Le32(kLocalHeaderSignature), Le16(20), Le16(h.flags), Le16(h.method), Le32(0), Le32(crc),
               Le32(static_cast<uint32_t>(data.size())), Le32(static_cast<uint32_t>(content.size())),
               Le16(static_cast<uint16_t>(h.name.size())), Le16(static_cast<uint16_t>(h.extra.size())),
               Bytes(h.name.begin(), h.name.end()), h.extra, data, Le32(0x02014B50)});
}

Bytes Content() {
  Bytes content(100000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
  return content;
}

TEST(ZipEntry, UnpacksDeflatedAndStoredEntries) {
  for (uint16_t method : {kMethodDeflated, kMethodStored}) {
    Header header;
    header.method = method;
    const Bytes archive = Archive(Content(), header);
    base::Result<Entry> entry = ReadFirstEntry(archive);
    ASSERT_TRUE(entry) << method;
    base::Result<base::Buffer> image = Unpack(*entry);
    ASSERT_TRUE(image) << method;
    EXPECT_EQ(Bytes(image->data(), image->data() + image->size()), Content());
    base::Result<std::string_view> name = BaseFileName(*entry);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "E1234.CAP");
  }
}

TEST(ZipEntry, ADamagedStreamIsACrcError) {
  Bytes archive = Archive(Content(), {});
  archive[30 + 9 + 100] ^= 0x01;
  base::Result<Entry> entry = ReadFirstEntry(archive);
  ASSERT_TRUE(entry);
  base::Result<base::Buffer> image = Unpack(*entry);
  EXPECT_FALSE(image);
  EXPECT_EQ(image.status(), base::kCrcError);

  const Bytes stream = RawDeflate(Content());
  const Bytes cut(stream.begin(), stream.end() - 10);
  const Bytes cut_archive = Archive(Content(), {}, &cut);
  entry = ReadFirstEntry(cut_archive);
  ASSERT_TRUE(entry);
  EXPECT_EQ(Unpack(*entry).status(), base::kCrcError) << "a stream that ends early";
}

TEST(ZipEntry, RefusesWhatItCannotUnpack) {
  const Bytes content = Content();
  Bytes wrong_signature = Archive(content, {});
  wrong_signature[0] = 'Q';
  Bytes truncated = Archive(content, {});
  truncated.resize(1000);
  const struct {
    const char* what;
    Bytes archive;
    base::Status status;
  } cases[] = {
      {"another signature", wrong_signature, base::kVolumeCorrupted},
      {"data past the end", truncated, base::kVolumeCorrupted},
      {"header cut short", Bytes(wrong_signature.begin(), wrong_signature.begin() + 20), base::kVolumeCorrupted},
      {"encrypted", Archive(content, Flags(kFlagEncrypted)), base::kUnsupported},
      {"data descriptor", Archive(content, Flags(kFlagDataDescriptor)), base::kUnsupported},
      {"another method", Archive(content, Method(12)), base::kUnsupported},
      {"a folder", Archive(content, Named("images/")), base::kVolumeCorrupted},
      {"no name", Archive(content, Named("")), base::kVolumeCorrupted},
      {"ZIP64 extra", Archive(content, Extra(Join({Le16(kExtraZip64), Le16(0)}))), base::kUnsupported},
  };
  for (const auto& c : cases) {
    base::Result<Entry> entry = ReadFirstEntry(c.archive);
    EXPECT_FALSE(entry) << c.what;
    EXPECT_EQ(entry.status(), c.status) << c.what;
  }
}

TEST(ZipEntry, TheCopyIsNamedAfterTheBaseName) {
  const struct {
    std::string stored;
    const char* base;  // null: refused
  } cases[] = {
      {"E1234.CAP", "E1234.CAP"},    {"../../EFI/BOOT/BOOTX64.EFI", "BOOTX64.EFI"},
      {"a\\b\\Q1.CAP", "Q1.CAP"},    {"FIFTEEN_CHARS.X", "FIFTEEN_CHARS.X"},
      {"SIXTEEN_CHARS.XY", nullptr}, {"a/..", nullptr},
      {"bad:name", nullptr},
  };
  for (const auto& c : cases) {
    Header header;
    header.name = c.stored;
    const Bytes archive = Archive(Bytes{1, 2, 3}, header);
    base::Result<Entry> entry = ReadFirstEntry(archive);
    ASSERT_TRUE(entry) << c.stored;
    base::Result<std::string_view> name = BaseFileName(*entry);
    if (c.base == nullptr) {
      EXPECT_FALSE(name) << c.stored;
    } else {
      ASSERT_TRUE(name) << c.stored;
      EXPECT_EQ(*name, c.base);
    }
  }
}

}  // namespace
}  // namespace net::zip
