// HII: the string-package format, the String protocol's status rules, package notifications, glyph widths and
// the config-string conversions.
#include "uefi/hii.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/status.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "uefi/firmware.h"
#include "uefi/hii_config_access.h"

namespace {

using test::FirmwareTest;
using test::Hex;

constexpr uefi::Guid kList = uefi::MakeGuid("D1E2F3A4-B5C6-4D7E-8F90-A1B2C3D4E5F6");

// A string package header for "en": length 0x3C, type 4, header size 0x31, blocks at 0x31, no window, no name.
std::vector<uint8_t> Package(const std::string& blocks_hex) {
  // Twelve bytes hold the length and type, the header size and the offset of the blocks. Padding
  // to 44 leaves 32 zero bytes for the window, then come two bytes of name id and "en" with its
  // terminator, 49 bytes or 0x31 in all.
  std::vector<uint8_t> package = Hex("00000004 31000000 31000000");
  package.resize(44, 0);
  package.insert(package.end(), {0, 0, 'e', 'n', 0});
  const std::vector<uint8_t> blocks = Hex(blocks_hex);
  package.insert(package.end(), blocks.begin(), blocks.end());
  // The low 24 bits hold the length of the whole package and the top byte its type, so this can be
  // worked out only after the blocks are added.
  const uint32_t length = static_cast<uint32_t>(package.size()) | 0x04000000;
  // Overwrites the first four bytes, where the type had been put without a length. In
  // little-endian order the type lands in the fourth byte.
  std::memcpy(package.data(), &length, 4);
  return package;
}

TEST(StringPackage, ReadsEachKindOfBlock) {
  // Blocks carry no ids: the parser counts from 1, and each string, copy or skipped id moves the
  // count on. The extended block takes none, so the string after it gets id 8.
  const auto parsed =
      fake::ParseStringPackage(Package("14 4100 0000"                 // id 1: "A" in UCS-2
                                       "22 02"                        // ids 2 and 3 skipped
                                       "16 0200 4200 0000 4300 0000"  // ids 4 and 5
                                       "10 e9 00"                     // id 6: SCSU byte, Latin-1
                                       "20 0100"                      // id 7: a copy of id 1
                                       "31 40 0700 aabbcc"            // an extended block of 7 bytes: ignored
                                       "15 01 4400 0000"              // id 8, with a font
                                       "00"));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->language, "en");
  EXPECT_EQ(parsed->last_id, 8);
  // The skipped ids 2 and 3 are absent from the map and not present as empty strings.
  const std::map<uint16_t, std::u16string> expected = {{1, u"A"},      {4, u"B"}, {5, u"C"},
                                                       {6, u"\u00e9"}, {7, u"A"}, {8, u"D"}};
  EXPECT_EQ(parsed->strings, expected);
  // What the fake writes back reads the same.
  const auto again = fake::ParseStringPackage(fake::SerializeStringPackage(*parsed));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->strings, expected);
  EXPECT_EQ(again->last_id, 8);
}

TEST(StringPackage, RefusesMalformedPackages) {
  // Each row has a single defect. The ids start at 1, so skipping 0xFFFF puts the next string at
  // 0x10000; the extended block claims 1 byte where its header takes 4; the truncated header
  // claims 49 bytes in a package of 12; and the length 0xFF stands over 8 bytes of data.
  const struct {
    const char* what;
    std::vector<uint8_t> package;
  } cases[] = {
      {"no end block", Package("14 4100 0000")},
      {"unterminated string", Package("14 4100 41")},
      {"unknown block", Package("7f 00")},
      {"SCSU tag byte", Package("10 01 41 00 00")},
      {"duplicate of an id not seen", Package("20 0500 00")},
      {"ids past 0xFFFF", Package("21 ffff 14 4100 0000 00")},
      {"extended block shorter than its header", Package("30 40 01 00")},
      {"truncated header", Hex("0c000004 31000000 31000000")},
      {"length past the data", Hex("ff000004 31000000")},
      {"wrong package type", Hex("08000002 00000000")},
  };
  for (const auto& c : cases) EXPECT_FALSE(fake::ParseStringPackage(c.package).ok()) << c.what;
}

// Gives each test one package list in two languages of unequal length: en-US has ids 1 to 3 with
// an empty text at 2, and fr-FR has only id 1. The status tests depend on these gaps.
class Hii : public FirmwareTest {
 protected:
  Hii() {
    handle = firmware.hii_database().Add(fake::MakePackageList(
        kList,
        {fake::MakeStringPackage("en-US", {u"Hello", u"", u"Third"}), fake::MakeStringPackage("fr-FR", {u"Bonjour"})}));
    // The tests call through the protocol's function table, as a driver would, and not through the
    // fake's own methods.
    strings = static_cast<uefi::HiiString*>(firmware.hii_strings().protocol());
  }
  uefi::HiiHandle handle;
  uefi::HiiString* strings;
};

