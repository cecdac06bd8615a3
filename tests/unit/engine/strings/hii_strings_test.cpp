// HiiStrings on the fake firmware's HII Database, String and Font.
#include "engine/strings/hii_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fake_uefi/firmware.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

constexpr uefi::Guid kListGuid = uefi::MakeGuid("7D2E5A91-3C4B-4F60-8E1A-9B0C2D3E4F51");

// SetUp runs before each test body and asserts, so a test here doesn't start unless the protocols
// were found, and Register can use strings.database(). GoogleTest builds a new fixture for each
// test, so no cached language or glyph width carries over.
class HiiStringsTest : public test::FirmwareTest {
 protected:
  void SetUp() override { ASSERT_EQ(strings.LocateHiiProtocols(), base::kSuccess); }

  // Ids follow the position of a text in its package, starting at 1, so in {u"One", u"Two"} id 2
  // is "Two". The list's bytes are freed on return, so later lookups rely on the database holding
  // its own copy. If installing fails, the handle stays null and the test goes on with a recorded
  // failure.
  uefi::HiiHandle Register(const std::vector<std::vector<uint8_t>>& packages) {
    uefi::Guid guid = kListGuid;
    // The first list gets kListGuid itself, the second has data1 one higher, so a test can hold
    // two handles at once.
    guid.data1 += registered_++;  // each package list its own GUID
    const std::vector<uint8_t> list = fake::MakePackageList(guid, packages);
    uefi::HiiHandle handle = nullptr;
    uefi::HiiDatabase* database = strings.database();
    EXPECT_EQ(database->NewPackageList(database, reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()),
                                       nullptr, &handle),
              0u);
    return handle;
  }

  // A null language leaves the choice to HiiStrings. A failed lookup is recorded here, and
  // "<failed>" then makes the caller's comparison fail too, instead of reading through an empty
  // result.
  std::u16string Get(uefi::HiiHandle handle, uefi::StringId id, const char16_t* language = nullptr) {
    auto text = strings.GetHiiString(handle, id, language);
    EXPECT_TRUE(text) << "string " << id;
    return text ? std::u16string(text->view()) : u"<failed>";
  }

  // The text is stored without a terminating null, so its end is known only from the variable's
  // size.
  void SetPlatformLanguage(const std::string& language) {
    firmware.variables().Seed(u"PlatformLang", uefi::kGlobalVariableGuid, 7,
                              std::vector<uint8_t>(language.begin(), language.end()));
  }

  HiiStrings strings;
  uint32_t registered_ = 0;
};

TEST_F(HiiStringsTest, FallsBackFromTheUsersLanguage) {
  // Both packages use the same ids, so the text that comes back shows which language was chosen.
  const uefi::HiiHandle both = Register(
      {fake::MakeStringPackage("en-US", {u"One", u"Two"}), fake::MakeStringPackage("fr-FR", {u"Un", u"Deux"})});
  const uefi::HiiHandle french = Register({fake::MakeStringPackage("fr-FR", {u"Un", u"Deux"})});

  EXPECT_EQ(Get(both, 2), u"Two");  // no PlatformLang: en-US
  EXPECT_EQ(Get(both, 2, u"fr-FR"), u"Deux");
  // "fr" is no exact entry but reaches fr-FR. The next line's de-DE matches nothing and ends at
  // en-US.
  EXPECT_EQ(Get(both, 1, u"fr"), u"Un");
  EXPECT_EQ(Get(both, 1, u"de-DE"), u"One");
  EXPECT_EQ(Get(french, 1), u"Un");  // the handle's first language
  // An id without text gives an empty string and success; a failure would trip the check inside
  // Get.
  EXPECT_EQ(Get(both, 77), u"");     // no text in any language
}

