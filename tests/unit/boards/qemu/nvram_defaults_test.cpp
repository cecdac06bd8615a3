/*
 * Tests the parser for a packed image of default variables and the step that writes them to the
 * variable store. Image builds the bytes from records, Apply parses and applies them, and Stored
 * reads back what the fake firmware holds. A record with policy 0 is written only when the
 * variable is missing; one with policy 1 also replaces a stored variable that differs. The parsed
 * records point into the image, so its bytes must outlive them.
 */
#include "boards/qemu/nvram_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/firmware_test.h"

namespace board {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uefi::Guid kDefaultsStore = uefi::MakeGuid("4599D26F-1A11-49B8-B91F-858745CFF824");
constexpr uefi::Guid kSetupGuid = uefi::MakeGuid("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A");

struct Record {
  uint8_t policy;
  std::u16string name;
  uint32_t attributes;
  uefi::Guid vendor;
  Bytes data;
};

// Copies the value as it lies in memory, so the numbers in the image have the byte order of the
// machine running the test.
void Put(Bytes& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// The image as tools/forms/nvram_defaults.py writes it.
Bytes Image(const std::vector<Record>& records) {
  Bytes out = {'Q', 'N', 'V', 'D'};
  const uint32_t count = records.size();
  Put(out, &count, 4);
  for (const Record& r : records) {
    // Counted in bytes and with the terminator: "Setup" has 5 characters and gives (5 + 1) * 2 =
    // 12.
    const uint16_t name_size = (r.name.size() + 1) * 2;
    const uint32_t data_size = r.data.size();
    out.push_back(r.policy);
    out.push_back(0);
    Put(out, &name_size, 2);
    Put(out, &r.attributes, 4);
    Put(out, &r.vendor, 16);
    Put(out, &data_size, 4);
    Put(out, r.name.c_str(), name_size);
    Put(out, r.data.data(), r.data.size());
  }
  return out;
}

const std::vector<Record> kBoard = {
    {1, u"StdDefaults", 3, kDefaultsStore, Bytes(40, 0xA5)},
    {0, u"Setup", 7, kSetupGuid, Bytes(452, 0x01)},
};

class NvramDefaultsTest : public test::FirmwareTest {
 protected:
  AppliedDefaults Apply(const Bytes& image) {
    // Kept in a member because the parsed records outlast this call; a second Apply replaces the
    // bytes and parses again before using them.
    image_ = image;  // the records view it
    EXPECT_TRUE(ParseNvramDefaults(base::Bytes(image_), defaults_).ok());
    return ApplyNvramDefaults(defaults_);
  }
  Bytes Stored(const char16_t* name, const uefi::Guid& vendor, uint32_t* attributes = nullptr) {
    const auto* found = firmware.variables().Find(name, vendor);
    // A missing variable gives empty data and leaves the caller's attributes as they were.
    if (found == nullptr) return {};
    if (attributes != nullptr) *attributes = found->attributes;
    return found->data;
  }

  Bytes image_;
  NvramDefaults defaults_;
};

TEST_F(NvramDefaultsTest, SeedsWhatIsMissingAtFullSizeAndThenNothing) {
  const AppliedDefaults first = Apply(Image(kBoard));
  EXPECT_EQ(first.written, 2u);
  EXPECT_EQ(first.failed, 0u);
  uint32_t attributes = 0;
  EXPECT_EQ(Stored(u"Setup", kSetupGuid, &attributes), Bytes(452, 0x01));
  EXPECT_EQ(attributes, 7u);
  EXPECT_EQ(Stored(u"StdDefaults", kDefaultsStore, &attributes), Bytes(40, 0xA5));
  EXPECT_EQ(attributes, 3u);

  const uint64_t writes = firmware.variables().write_count();
  // The second run finds both variables equal to the image, so even the policy 1 record causes no
  // write.
  EXPECT_EQ(Apply(Image(kBoard)).written, 0u);
  EXPECT_EQ(firmware.variables().write_count(), writes);
}

TEST_F(NvramDefaultsTest, KeepsStoredSettingsButReplacesStoresThatDifferFromTheBuild) {
  firmware.variables().Seed(u"Setup", kSetupGuid, 7, Bytes(452, 0x02));
  firmware.variables().Seed(u"StdDefaults", kDefaultsStore, 7, Bytes(12, 0x00));  // old, and OS-readable
  // Only StdDefaults counts as written. Its seeded copy differs in size, content and attributes,
  // and all three end up as in the image.
  EXPECT_EQ(Apply(Image(kBoard)).written, 1u);
  uint32_t attributes = 0;
  EXPECT_EQ(Stored(u"Setup", kSetupGuid), Bytes(452, 0x02)) << "the user's settings stay";
  EXPECT_EQ(Stored(u"StdDefaults", kDefaultsStore, &attributes), Bytes(40, 0xA5));
  EXPECT_EQ(attributes, 3u);
}

TEST_F(NvramDefaultsTest, CountsAFailedWriteAndGoesOn) {
  firmware.variables().FailSetsOf(u"StdDefaults", kDefaultsStore, base::kOutOfResources);
  const AppliedDefaults applied = Apply(Image(kBoard));
  // The record that fails is the first one, so the stored Setup proves that the loop carries on
  // after it.
  EXPECT_EQ(applied.failed, 1u);
  EXPECT_EQ(applied.written, 1u);
  EXPECT_EQ(Stored(u"Setup", kSetupGuid).size(), 452u);
}

TEST(NvramDefaults, RefusesMalformedImages) {
  const Bytes good = Image(kBoard);
  NvramDefaults defaults;
  ASSERT_TRUE(ParseNvramDefaults(base::Bytes(good), defaults).ok());
  EXPECT_EQ(defaults.count, 2u);

  // Damages one byte of a good image. The header takes 8 bytes, so the first record has its policy
  // at 8, name size at 10, attributes at 12, vendor at 16, data size at 32 and name at 36. Offset
  // 35 is thus the top byte of the data size.
  auto changed = [&](size_t at, uint8_t value) {
    Bytes image = good;
    image[at] = value;
    return image;
  };
  Bytes unterminated = Image({{0, u"Setup", 7, kSetupGuid, {}}});
  // With no data the name comes last, so the second byte from the end is the low half of its
  // terminator.
  unterminated[unterminated.size() - 2] = 'x';
  Bytes trailing = good;
  trailing.push_back(0);
  const struct {
    const char* what;
    Bytes image;
  } cases[] = {
      {"empty", {}},
      {"wrong magic", changed(0, 'X')},
      {"more records than it holds", changed(4, 3)},
      {"count past the limit", changed(4, 65)},
      {"unknown policy", changed(8, 2)},
      {"reserved byte set", changed(9, 1)},
      {"odd name size", changed(10, 23)},
      {"attributes beyond NV, BS and RT", changed(12, 0x23)},
      {"no boot-service access", changed(12, 0x01)},
      {"data past the end", changed(35, 0x7F)},
      {"name without its terminator", unterminated},
      {"bytes after the last record", trailing},
      {"name of one character", Image({{0, u"", 7, kSetupGuid, {}}})},
      {"name longer than the board takes", Image({{0, std::u16string(64, u'N'), 7, kSetupGuid, {}}})},
      {"terminator inside the name", Image({{0, std::u16string(u"Se\0tup", 6), 7, kSetupGuid, {}}})},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseNvramDefaults(base::Bytes(c.image), defaults).ok()) << c.what;
    // The good parse above left a count of 2, so the first case shows that a refusal clears the
    // old result.
    EXPECT_EQ(defaults.count, 0u) << c.what;
  }
}

}  // namespace
}  // namespace board