TEST_F(Hii, GetStringStatusRules) {
  char16_t text[8];
  uint64_t size = 0;
  // Size zero with no buffer is the way to ask for the size: five characters and the terminator,
  // 12 bytes.
  EXPECT_EQ(strings->GetString(strings, "en-US", handle, 1, nullptr, &size, nullptr), base::kBufferTooSmall.raw());
  EXPECT_EQ(size, sizeof(u"Hello"));
  // A size other than zero promises a buffer. With a null pointer this is a bad parameter,
  // although 4 bytes would also be too few.
  size = 4;
  EXPECT_EQ(strings->GetString(strings, "en-US", handle, 1, nullptr, &size, nullptr), base::kInvalidParameter.raw());
  size = sizeof text;
  // The language tag is matched without regard to case.
  EXPECT_EQ(strings->GetString(strings, "en-us", handle, 3, text, &size, nullptr), 0u);
  EXPECT_EQ(std::u16string(text), u"Third");
  // Id 1 exists in the list but not in this language, which has a status of its own.
  EXPECT_EQ(strings->GetString(strings, "de-DE", handle, 1, text, &size, nullptr), base::kInvalidLanguage.raw());
  // An empty string in the package counts as no string. The next call gives the same status for an
  // id that its language does not have.
  EXPECT_EQ(strings->GetString(strings, "en-US", handle, 2, text, &size, nullptr), base::kNotFound.raw());
  EXPECT_EQ(strings->GetString(strings, "fr-FR", handle, 3, text, &size, nullptr), base::kNotFound.raw());
  // The address of a local serves as a handle that the database never gave out.
  int other;
  EXPECT_EQ(strings->GetString(strings, "en-US", &other, 1, text, &size, nullptr), base::kNotFound.raw());
}

TEST_F(Hii, LanguagesAndNewStringsAcrossLanguages) {
  char languages[6];
  uint64_t size = sizeof languages;
  // Language tags are single-byte text: eleven characters with the separator, plus the terminator,
  // need 12 bytes and only 6 are given.
  EXPECT_EQ(strings->GetLanguages(strings, handle, languages, &size), base::kBufferTooSmall.raw());
  EXPECT_EQ(size, sizeof("en-US;fr-FR"));
  char all[32];
  size = sizeof all;
  ASSERT_EQ(strings->GetLanguages(strings, handle, all, &size), 0u);
  EXPECT_STREQ(all, "en-US;fr-FR");

  uefi::StringId id = 0;
  // The highest id is 3, in en-US, so the new string gets 4 even though fr-FR itself had only one
  // string.
  ASSERT_EQ(strings->NewString(strings, handle, &id, "fr-FR", nullptr, u"Nouveau", nullptr), 0u);
  EXPECT_EQ(id, 4) << "after the highest id of any language";
  char16_t text[16];
  size = sizeof text;
  // The new id has a text in fr-FR only. In en-US it is reserved but empty, so reading it fails
  // while setting it below works.
  EXPECT_EQ(strings->GetString(strings, "en-US", handle, id, text, &size, nullptr), base::kNotFound.raw());
  EXPECT_EQ(strings->SetString(strings, handle, id, "en-US", u"New", nullptr), 0u) << "the id is reserved in en-US";
  // SetString changes what has an id already: neither an id beyond the last one nor a language
  // that is not in the list is added.
  EXPECT_EQ(strings->SetString(strings, handle, 9, "en-US", u"New", nullptr), base::kNotFound.raw());
  EXPECT_EQ(strings->SetString(strings, handle, 1, "de-DE", u"Hallo", nullptr), base::kNotFound.raw());

  // An export shows the change.
  uint64_t export_size = 0;
  auto* database = firmware.hii_database().protocol();
  // The first call has no room and only learns the size; the second fills a buffer of exactly that
  // size.
  ASSERT_EQ(database->ExportPackageLists(database, handle, &export_size, nullptr), base::kBufferTooSmall.raw());
  std::vector<uint8_t> exported(export_size);
  ASSERT_EQ(database->ExportPackageLists(database, handle, &export_size,
                                         reinterpret_cast<uefi::HiiPackageListHeader*>(exported.data())),
            0u);
  // The old list goes before the exported bytes are added, so that the lookup below can be
  // answered only from the export. The fixture's handle then refers to the new list.
  firmware.hii_database().RemovePackageList(handle);
  handle = firmware.hii_database().Add(exported);
  EXPECT_EQ(*firmware.hii_strings().Lookup(handle, "en-US", 4), u"New");
}