TEST_F(HiiStringsTest, UsesTheEngineHandleAndItsCachedLanguage) {
  const uefi::HiiHandle engine =
      Register({fake::MakeStringPackage("en-US", {u"Main"}), fake::MakeStringPackage("fr-FR", {u"Principal"})});
  strings.SetEngineHandle(engine);
  // The variable is set after SetEngineHandle and still counts, so the engine's language is not
  // settled until the first lookup.
  SetPlatformLanguage("fr-FR");
  EXPECT_EQ(Get(kEngineStrings, 1), u"Principal");
  EXPECT_EQ(strings.engine_language(), "fr-FR");

  // The engine's copy follows the user's choice in setup, not the variable.
  strings.SetEngineLanguage("en-US");
  // PlatformLang still holds fr-FR here, so "Main" can come only from the engine's own copy.
  EXPECT_EQ(Get(kEngineStrings, 1), u"Main");
  // The 60 characters must be at least as many as the kept length, or this would not reach the
  // cut. An overlong name is shortened, not refused.
  strings.SetEngineLanguage(std::string(60, 'x'));
  EXPECT_EQ(strings.engine_language().size(), HiiStrings::kEngineLanguageSize - 1);
}

TEST_F(HiiStringsTest, PlatformLanguageIsReadAgainOnlyWhenAsked) {
  // With no variable present the default is what gets cached, which is why the next cached read
  // ignores the new ja-JP value.
  EXPECT_EQ(strings.GetPlatformLanguage(LanguageRefresh::kCached), "en-US");
  SetPlatformLanguage("ja-JP");
  EXPECT_EQ(strings.GetPlatformLanguage(LanguageRefresh::kCached), "en-US");
  EXPECT_EQ(strings.GetPlatformLanguage(LanguageRefresh::kReread), "ja-JP");

  // GetLocalizedString reads it again each time.
  const uefi::HiiHandle handle =
      Register({fake::MakeStringPackage("en-US", {u"Yes"}), fake::MakeStringPackage("ja-JP", {u"\u306F\u3044"})});
  base::Buffer storage;
  auto text = strings.GetHiiStringGrow(handle, 1, storage);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, u"\u306F\u3044");
  SetPlatformLanguage("en-US");
  // "Yes" is one unit longer than the Japanese text before it, yet the address must stay the same:
  // the second call has to reuse the buffer, not replace it.
  const uint8_t* kept = storage.data();
  text = strings.GetHiiStringGrow(handle, 1, storage);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, u"Yes");
  EXPECT_EQ(storage.data(), kept);
}

TEST_F(HiiStringsTest, SupportedLanguagesAndAnyLanguage) {
  const uefi::HiiHandle handle =
      Register({fake::MakeStringPackage("en-US", {u"A"}), fake::MakeStringPackage("de-DE", {u"B"})});
  auto languages = strings.GetSupportedLanguages(handle);
  ASSERT_TRUE(languages);
  EXPECT_EQ(languages->view(), "en-US;de-DE");

  char16_t buffer[8];
  // The size counts bytes, so it is 16 here and not 8. It is set again before the second call
  // because it is passed as a variable that the call may change.
  uint64_t size = sizeof buffer;
  // The order of the argument decides, not the order of the handle: fr-FR is missing, so de-DE
  // wins although the handle lists en-US first.
  EXPECT_EQ(strings.GetStringAnyLanguage("fr-FR;de-DE;en-US", handle, 1, buffer, size), base::kSuccess);
  EXPECT_EQ(std::u16string(buffer), u"B");
  size = sizeof buffer;
  // An empty list finds nothing even though id 1 exists; there is no fallback to en-US as in
  // GetHiiString.
  EXPECT_EQ(strings.GetStringAnyLanguage("", handle, 1, buffer, size), base::kNotFound);
}

