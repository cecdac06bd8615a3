// Any bytes as a downloaded archive: the header check and the unpacking end, and an image that comes out has the
// size that the header gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/zip_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::Result<net::zip::Entry> entry = net::zip::ReadFirstEntry(base::Bytes(data, size));
  if (!entry) return 0;
  if (entry->data.data() < data || entry->data.data() + entry->data.size() > data + size) std::abort();
  (void)net::zip::BaseFileName(*entry);
  if (entry->uncompressed_size > (1u << 20)) return 0;  // large images cost time, not coverage
  base::Result<base::Buffer> image = net::zip::Unpack(*entry);
  if (image && image->size() != entry->uncompressed_size) std::abort();
  return 0;
}
