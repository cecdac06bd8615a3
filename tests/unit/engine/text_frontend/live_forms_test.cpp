// The text-mode setup screen on the live engine: the board's setup data and forms loaded as the driver loads them,
// the conditions evaluated by the engine, the values in the engine's caches and saved to the firmware's variables.
#include "engine/text_frontend/live_forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/form_rebuild.h"
#include "engine/forms/setup_data.h"
#include "engine/post/firmware_version.h"
#include "engine/variables/variable_cache.h"
#include "tests/fake_uefi/glyphs.h"
#include "tests/support/firmware_test.h"

namespace engine {
namespace {

constexpr HookTable kNoHooks({});

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FakeFontWidths final : public GlyphWidths {
 public:
  bool IsWide(char16_t c) override { return fake::IsWideCharacter(c); }
};

class LiveFrontEnd : public test::FirmwareTest {
 protected:
  LiveFrontEnd() : FirmwareTest(fake::Options{.text_mode = 0}) {}
  void SetUp() override {
    std::vector<uint8_t> section(sizeof kSetupDataSectionGuid);
    std::memcpy(section.data(), &kSetupDataSectionGuid, sizeof kSetupDataSectionGuid);
    const std::vector<uint8_t> image = ReadFile(QUOR_BOARD_FORMS_DIR "/setup_data.bin");
    ASSERT_FALSE(image.empty());
    section.insert(section.end(), image.begin(), image.end());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    firmware.hii_database().Add(ReadFile(QUOR_BOARD_FORMS_DIR "/main.hiipkg"));
    firmware.SetImagePackageList(ReadFile(QUOR_ENGINE_PACKAGE_LIST));
    auto started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine = std::move(*started);
    FormRebuilder rebuilder(*engine, nullptr);
    ASSERT_EQ(rebuilder.RebuildFormTables(), base::kSuccess);
    FormatTitleStrings(*engine);
    live = std::make_unique<LiveForms>(*engine);
    app = std::make_unique<TextApplication>(live->forms(), screen);
    ASSERT_TRUE(screen.AllocScreenBuffers());
    ASSERT_TRUE(screen.SetScreenSize(80, 24));
    ASSERT_EQ(app->Initialize(), base::kSuccess);
    ASSERT_EQ(app->Draw(), base::kSuccess);
  }
  void TearDown() override {
    app.reset();
    live.reset();
    engine.reset();
    FirmwareTest::TearDown();
  }
  void Press(uint16_t scan, char16_t c = 0) {
    KeyRecord key{};
    key.scan_code = scan;
    key.unicode_char = c;
    (void)app->HandleKey(key);
    ASSERT_EQ(app->Draw(), base::kSuccess);
  }
  bool ScreenShows(std::u16string_view text) {
    for (uint32_t r = 0; r < firmware.console().rows(); ++r) {
      if (firmware.console().Row(r).find(text) != std::u16string::npos) return true;
    }
    return false;
  }
  // Right along the tabs to the one whose title row reads `title`.
  void ToTab(std::u16string_view title) {
    for (size_t t = 0; t < app->tabs().size() && firmware.console().Row(0).find(title) == std::u16string::npos; ++t)
      Press(0x03);
    ASSERT_NE(firmware.console().Row(0).find(title), std::u16string::npos);
  }
  std::string Dump() {
    std::string out = "\n";
    for (uint32_t r = 0; r < firmware.console().rows(); ++r) {
      for (char16_t c : firmware.console().Row(r)) out += c < 0x80 ? static_cast<char>(c) : '#';
      out += '\n';
    }
    return out;
  }
  const fake::Variables::Variable* SetupVariable() {
    for (const auto& variable : firmware.variables().all()) {
      if (variable.name == u"Setup") return &variable;
    }
    return nullptr;
  }

  std::unique_ptr<Engine> engine;
  std::unique_ptr<LiveForms> live;
  FakeFontWidths widths;
  TextScreen screen{&widths};
  std::unique_ptr<TextApplication> app;
};

TEST_F(LiveFrontEnd, TheEnginesPagesShowWithTheirConditionsAndSavedValues) {
  // The engine's title and version strings as entering setup made them.
  EXPECT_TRUE(ScreenShows(u"Version 1.00.0001. Copyright (C) 2026 Quor."));
  ToTab(u"Boot");
  // The template rows that the board's conditions hide stay hidden.
  EXPECT_FALSE(ScreenShows(u"Boot Option #%d"));
  ASSERT_TRUE(ScreenShows(u"Quick boot")) << Dump();
  // Quick boot is the first byte of Setup: '+' flips it in the engine's cache, F10 and yes save it.
  TextFrame& list = app->page(app->current_page())->controls();
  size_t quick = list.control_count();
  for (size_t c = 0; c < list.control_count(); ++c) {
    base::Result<base::Text> prompt =
        live->forms().String(list.control(c).record().hii_handle, list.control(c).record().prompt);
    if (prompt.ok() && prompt->view() == u"Quick boot") quick = c;
  }
  ASSERT_LT(quick, list.control_count());
  ASSERT_TRUE(list.Focus(quick));
  base::Result<uint64_t> before = live->forms().ReadQuestion(app->current_page(), list.control(quick).position());
  ASSERT_TRUE(before.ok()) << before.status().raw();
  Press(0, u'+');
  base::Result<uint64_t> after = live->forms().ReadQuestion(app->current_page(), list.control(quick).position());
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, *before ^ 1);
  Press(0x14);
  ASSERT_TRUE(ScreenShows(u"Save configuration and exit?"));
  Press(0, u'y');
  // Setup is written; the variables that the board's forms driver keeps through Config Routing have no driver
  // here, so the save reports its failure and the screen stays.
  EXPECT_TRUE(ScreenShows(u"Submit error")) << Dump();
  EXPECT_EQ(app->exit_answer(), ExitAnswer::kNone);
  Press(0, u'\r');
  EXPECT_FALSE(app->dialog().open());
  const fake::Variables::Variable* setup = SetupVariable();
  ASSERT_NE(setup, nullptr);
  ASSERT_FALSE(setup->data.empty());
  EXPECT_EQ(setup->data[0], *after);
}

}  // namespace
}  // namespace engine
