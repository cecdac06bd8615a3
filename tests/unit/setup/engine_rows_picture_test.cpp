// The rows of a small formset's form as the display code shows them: every kind of control in its row, with the
// values, limits and option texts that the item behaviours give the widgets.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_build.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/form_pages.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
#include "setup/frontend/page_display.h"
#include "setup/frontend/widget_factory.h"
#include "tests/fake_uefi/hii_string_package.h"
#include "tests/unit/engine/forms/formset_fixture.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"
#include "uefi/firmware_volume.h"

namespace setup {
namespace {

constexpr engine::HookTable kNoHooks({});
constexpr uefi::Guid kRowsFormset = uefi::MakeGuid("1F6C3A92-7B45-4E08-8D21-C94A5E0B7F36");
constexpr uefi::Guid kRowsStore = uefi::MakeGuid("A83D5F17-2C69-4B1E-9E40-6D7B1C2F8A05");

std::vector<uint8_t> ReadGenerated(const char* name) {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> RowsFormset() {
  engine::testing::Formset f;
  f.Begin(kRowsFormset, 1).VarStoreEfi(1, kRowsStore, 7, 16, "RowsConfig");
  f.Form(1, 2);
  f.Subtitle(3);
  f.Question(engine::ifr::kCheckbox, 4, 1, 1, 0, 0, {0});
  f.OneOf(5, 2, 1, 1);
  f.Option(6, 0, 0);
  f.Option(7, 0, 1);
  f.Option(8, 0, 2);
  f.End();
  f.Question(engine::ifr::kNumeric, 9, 3, 1, 2, 0, {0x11, 10, 0, 0xE8, 0x03, 5, 0});
  f.Question(engine::ifr::kPassword, 10, 4, 1, 4, 0, {1, 0, 8, 0});
  f.Question(engine::ifr::kDate, 11, 5, 1, 8, 0, {0x00});
  f.Ref(12, 2);
  f.End();
  f.Form(2, 13).End();
  f.End();
  return fake::MakePackageList(
      kRowsFormset,
      {f.Package(), fake::MakeStringPackage("en-US", {u"Rows", u"Main", u"Settings", u"Quick boot", u"Fan mode",
                                                      u"Quiet", u"Balanced", u"Full speed", u"Boot delay", u"Password",
                                                      u"Build date", u"More settings", u"More"})});
}

// The display code's reading of items, through their behaviours.
class BehaviourReader final : public ItemReader {
 public:
  explicit BehaviourReader(ItemContext& context) : context_(context) {}
  std::optional<base::Buffer> ReadValue(ItemRecord& record) override {
    std::optional<ItemValue> value = GetItemValue(context_, record);
    if (!value) return std::nullopt;
    return std::move(value->bytes);
  }
  std::optional<Control> ControlOf(const ItemRecord& record) override {
    const engine::FormControl* control = setup::ControlOf(context_, record);
    if (control == nullptr) return std::nullopt;
    return Control{static_cast<uint16_t>(control->record().kind), false,
                   context_.engine->forms().conditions().EvaluateConditions(*control)};
  }
  std::unique_ptr<gui::DataRecord> WidgetData(PageItemNode& node) override { return BuildWidgetData(context_, node); }

 private:
  ItemContext& context_;
};

class EngineRowsPictureTest : public gui::testing::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    std::vector<uint8_t> section(sizeof engine::kSetupDataSectionGuid);
    std::memcpy(section.data(), &engine::kSetupDataSectionGuid, sizeof engine::kSetupDataSectionGuid);
    const std::vector<uint8_t> image = ReadGenerated("setup_data.bin");
    ASSERT_FALSE(image.empty());
    section.insert(section.end(), image.begin(), image.end());
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, section}});
    // Quick boot on, the balanced fan mode, a delay of 250, a stored password, 3 March 2026.
    firmware.variables().Seed(u"RowsConfig", kRowsStore, 7,
                              {1, 1, 0xFA, 0, 's', 0, 0, 0, 0xEA, 0x07, 3, 3, 0, 0, 0, 0});
    firmware.hii_database().Add(RowsFormset());
    auto started = engine::Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    ASSERT_EQ(engine_->forms().LoadSetupForms(), base::kSuccess);
    auto page = engine::FindPageByFormsetAndForm(engine_->tables(), kRowsFormset, 1);
    ASSERT_TRUE(page.ok());
    page_index_ = *page;
    context_ = ItemContext{engine_.get(), &session->app(), &services_, &state_, &behaviours_};
  }
  void TearDown() override {
    SetItemEventContext(nullptr);
    DestroyItemWidgets(page_);
    page_ = PageItemNode();
    engine_.reset();
    WidgetTest::TearDown();
  }

  std::unique_ptr<engine::Engine> engine_;
  uint32_t page_index_ = 0;
  PageServices services_;
  PageState state_;
  ItemBehaviours behaviours_;
  ItemContext context_;
  PageItemNode page_;
  PageItemNode list_;
};

TEST_F(EngineRowsPictureTest, EveryKindOfControlShowsItsValue) {
  page_.Own(ItemRecord::Gui(kind::kFormPage));
  page_.widget_type = WidgetType::kPageContainer;
  page_.style_id = form_style::kFormPage;
  list_.Own(ItemRecord::Gui(kind::kFormItemList));
  list_.widget_type = WidgetType::kVerticalList;
  list_.style_id = form_style::kItemList;
  AppendChildItem(page_, list_);
  const uint32_t count = (*engine_->tables().GetPage(page_index_))->control_count();
  for (uint32_t c = 0; c < count; ++c) {
    BuildControlRow(context_, list_, engine_->tables().HandleAt(page_index_, c), RowOptions{});
  }
  ApplyStyleTable(page_, FormPages::Styles(), ScaleFactors{});
  SetItemEventContext(&context_);
  WidgetFactoryContext factory;
  factory.main_view = main();
  factory.on_item_event = OnItemEvent;
  BehaviourReader reader(context_);
  PageDisplay display(*session, factory, reader);
  display.ShowPage(&page_, nullptr);
  Run(20);
  EXPECT_SCREENSHOT(Screen(), "engine_rows");
}

}  // namespace
}  // namespace setup