// Shared with OnPackage, which gets no context argument, and so cleared at the start of the test
// that uses it.
std::vector<uint64_t> notified;
uefi::EfiStatus EFIAPI OnPackage(uint8_t type, const uefi::Guid*, const uefi::HiiPackageHeader* package,
                                 uefi::HiiHandle, uint64_t notify_type) {
  // The type fits in the low byte and the kind of notification goes above it, so one number
  // records both.
  notified.push_back(notify_type << 8 | type);
  EXPECT_EQ(package->type(), type);
  return 0;
}

TEST_F(Hii, PackageNotificationsFollowTheirKind) {
  notified.clear();
  auto* database = firmware.hii_database().protocol();
  uefi::Handle added = nullptr, removed = nullptr;
  // Each registration covers one kind, so adding and removing a list need one each.
  ASSERT_EQ(database->RegisterPackageNotify(database, uefi::hii_package::kStrings, nullptr, OnPackage,
                                            uefi::hii_notify::kNewPack, &added),
            0u);
  ASSERT_EQ(database->RegisterPackageNotify(database, uefi::hii_package::kStrings, nullptr, OnPackage,
                                            uefi::hii_notify::kRemovePack, &removed),
            0u);
  EXPECT_EQ(database->RegisterPackageNotify(database, uefi::hii_package::kGuid, nullptr, OnPackage,
                                            uefi::hii_notify::kNewPack, &added),
            base::kInvalidParameter.raw())
      << "a GUID package notification needs its GUID";
  // This list has a GUID of its own, since the fixture's list is already in the database.
  const std::vector<uint8_t> list = fake::MakePackageList(uefi::MakeGuid("00000000-0000-0000-0000-00000000000A"),
                                                          {fake::MakeStringPackage("de-DE", {u"Hallo"})});
  uefi::HiiHandle other = nullptr;
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                     nullptr, &other),
            0u);
  // The refused call leaves the handle of the first list in place, as the removal below needs it,
  // and it sends no notification.
  EXPECT_EQ(database->NewPackageList(database, reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                     nullptr, &other),
            base::kInvalidParameter.raw())
      << "the same package list GUID twice";
  ASSERT_EQ(database->RemovePackageList(database, other), 0u);
  EXPECT_EQ(database->RemovePackageList(database, other), base::kNotFound.raw());
  // One entry for the add and one for the removal, both with type 4 for strings. The fixture's
  // list, added before the registrations, is not reported, and neither are the two failed calls.
  EXPECT_EQ(notified,
            (std::vector<uint64_t>{uefi::hii_notify::kNewPack << 8 | 4, uefi::hii_notify::kRemovePack << 8 | 4}));
}

TEST_F(Hii, GlyphsAreNarrowWideOrMissing) {
  auto* font = firmware.hii_font().protocol();
  // Covers a narrow glyph, a wide one of double width and a private-use character without a glyph,
  // which is drawn as a narrow replacement and reported by a warning.
  const struct {
    char16_t character;
    uint16_t width;
    base::Status status;
  } cases[] = {
      {u'A', 8, base::kSuccess},
      {u'\u4E2D', 16, base::kSuccess},
      {u'\uE000', 8, base::kWarnUnknownGlyph},
  };
  for (const auto& c : cases) {
    uefi::ImageOutput* image = nullptr;
    // A warning is not an error: the third row returns a status other than zero and still delivers
    // an image that has to be freed.
    EXPECT_EQ(font->GetGlyph(font, c.character, nullptr, &image, nullptr), c.status.raw());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, c.width);
    EXPECT_EQ(image->Height, 19);
    // The image and its bitmap are two pool blocks. The bitmap goes first because its pointer is
    // stored in the image.
    uefi::Boot().FreePool(image->Image.Bitmap);
    uefi::Boot().FreePool(image);
  }
  // With replacement off the warning stays the same but no image comes back, so the status alone
  // does not tell a caller whether there is one.
  firmware.hii_font().replace_unknown = false;
  uefi::ImageOutput* none = nullptr;
  EXPECT_EQ(font->GetGlyph(font, u'\uE000', nullptr, &none, nullptr), base::kWarnUnknownGlyph.raw());
  EXPECT_EQ(none, nullptr);
}

