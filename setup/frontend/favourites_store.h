// The user's favourite settings as a list of entries. An entry names a question by its place in its form (the
// engine's running opcode count at the question and the control's second key) and the form's id, which stay the
// same from boot to boot while the tables themselves are rebuilt. The list is stored in MyFav, six bytes an
// entry; CheckFavDelAll remembers that the user cleared the list, so that the defaults are not put back at the
// next start.
//
// MyFav is a variable that an operating system may write as well: a stored list that is not a whole number of
// entries, or is longer than any list this setup writes, is not a list and is left unread; a list that names one
// question twice keeps its first entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/guid.h"

namespace setup {

struct FavoriteEntry {
  uint16_t position = 0;  // the control's running opcode count in its form
  uint16_t sub_key = 0;   // the control's second key
  uint16_t form_id = 0;
  bool operator==(const FavoriteEntry&) const = default;
};
static_assert(sizeof(FavoriteEntry) == 6);

// Both variables live under the setup's own GUID.
inline constexpr uefi::Guid kFavouritesGuid = uefi::MakeGuid("4034591C-48EA-4CDC-864F-E7CB61CFD0F2");
inline constexpr char16_t kMyFavName[] = u"MyFav";
inline constexpr char16_t kDeleteAllName[] = u"CheckFavDelAll";
inline constexpr size_t kFavoriteEntrySize = sizeof(FavoriteEntry);
// A list loaded from NVRAM takes this many more entries before the next boot.
inline constexpr size_t kRoomForAdds = 100;
// No list grows past this: whatever the setup writes, it reads back.
inline constexpr size_t kMostFavorites = 512;

// The entries of a stored MyFav (little-endian u16 position, sub-key and form id each); nullopt when the bytes are
// no list (an empty variable is an empty list).
std::optional<std::vector<FavoriteEntry>> ParseFavorites(base::Bytes stored);
// The stored form of the entries.
std::vector<uint8_t> SerializeFavorites(std::span<const FavoriteEntry> entries);

class FavouriteList {
 public:
  // The list as loaded, with room for kRoomForAdds more (never past kMostFavorites).
  void Reset(std::vector<FavoriteEntry> entries);
  // Appends an entry; false, and nothing changes, when it is there already or the list is full.
  bool Add(const FavoriteEntry& entry);
  // Removes the first equal entry, keeping the order of the others; false when there is none.
  bool Remove(const FavoriteEntry& entry);
  void Clear();
  bool Contains(const FavoriteEntry& entry) const;

  std::span<const FavoriteEntry> entries() const { return entries_; }
  size_t capacity() const { return capacity_; }
  // Set by every change, cleared by whoever shows the list once it has shown it.
  bool changed = false;

 private:
  std::vector<FavoriteEntry> entries_;
  size_t capacity_ = kRoomForAdds;
};

// MyFav as stored: kNotFound when the variable is absent, kBadBufferSize when it is no list, another failure of
// the read as it came.
base::Result<std::vector<FavoriteEntry>> ReadStoredFavorites();
// Whether a MyFav variable exists at all, list or not.
bool StoredFavoritesExist();
// MyFav written with the entries (attributes 7); an empty list removes the variable.
base::Status WriteStoredFavorites(std::span<const FavoriteEntry> entries);
// CheckFavDelAll: 1 after "Delete All"; 0 when absent or unreadable.
uint8_t ReadDeleteAllMark();
void WriteDeleteAllMark(uint8_t value);

}  // namespace setup
