#include "setup/frontend/favourites_store.h"

#include <algorithm>

#include "base/bytes.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

constexpr uint32_t kNvBsRt = 7;  // non-volatile, boot-service and runtime access
constexpr uint32_t kNvBs = 3;    // non-volatile, boot-service access

}  // namespace

std::optional<std::vector<FavoriteEntry>> ParseFavorites(base::Bytes stored) {
  if (stored.size() % kFavoriteEntrySize != 0 || stored.size() > kMostFavorites * kFavoriteEntrySize) {
    return std::nullopt;
  }
  std::vector<FavoriteEntry> entries;
  entries.reserve(stored.size() / kFavoriteEntrySize);
  base::ByteReader in(stored);
  while (!in.empty()) {
    FavoriteEntry e;
    e.position = *in.Le16();
    e.sub_key = *in.Le16();
    e.form_id = *in.Le16();
    if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
  }
  return entries;
}

std::vector<uint8_t> SerializeFavorites(std::span<const FavoriteEntry> entries) {
  std::vector<uint8_t> out;
  out.reserve(entries.size() * kFavoriteEntrySize);
  for (const FavoriteEntry& e : entries) {
    for (const uint16_t v : {e.position, e.sub_key, e.form_id}) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return out;
}

void FavouriteList::Reset(std::vector<FavoriteEntry> entries) {
  if (entries.size() > kMostFavorites) entries.resize(kMostFavorites);
  entries_ = std::move(entries);
  capacity_ = std::min(entries_.size() + kRoomForAdds, kMostFavorites);
  changed = true;
}

bool FavouriteList::Contains(const FavoriteEntry& entry) const {
  return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
}

bool FavouriteList::Add(const FavoriteEntry& entry) {
  if (Contains(entry) || entries_.size() >= capacity_) return false;
  entries_.push_back(entry);
  changed = true;
  return true;
}

bool FavouriteList::Remove(const FavoriteEntry& entry) {
  const auto found = std::find(entries_.begin(), entries_.end(), entry);
  if (found == entries_.end()) return false;
  entries_.erase(found);
  changed = true;
  return true;
}

void FavouriteList::Clear() {
  if (entries_.empty()) return;
  entries_.clear();
  changed = true;
}

bool StoredFavoritesExist() {
  uint64_t size = 0;
  const uefi::EfiStatus status = uefi::Runtime().GetVariable(kMyFavName, &kFavouritesGuid, nullptr, &size, nullptr);
  return status == base::kBufferTooSmall.raw() || status == 0;
}

base::Result<std::vector<FavoriteEntry>> ReadStoredFavorites() {
  uefi::RuntimeServices& rt = uefi::Runtime();
  uint64_t size = 0;
  uefi::EfiStatus status = rt.GetVariable(kMyFavName, &kFavouritesGuid, nullptr, &size, nullptr);
  if (status == 0) return std::vector<FavoriteEntry>{};
  if (status != base::kBufferTooSmall.raw()) return base::Status(status);
  // A size that no list has is not read at all.
  if (size % kFavoriteEntrySize != 0 || size > kMostFavorites * kFavoriteEntrySize) return base::kBadBufferSize;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  uint64_t read = size;
  status = rt.GetVariable(kMyFavName, &kFavouritesGuid, nullptr, &read, data.data());
  if (status != 0) return base::Status(status);
  std::optional<std::vector<FavoriteEntry>> entries =
      ParseFavorites(base::Bytes(data.data(), static_cast<size_t>(read)));
  if (!entries) return base::kBadBufferSize;
  return std::move(*entries);
}

base::Status WriteStoredFavorites(std::span<const FavoriteEntry> entries) {
  const std::vector<uint8_t> bytes = SerializeFavorites(entries);
  return base::Status(uefi::Runtime().SetVariable(kMyFavName, &kFavouritesGuid, kNvBsRt, bytes.size(),
                                                  bytes.empty() ? nullptr : bytes.data()));
}

uint8_t ReadDeleteAllMark() {
  uint8_t value = 0;
  uint64_t size = sizeof value;
  const uefi::EfiStatus status = uefi::Runtime().GetVariable(kDeleteAllName, &kFavouritesGuid, nullptr, &size, &value);
  return status == 0 && size == sizeof value ? value : 0;
}

void WriteDeleteAllMark(uint8_t value) {
  (void)uefi::Runtime().SetVariable(kDeleteAllName, &kFavouritesGuid, kNvBs, sizeof value, &value);
}

}  // namespace setup
