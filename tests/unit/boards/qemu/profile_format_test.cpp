#include "boards/qemu/profile_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace board {
namespace {

constexpr uefi::Guid kSetup = uefi::MakeGuid("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A");
const ProfileIdentity kHere = {"QUOR-QEMU", ProfileCpuFamily(0x00660F01), 1};

std::vector<uint8_t> Saved(const ProfileIdentity& identity, std::vector<uint8_t> setup) {
  const ProfileVariable v = {kSetup, u"Setup", base::Bytes(setup)};
  base::Result<base::Buffer> file = BuildProfile(identity, std::span(&v, 1));
  EXPECT_TRUE(file.ok());
  return std::vector<uint8_t>(file->span().begin(), file->span().end());
}

// A file whose CRC is made again after a change, as a profile of another board would be.
std::vector<uint8_t> Resealed(std::vector<uint8_t> file) {
  const uint32_t crc = ProfileCrc32(base::Bytes(file.data(), file.size() - 4));
  std::memcpy(file.data() + file.size() - 4, &crc, 4);
  return file;
}

TEST(ProfileFormat, ASavedProfileLoadsWithItsBytes) {
  const std::vector<uint8_t> setup = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> file = Saved(kHere, setup);
  ProfileContents contents = ParseProfile(file, kHere);
  ASSERT_EQ(contents.verdict, ProfileVerdict::kAccepted);
  ASSERT_EQ(contents.variables.size(), 1u);
  EXPECT_EQ(contents.variables[0].name, u"Setup");
  EXPECT_EQ(contents.variables[0].guid, kSetup);
  EXPECT_EQ(std::vector<uint8_t>(contents.variables[0].data.begin(), contents.variables[0].data.end()), setup);
  EXPECT_EQ(ProfileCrc32(base::Bytes(reinterpret_cast<const uint8_t*>("123456789"), 9)), 0xCBF43926u);
}

TEST(ProfileFormat, RefusesFilesOfOtherMachinesAndDamagedOnes) {
  const std::vector<uint8_t> good = Saved(kHere, {7, 7, 7});
  std::vector<uint8_t> flipped = good;
  flipped[40] ^= 1;
  std::vector<uint8_t> magic = good;
  magic[0] = 'X';
  std::vector<uint8_t> trailing = good;
  trailing.insert(trailing.end() - 4, 0);
  std::vector<uint8_t> long_size = good;
  long_size[long_size.size() - 4 - 3 - 4] = 0xFF;  // the variable's size
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    ProfileVerdict verdict;
  } cases[] = {
      {"one byte flipped", flipped, ProfileVerdict::kDamaged},
      {"another magic", Resealed(magic), ProfileVerdict::kDamaged},
      {"bytes after the last variable", Resealed(trailing), ProfileVerdict::kDamaged},
      {"a size past the end", Resealed(long_size), ProfileVerdict::kDamaged},
      {"shorter than its CRC", {1, 2}, ProfileVerdict::kDamaged},
      {"empty", {}, ProfileVerdict::kDamaged},
      {"another platform", Saved({"OTHER-BOARD", kHere.cpu_family, 1}, {7}), ProfileVerdict::kOtherPlatform},
      {"another processor family", Saved({kHere.platform, ProfileCpuFamily(0x00A20F10), 1}, {7}),
       ProfileVerdict::kOtherCpuFamily},
      {"another control version", Saved({kHere.platform, kHere.cpu_family, 2}, {7}),
       ProfileVerdict::kOtherControlVersion},
  };
  for (const auto& c : cases) {
    const ProfileContents contents = ParseProfile(c.file, kHere);
    EXPECT_EQ(contents.verdict, c.verdict) << c.what;
    EXPECT_TRUE(contents.variables.empty()) << c.what;
  }
}

TEST(ProfileFormat, RefusesToBuildWhatItCouldNotRead) {
  const ProfileVariable nameless = {kSetup, u"", {}};
  EXPECT_FALSE(BuildProfile(kHere, std::span(&nameless, 1)).ok());
  EXPECT_FALSE(BuildProfile({"A PLATFORM NAME TOO LONG", 0, 1}, {}).ok());
}

}  // namespace
}  // namespace board
