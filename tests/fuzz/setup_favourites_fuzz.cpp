// MyFav comes back from NVRAM as the setup wrote it, or as anything else: the parser never reads outside it, a
// list it accepts names each question once and is written back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "setup/frontend/favourites_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<std::vector<setup::FavoriteEntry>> entries = setup::ParseFavorites(base::Bytes(data, size));
  if (!entries) return 0;
  if (entries->size() > setup::kMostFavorites) __builtin_trap();
  for (size_t i = 0; i < entries->size(); ++i) {
    for (size_t j = i + 1; j < entries->size(); ++j) {
      if ((*entries)[i] == (*entries)[j]) __builtin_trap();
    }
  }
  setup::FavouriteList list;
  list.Reset(*entries);
  const std::vector<uint8_t> again = setup::SerializeFavorites(list.entries());
  if (setup::ParseFavorites(again) != entries) __builtin_trap();
  return 0;
}
