// The first entry of a downloaded ZIP archive: its local file header, checked, and its data, stored or deflated,
// unpacked and checked against the CRC-32 that the header gives.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"

namespace net::zip {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;
inline constexpr uint16_t kFlagEncrypted = 1u << 0;
inline constexpr uint16_t kFlagDataDescriptor = 1u << 3;
inline constexpr uint16_t kExtraZip64 = 0x0001;
// The largest image unpacked.
inline constexpr uint32_t kMaxUncompressed = 64u << 20;
// The name given to the unpacked file on a drive: the entry's base name, at most 15 characters (the capacity of
// the download protocol's file-name field).
inline constexpr size_t kMaxFileName = 15;

struct Entry {
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint32_t uncompressed_size = 0;
  std::string_view name;  // as stored, folders included
  base::Bytes data;       // the compressed bytes, inside the archive
};

// Reads and checks the local header at the start of the archive. Refused: another signature (kVolumeCorrupted);
// encryption, a data descriptor, ZIP64 sizes or extras, and any method but stored and deflated (kUnsupported);
// an entry without a name, a folder, or data past the archive's end (kVolumeCorrupted).
base::Result<Entry> ReadFirstEntry(base::Bytes archive);

// Unpacks an entry. The output must have exactly the header's size and the deflate stream must end where the data
// does; a damaged stream or a CRC mismatch is kCrcError.
base::Result<base::Buffer> Unpack(const Entry& entry);

// The entry's name without its folders, for the copy on a drive: kUnsupported when it is longer than 15
// characters or holds characters a FAT name cannot.
base::Result<std::string_view> BaseFileName(const Entry& entry);

}  // namespace net::zip
