// The engine's language list on the fake firmware's variables and HII String.
#include "engine/strings/language_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/strings/engine_string.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/support/firmware_test.h"
#include "uefi/firmware.h"

namespace engine {
namespace {

constexpr uefi::Guid kEngineListGuid = uefi::MakeGuid("3E0C61A2-5B7D-4C18-9F2E-6A4B8D1C0E73");

class LanguageListTest : public test::FirmwareTest {
 protected:
  // Each language has two strings, so ids 1 and 2 are taken and a string added by a test gets a
  // higher id. The engine handle is set last, once the database has filled it in; lookups through
  // kEngineStrings depend on it.
  void SetUp() override {
    ASSERT_EQ(strings.LocateHiiProtocols(), base::kSuccess);
    // The engine's package: string 1 is each language's own name.
    const std::vector<uint8_t> list =
        fake::MakePackageList(kEngineListGuid, {fake::MakeStringPackage("en-US", {u"English", u"Main"}),
                                                fake::MakeStringPackage("fr-FR", {u"Français", u"Principal"}),
                                                fake::MakeStringPackage("de-DE", {u"Deutsch", u"Haupt"})});
    uefi::HiiHandle handle = nullptr;
    ASSERT_EQ(
        strings.database()->NewPackageList(
            strings.database(), reinterpret_cast<const uefi::HiiPackageListHeader*>(list.data()), nullptr, &handle),
        0u);
    strings.SetEngineHandle(handle);
  }
  // GoogleTest destroys the fixture's members after TearDown, too late for the base class's check,
  // so the list is emptied by hand first.
  void TearDown() override {
    languages.Clear();  // its texts are pool memory, which the firmware checks for now
    test::FirmwareTest::TearDown();
  }

  // No value and an empty value are different cases: std::nullopt removes the variable, while ""
  // stores one with no bytes. Removing also keeps a table row from inheriting the variable of the
  // row before.
  void SetVariable(const char16_t* name, const std::optional<std::string>& value) {
    if (!value) return firmware.variables().Remove(name, uefi::kGlobalVariableGuid);
    firmware.variables().Seed(name, uefi::kGlobalVariableGuid, 6, std::vector<uint8_t>(value->begin(), value->end()));
  }

  // The codes are copied into strings of their own, so the result stays valid when the list is
  // built again.
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (size_t i = 0; i < languages.count(); ++i) codes.emplace_back(languages.code(i));
    return codes;
  }

  // A failure is not recorded here; it shows up as "<failed>" in the caller's comparison.
  std::u16string Get(uefi::StringId id, const char16_t* language) {
    base::Result<base::Text> text = strings.GetHiiString(kEngineStrings, id, language);
    return text.ok() ? std::u16string(text->view()) : u"<failed>";
  }