TEST_F(Hii, StringToImageMeasuresThenDrawsIntoTheCallersImage) {
  auto* font = firmware.hii_font().protocol();
  uefi::FontDisplayInfo info{};
  info.ForegroundColor = {0xFF, 0, 0, 0};  // blue
  // A null image pointer asks the call to allocate an image of the size the text needs.
  uefi::ImageOutput* image = nullptr;
  uefi::HiiRowInfo* rows = nullptr;
  uint64_t row_count = 0;
  ASSERT_EQ(
      font->StringToImage(font, uefi::hii_out::kWrap, u"A\u4E2DB", &info, &image, 0, 0, &rows, &row_count, nullptr),
      0u);
  ASSERT_EQ(row_count, 1u);
  // One narrow, one wide and one narrow glyph: 8 + 16 + 8 = 32 pixels.
  EXPECT_EQ(rows[0].LineWidth, 32u);
  EXPECT_EQ(image->Width, 32);
  uefi::Boot().FreePool(rows);
  uefi::Boot().FreePool(image->Image.Bitmap);
  uefi::Boot().FreePool(image);

  // The image is 20 pixels wide and 38 high, room for two lines of 19.
  std::vector<uefi::BltPixel> bitmap(20 * 38);
  uefi::ImageOutput own{20, 38, {}};
  own.Image.Bitmap = bitmap.data();
  // A pointer to an existing image makes the call draw into it instead of allocating one, so
  // nothing has to be freed afterwards.
  uefi::ImageOutput* target = &own;
  ASSERT_EQ(
      font->StringToImage(font, uefi::hii_out::kWrap, u"A\u4E2DB", &info, &target, 0, 0, nullptr, &row_count, nullptr),
      0u);
  // A narrow and a wide glyph take 8 + 16 = 24 pixels, so each character gets its own line. Three
  // lines would be 57 pixels high; the third is counted although the image ends at 38.
  EXPECT_EQ(row_count, 3u) << "in 20 pixels, neither A nor B fits beside the wide glyph";
  // The index is the row times the width plus the column: row 5, column 3. The check below adds
  // one line height of 19 to the row.
  EXPECT_EQ(bitmap[5 * 20 + 3].Blue, 0xFF) << "inside A's box";
  EXPECT_EQ(bitmap[(19 + 5) * 20 + 3].Blue, 0xFF) << "inside the wide glyph's box on the second line";
}

TEST_F(Hii, ConfigStringsConvertToBlocksAndBack) {
  auto* routing = firmware.hii_config().protocol();
  // The part up to PATH is carried over to the result unchanged; only the OFFSET and WIDTH pairs
  // choose bytes.
  const char16_t* request = u"GUID=00&NAME=0041&PATH=7fff0400&OFFSET=1&WIDTH=2&OFFSET=4&WIDTH=1";
  // Offset 1 with width 2 covers 0x34 0x12, a little-endian number written as 1234, and offset 4
  // with width 1 covers 0xAB, written in lower case.
  const uint8_t block[] = {0x00, 0x34, 0x12, 0x00, 0xAB};
  char16_t* config = nullptr;
  char16_t* progress = nullptr;
  ASSERT_EQ(routing->BlockToConfig(routing, request, block, sizeof block, &config, &progress), 0u);
  EXPECT_EQ(std::u16string(config),
            u"GUID=00&NAME=0041&PATH=7fff0400&OFFSET=1&WIDTH=2&VALUE=1234&OFFSET=4&WIDTH=1&VALUE=ab");
  // On success the progress pointer stands at the terminator of the request.
  EXPECT_EQ(*progress, 0);

  uint8_t back[5] = {};
  // Two bytes are too few: the last element ends at offset 4 + width 1 = 5. That size is written
  // back and makes the next call fit.
  uint64_t size = 2;
  EXPECT_EQ(routing->ConfigToBlock(routing, config, back, &size, &progress), base::kBufferTooSmall.raw());
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(routing->ConfigToBlock(routing, config, back, &size, &progress), 0u);
  // Bytes 0 and 3 belong to no element and are not written. The whole block still compares equal
  // because both are zero on either side.
  EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);
  uefi::Boot().FreePool(config);

  // Offset 4 with width 2 would need six bytes and the block has five.
  const char16_t* too_far = u"GUID=00&NAME=0041&PATH=7fff0400&OFFSET=4&WIDTH=2";
  EXPECT_EQ(routing->BlockToConfig(routing, too_far, block, sizeof block, &config, &progress),
            base::kDeviceError.raw());
  const char16_t* broken = u"GUID=00&NAME=0041&PATH=7fff0400&OFFSET=&WIDTH=2&VALUE=00";
  EXPECT_EQ(routing->ConfigToBlock(routing, broken, back, &size, &progress), base::kInvalidParameter.raw());
  // The three header parts with the two separators between them take 7 + 1 + 9 + 1 + 13 = 31
  // characters, so progress stands at the ampersand before the empty OFFSET.
  EXPECT_EQ(progress - broken, 31) << "progress points at the element in error";
}

