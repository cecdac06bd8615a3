// Any bytes as an update index: the parse ends, and what it keeps is within its limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/update_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::Result<net::UpdateIndex> index = net::ParseUpdateIndex(base::Bytes(data, size));
  if (!index) return 0;
  if (index->count == 0 || index->count > net::kMaxReleases) std::abort();
  for (size_t i = 0; i < index->count; ++i) {
    const net::Release& release = index->releases[i];
    if (release.name().empty() || release.folder().size() + release.name().size() >= net::kMaxIndexPath) std::abort();
  }
  std::array<char, net::kMaxIndexPath + 1> path;
  (void)net::DownloadPath(index->newest(), path);
  return 0;
}