TEST_F(HiiStringsTest, SetStringInLanguageMatchesTheHandlesLanguages) {
  const uefi::HiiHandle handle =
      Register({fake::MakeStringPackage("en-US", {u"Old"}), fake::MakeStringPackage("fr-FR", {u"Vieux"})});
  // Matching works in both directions: "fr" is extended to fr-FR, and below "en-US-x-board" is cut
  // back to en-US. On success the id passed in comes back.
  EXPECT_EQ(strings.SetStringInLanguage(handle, 1, u"fr", u"Nouveau"), 1);
  EXPECT_EQ(Get(handle, 1, u"fr-FR"), u"Nouveau");
  EXPECT_EQ(strings.SetStringInLanguage(handle, 1, u"en-US-x-board", u"New"), 1);
  EXPECT_EQ(Get(handle, 1, u"en-US"), u"New");

  // Id 0 asks for a new string. The result is checked against both kNoStringId and 0, since
  // neither can be used for a lookup.
  const uefi::StringId created = strings.SetStringInLanguage(handle, 0, u"en-US", u"Added");
  ASSERT_NE(created, kNoStringId);
  ASSERT_NE(created, 0);
  EXPECT_EQ(Get(handle, created, u"en-US"), u"Added");

  // Writing does not fall back as reading does: a German text with no German package must not
  // overwrite the English one.
  EXPECT_EQ(strings.SetStringInLanguage(handle, 1, u"de-DE", u"Neu"), kNoStringId);
  // A null text changes nothing and still returns the given id, so "New" from above survives.
  EXPECT_EQ(strings.SetStringInLanguage(handle, 1, u"en-US", nullptr), 1);
  EXPECT_EQ(Get(handle, 1, u"en-US"), u"New");
}

TEST_F(HiiStringsTest, GlyphWidthsAreMeasuredOnceInPixels) {
  // Text is measured in columns of 19 pixels: three narrow glyphs give 3 * 19 = 57.
  EXPECT_EQ(strings.GetStringGlyphWidth(u"abc"), 57u);
  EXPECT_EQ(strings.GetStringGlyphWidth(u"a\u4E00"), 57u);  // a wide glyph is two columns
  EXPECT_EQ(strings.GetStringGlyphWidth(u"a\x01"), 38u);    // no glyph: measured as a space
  EXPECT_EQ(strings.GetStringGlyphWidth(nullptr), 0u);
  // This is the glyph's own width in pixels, 16 for a wide one, and not the 38 that its two
  // columns add to a string.
  auto wide = strings.GlyphPixelWidth(u'\u4E00');
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, 16);
  // The reference goes through the GlyphWidths base, so the check covers the interface and not
  // just the derived class.
  GlyphWidths& screen_widths = strings;
  EXPECT_TRUE(screen_widths.IsWide(u'\u4E00'));
  EXPECT_FALSE(screen_widths.IsWide(u'a'));
}

TEST_F(HiiStringsTest, GlyphWidthsFollowTheFontsImages) {
  // 'm' is 12 pixels and the space 16; 0x01 has no image, only the missing-glyph warning; '!' fails; others are 8.
  strings.font()->GetGlyph = [](const uefi::HiiFont*, char16_t c, const uefi::FontDisplayInfo*, uefi::ImageOutput** blt,
                                uint64_t*) EFIAPI -> uefi::EfiStatus {
    // This path leaves *blt unset, so the caller must not read an image after the warning.
    if (c == 0x01) return base::kWarnUnknownGlyph.raw();
    if (c == u'!') return base::kDeviceError.raw();
    // The image and its bitmap are two pool allocations, and both have to be freed by the code
    // that asked for the glyph.
    auto* image = static_cast<uefi::ImageOutput*>(uefi::PoolAllocateZero(sizeof(uefi::ImageOutput)));
    image->Width = c == u'm' ? 12 : c == u' ' ? 16 : 8;
    image->Height = 1;
    image->Image.Bitmap = static_cast<uefi::BltPixel*>(uefi::PoolAllocateZero(image->Width * sizeof(uefi::BltPixel)));
    *blt = image;
    return 0;
  };
  // Widths round down to whole columns: 12 pixels count as one, 16 as two.
  EXPECT_EQ(strings.GetStringGlyphWidth(u"m"), 19u);  // short of two columns
  // The literal is split because \x takes every hex digit that follows: "\x01b" would be the
  // single character 0x1B. The sum is 1 for 'a', 2 for the missing glyph measured as a space, and
  // 1 for 'b'.
  EXPECT_EQ(strings.GetStringGlyphWidth(u"a\x01"
                                        u"b"),
            4u * 19u);                                         // no image: as wide as a space
  // The columns of 'a' and 'b' are kept; 'c' and 'd' are not reached, and the result is not reset
  // to 0.
  EXPECT_EQ(strings.GetStringGlyphWidth(u"ab!cd"), 2u * 19u);  // an error ends the sum
  GlyphWidths& screen_widths = strings;
  EXPECT_FALSE(screen_widths.IsWide(u'm'));
  EXPECT_TRUE(screen_widths.IsWide(u' '));
}