// A driver's Config Access that answers one request and stores what is routed to it.
struct Driver {
  uefi::HiiConfigAccess access;
  std::u16string routed;
};
// The route function reaches its test through this pointer, so it must be set before anything is
// routed.
Driver* driver = nullptr;
uefi::EfiStatus EFIAPI DriverExtract(const uefi::HiiConfigAccess*, const char16_t* request, char16_t** progress,
                                     char16_t** results) {
  // Repeats the request and adds a fixed value, so the answer shows that the request arrived
  // whole.
  const std::u16string answer = std::u16string(request) + u"&VALUE=2a";
  *results = static_cast<char16_t*>(uefi::PoolAllocate((answer.size() + 1) * 2));
  // The size counts the terminator and two bytes for each character. The block comes from the
  // pool, and whoever asked for the result frees it.
  std::memcpy(*results, answer.c_str(), (answer.size() + 1) * 2);
  *progress = const_cast<char16_t*>(request) + std::char_traits<char16_t>::length(request);
  return 0;
}
uefi::EfiStatus EFIAPI DriverRoute(const uefi::HiiConfigAccess*, const char16_t* config, char16_t** progress) {
  // The string is kept before it is examined, so a refused one is recorded as well.
  driver->routed = config;
  // Refuses what it does not know, pointing at the element.
  const char16_t* bad = std::char_traits<char16_t>::find(config, driver->routed.size(), u'!');
  *progress = const_cast<char16_t*>(bad != nullptr ? bad : config + driver->routed.size());
  // An exclamation mark stands for a value the driver rejects. Progress then points at it, and
  // otherwise at the end of the string.
  return bad != nullptr ? base::kInvalidParameter.raw() : 0;
}

TEST_F(Hii, RoutingReachesTheConfigAccessOfThePathsHandle) {
  Driver own{{DriverExtract, DriverRoute, nullptr}, {}};
  driver = &own;
  // One PCI node of six bytes and the end node. The requests below spell these same bytes in hex
  // as their PATH, which is how the router finds the handle.
  std::vector<uint8_t> path = Hex("01010600 0003 7fff0400");
  uefi::Handle handle = nullptr;
  ASSERT_EQ(uefi::Boot().InstallMultipleProtocolInterfaces(&handle, &uefi::DevicePathNode::kGuid, path.data(),
                                                           &uefi::HiiConfigAccess::kGuid, &own.access, nullptr),
            0u);
  auto* routing = firmware.hii_config().protocol();
  const std::u16string request =
      u"GUID=01&NAME=0041&PATH=010106000003"
      u"7fff0400&OFFSET=0&WIDTH=1";
  char16_t* progress = nullptr;
  char16_t* results = nullptr;
  ASSERT_EQ(routing->ExtractConfig(routing, request.c_str(), &progress, &results), 0u);
  EXPECT_EQ(std::u16string(results), request + u"&VALUE=2a");
  uefi::Boot().FreePool(results);

  // This PATH holds only the end node, which is no handle's path here, so no driver answers.
  const std::u16string elsewhere = u"GUID=01&NAME=0041&PATH=7fff0400&OFFSET=0&WIDTH=1";
  EXPECT_EQ(routing->ExtractConfig(routing, elsewhere.c_str(), &progress, &results), base::kNotFound.raw());

  // Two complete config strings joined by an ampersand. The driver accepts the first and refuses
  // the second at its exclamation mark.
  const std::u16string two = request + u"&VALUE=01&" + request + u"&VALUE=!2";
  EXPECT_EQ(routing->RouteConfig(routing, two.c_str(), &progress), base::kInvalidParameter.raw());
  // The mark is the second character from the end. The driver reports it within the string it was
  // given, and the router has to return the matching place in the caller's joined string.
  EXPECT_EQ(static_cast<size_t>(progress - two.c_str()), two.size() - 2) << "progress within the whole string";
  // The access structure and the path are locals of this test, so they leave the database before
  // they go out of scope.
  uefi::Boot().UninstallMultipleProtocolInterfaces(handle, &uefi::DevicePathNode::kGuid, path.data(),
                                                   &uefi::HiiConfigAccess::kGuid, &own.access, nullptr);
}

}  // namespace