  HiiStrings strings;
  EngineLanguageList languages;
};

TEST_F(LanguageListTest, ComesFromTheCodeListThenTheLanguageThenEnglish) {
  // Built from a count and a character, because a "\0" literal would be read as an empty string.
  const std::string kNul(1, '\0');
  // Sources are tried in order until one yields a non-empty code. For ";;" the code list has only
  // empty parts, so PlatformLang is used, and of its "de-DE;fr-FR" just the first entry is taken.
  // With nothing usable in either, the list is en-US alone, so it never ends up empty.
  const struct {
    const char* what;
    std::optional<std::string> codes;
    std::optional<std::string> language;
    std::vector<std::string> expected;
  } cases[] = {
      {"three codes", "en-US;fr-FR;de-DE" + kNul, "fr-FR", {"en-US", "fr-FR", "de-DE"}},
      {"no terminator stored", "fr-FR;en-US", std::nullopt, {"fr-FR", "en-US"}},
      {"an empty part in the middle is skipped, not the part after it",
       "en-US;;fr-FR",
       std::nullopt,
       {"en-US", "fr-FR"}},
      {"a trailing separator offers no empty language", "en-US;" + kNul, std::nullopt, {"en-US"}},
      {"neither variable", std::nullopt, std::nullopt, {"en-US"}},
      {"an empty code list falls back to the language", "", "de-DE" + kNul, {"de-DE"}},
      {"a code list of separators falls back to the language", ";;" + kNul, "de-DE;fr-FR", {"de-DE"}},
      {"an empty language falls back to English", std::nullopt, kNul, {"en-US"}},
  };
  for (const auto& c : cases) {
    SetVariable(u"PlatformLangCodes", c.codes);
    SetVariable(u"PlatformLang", c.language);
    // The list is not cleared between rows, so each pass also checks that Build drops the entries
    // of the one before.
    languages.Build(strings);
    EXPECT_TRUE(languages.built()) << c.what;
    EXPECT_EQ(Codes(), c.expected) << c.what;
  }
}

TEST_F(LanguageListTest, EntriesCarryTheirNamesInEveryLanguage) {
  // zh-TW is offered by the firmware but has no package, which gives the third entry its borrowed
  // name.
  SetVariable(u"PlatformLangCodes", "en-US;fr-FR;zh-TW");
  languages.Build(strings);
  ASSERT_EQ(languages.count(), 3u);
  const std::u16string names[] = {u"English", u"Français", u"English"};  // zh-TW has no name: the fallback's
  for (size_t i = 0; i < 3; ++i) {
    const protocols::LanguageEntry& entry = languages.entries()[i];
    EXPECT_EQ(std::u16string(entry.wide_code), base::AsciiToUcs2(entry.code));
    EXPECT_EQ(std::u16string(entry.name), names[i]);
    ASSERT_NE(entry.string_id, kNoStringId);
    // Ids 1 and 2 belong to the package, so a higher one shows that a new string was made for the
    // entry.
    EXPECT_GT(entry.string_id, 2) << "a string of its own";
    // The list's languages that the package has show the name as it is, whatever the user's language.
    EXPECT_EQ(Get(entry.string_id, u"en-US"), names[i]);
    EXPECT_EQ(Get(entry.string_id, u"fr-FR"), names[i]);
  }
  // Entries 0 and 2 show the same text, but entries 0 and 1 must not share an id, or one name
  // would overwrite the other.
  EXPECT_NE(languages.entries()[0].string_id, languages.entries()[1].string_id);
  // An index one past the last entry gives an empty code instead of reading outside the list.
  EXPECT_EQ(languages.code(3), "");

  // Built again, the old entries are given back (the fixture checks that no pool memory is left).
  SetVariable(u"PlatformLangCodes", "de-DE");
  languages.Build(strings);
  ASSERT_EQ(languages.count(), 1u);
  EXPECT_EQ(std::u16string(languages.entries()[0].name), u"Deutsch");
  languages.Clear();
  // Clear resets the built state along with the entries, so an emptied list is not taken for a
  // finished one.
  EXPECT_FALSE(languages.built());
}

TEST_F(LanguageListTest, AddEngineStringGivesOneIdInEveryLanguage) {
  // xx-XX comes first on purpose: the first attempt to create the string fails, and the id has to
  // come from en-US and then be set for fr-FR as well.
  SetVariable(u"PlatformLangCodes", "xx-XX;en-US;fr-FR");
  languages.Build(strings);
  ASSERT_EQ(languages.count(), 3u);

  const uefi::StringId created = AddEngineString(strings, languages.entries(), kEngineStrings, u"Boot");
  ASSERT_NE(created, kNoStringId) << "a language the package lacks is passed over";
  EXPECT_EQ(Get(created, u"en-US"), u"Boot");
  EXPECT_EQ(Get(created, u"fr-FR"), u"Boot");

  // An id that no language has yet: each refuses it, and the first new id is set in all of them.
  const uefi::StringId renewed = AddEngineString(strings, languages.entries(), kEngineStrings, u"Exit", 900);
  ASSERT_NE(renewed, kNoStringId);
  // The unknown id 900 is not kept, so callers must store the id that is returned and not the one
  // they passed.
  EXPECT_NE(renewed, 900);
  EXPECT_EQ(Get(renewed, u"en-US"), u"Exit");
  EXPECT_EQ(Get(renewed, u"fr-FR"), u"Exit");

  // first(1) leaves just xx-XX, and with no language to take the text there is no id to return.
  EXPECT_EQ(AddEngineString(strings, languages.entries().first(1), kEngineStrings, u"Lost"), kNoStringId);
  EXPECT_EQ(AddEngineString(strings, languages.entries(), kEngineStrings, nullptr), kNoStringId);
}

}  // namespace
}  // namespace engine