TEST_F(HiiStringsTest, RenderStringImageDrawsOneLine) {
  auto line = strings.RenderStringImage(u"Hi", 0xFFFFFF, 0x000080);
  ASSERT_TRUE(line);
  // Two glyphs of 8 pixels make 16, and at 4 bytes a pixel the image takes 16 * 19 * 4 = 1216
  // bytes.
  EXPECT_EQ(line->width, 16u);
  EXPECT_EQ(line->height, 19u);
  ASSERT_EQ(line->pixels.size(), 16u * 19u * 4u);
  bool foreground = false;
  bool background = false;
  for (size_t i = 0; i < line->pixels.size(); i += 4) {
    uint32_t pixel;
    // The pixels are a byte array, so memcpy reads a 32-bit value without alignment or aliasing
    // trouble. The masks below drop the top byte, whose content is not checked.
    std::memcpy(&pixel, line->pixels.data() + i, 4);
    foreground |= (pixel & 0xFFFFFF) == 0xFFFFFF;
    background |= (pixel & 0xFFFFFF) == 0x000080;
  }
  EXPECT_TRUE(foreground);
  EXPECT_TRUE(background);
}

TEST_F(HiiStringsTest, UnicodeCollationPrefersTheNewerProtocol) {
  EXPECT_EQ(strings.LocateUnicodeCollation(), base::kNotFound);
  // Both objects are static because the firmware is given their addresses, which must stay valid
  // after the test body returns.
  static uefi::UnicodeCollation older{};
  static uefi::UnicodeCollation2 newer{};
  firmware.handles().InstallOwned(nullptr, uefi::UnicodeCollation::kGuid, &older);
  EXPECT_EQ(strings.LocateUnicodeCollation(), base::kSuccess);
  EXPECT_EQ(strings.collation(), &older);
  firmware.handles().InstallOwned(nullptr, uefi::UnicodeCollation2::kGuid, &newer);
  // A second call searches again and replaces the older protocol it had already found.
  EXPECT_EQ(strings.LocateUnicodeCollation(), base::kSuccess);
  EXPECT_EQ(strings.collation(), static_cast<uefi::UnicodeCollation*>(&newer));
}

class NoHiiTest : public test::FirmwareTest {
 protected:
  NoHiiTest() : test::FirmwareTest(Options()) {}
  // Static because the constructor calls it while preparing the base class, before any part of
  // this object exists.
  static fake::Options Options() {
    fake::Options options;
    options.hii = false;
    return options;
  }
};

TEST_F(NoHiiTest, FailsWithoutTheProtocols) {
  HiiStrings strings;
  EXPECT_EQ(strings.LocateHiiProtocols(), base::kNotFound);
  // After the failed search the object stays usable: each call below answers with its own failure
  // value, an error status, kNoStringId, 0 or false.
  EXPECT_EQ(strings.GetHiiString(kEngineStrings, 1).status(), base::kNotFound);
  EXPECT_EQ(strings.SetStringInLanguage(kEngineStrings, 0, u"en-US", u"x"), kNoStringId);
  EXPECT_EQ(strings.GetStringGlyphWidth(u"abc"), 0u);
  EXPECT_FALSE(strings.IsWide(u'\u4E00'));
}

}  // namespace
}  // namespace engine
