#include "setup/frontend/favourites_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/firmware_test.h"

namespace setup {
namespace {

std::vector<uint8_t> Stored(std::initializer_list<FavoriteEntry> entries) {
  return SerializeFavorites(std::vector<FavoriteEntry>(entries));
}

TEST(Favourites, StoredListsAreReadBackInTheirOrder) {
  const std::vector<FavoriteEntry> list = {{7, 0, 10009}, {0, 2, 10010}, {0x1234, 0, 0xFFFF}};
  const std::vector<uint8_t> bytes = SerializeFavorites(list);
  EXPECT_EQ(bytes,
            (std::vector<uint8_t>{7, 0, 0, 0, 0x19, 0x27, 0, 0, 2, 0, 0x1A, 0x27, 0x34, 0x12, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(ParseFavorites(bytes), list);
  EXPECT_EQ(ParseFavorites({}), std::vector<FavoriteEntry>{});
}

TEST(Favourites, WhatIsNoListIsLeftUnread) {
  const std::vector<uint8_t> one_entry = Stored({{1, 0, 10009}});
  const struct {
    const char* what;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"shorter than an entry", {1, 0, 0x19}},
      {"an entry and a piece", {1, 0, 0, 0, 0x19, 0x27, 1}},
      {"one byte short", std::vector<uint8_t>(one_entry.begin(), one_entry.end() - 1)},
      {"longer than any list written", std::vector<uint8_t>((kMostFavorites + 1) * kFavoriteEntrySize)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseFavorites(c.stored)) << c.what;
  // The longest list the setup writes is still read.
  EXPECT_EQ(ParseFavorites(std::vector<uint8_t>(kMostFavorites * kFavoriteEntrySize))->size(), 1u);
}

TEST(Favourites, AQuestionNamedTwiceKeepsItsFirstPlace) {
  EXPECT_EQ(ParseFavorites(Stored({{1, 0, 10009}, {2, 0, 10009}, {1, 0, 10009}})),
            (std::vector<FavoriteEntry>{{1, 0, 10009}, {2, 0, 10009}}));
}

TEST(Favourites, TheListTakesAHundredMoreUntilTheNextBootAndNoDuplicate) {
  FavouriteList list;
  list.Reset({{1, 0, 10009}, {2, 0, 10009}, {3, 0, 10009}});
  EXPECT_EQ(list.capacity(), 103u);
  list.changed = false;
  EXPECT_FALSE(list.Add({2, 0, 10009}));
  EXPECT_FALSE(list.changed);
  for (uint16_t i = 0; i < 100; ++i) EXPECT_TRUE(list.Add({static_cast<uint16_t>(100 + i), 0, 10010}));
  EXPECT_FALSE(list.Add({500, 0, 10010}));
  EXPECT_EQ(list.entries().size(), 103u);

  // Removing the middle one of three keeps the others' order.
  list.Reset({{1, 0, 10009}, {2, 0, 10009}, {3, 0, 10009}});
  EXPECT_TRUE(list.Remove({2, 0, 10009}));
  EXPECT_FALSE(list.Remove({2, 0, 10009}));
  EXPECT_EQ(std::vector<FavoriteEntry>(list.entries().begin(), list.entries().end()),
            (std::vector<FavoriteEntry>{{1, 0, 10009}, {3, 0, 10009}}));

  // A list near the limit grows only to it, so that whatever is written is read again.
  list.Reset(std::vector<FavoriteEntry>(kMostFavorites - 10));
  EXPECT_EQ(list.capacity(), kMostFavorites);
}

class StoredFavourites : public test::FirmwareTest {};

TEST_F(StoredFavourites, AVariableThatIsNoListReadsAsNone) {
  EXPECT_EQ(ReadStoredFavorites().status(), base::kNotFound);
  EXPECT_FALSE(StoredFavoritesExist());
  firmware.variables().Seed(kMyFavName, kFavouritesGuid, 7, {1, 0, 0, 0, 0x19});
  EXPECT_EQ(ReadStoredFavorites().status(), base::kBadBufferSize);
  EXPECT_TRUE(StoredFavoritesExist());
  firmware.variables().Seed(kMyFavName, kFavouritesGuid, 7, std::vector<uint8_t>(6 * 4096));
  EXPECT_EQ(ReadStoredFavorites().status(), base::kBadBufferSize);

  ASSERT_TRUE(WriteStoredFavorites(std::vector<FavoriteEntry>{{4, 0, 10015}}).ok());
  base::Result<std::vector<FavoriteEntry>> read = ReadStoredFavorites();
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, (std::vector<FavoriteEntry>{{4, 0, 10015}}));
  // An empty list removes the variable.
  ASSERT_TRUE(WriteStoredFavorites({}).ok());
  EXPECT_EQ(ReadStoredFavorites().status(), base::kNotFound);
}

TEST_F(StoredFavourites, TheDeleteAllMarkIsOneByte) {
  EXPECT_EQ(ReadDeleteAllMark(), 0);
  WriteDeleteAllMark(1);
  EXPECT_EQ(ReadDeleteAllMark(), 1);
  firmware.variables().Seed(kDeleteAllName, kFavouritesGuid, 3, {1, 1});
  EXPECT_EQ(ReadDeleteAllMark(), 0);  // not what the setup writes
}

}  // namespace
}  // namespace setup
