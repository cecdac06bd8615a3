#include "setup/frontend/advanced_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_rebuild.h"
#include "engine/forms/setup_data.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_label.h"
#include "gui/widgets/view.h"
#include "setup/frontend/widget_factory.h"
#include "tests/unit/gui/screenshot.h"
#include "tests/unit/gui/widget_fixture.h"
#include "uefi/firmware_volume.h"

namespace setup {
namespace {

constexpr engine::HookTable kNoHooks({});

std::vector<uint8_t> ReadGenerated(const char* name) {
  std::ifstream file(std::string(QUOR_BOARD_FORMS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

uint64_t Answer(uint64_t, uint64_t) { return 0; }

// The engine on the board's own setup data and forms, and a GUI session on the same fake firmware.
class AdvancedPageTest : public gui::testing::WidgetTest {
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
    firmware.hii_database().Add(ReadGenerated("main.hiipkg"));
    std::ifstream strings(QUOR_ENGINE_PACKAGE_LIST, std::ios::binary);
    firmware.SetImagePackageList({std::istreambuf_iterator<char>(strings), std::istreambuf_iterator<char>()});
    auto started = engine::Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    engine::FormRebuilder rebuilder(*engine_, nullptr);
    ASSERT_EQ(rebuilder.RebuildFormTables(), base::kSuccess);
    context_.main_view = main();
  }
  void TearDown() override {
    page_.reset();
    engine_.reset();
    WidgetTest::TearDown();
  }

  AdvancedModePage& Build(AdvancedPageOptions options = {}) {
    page_ = AdvancedModePage::Build(engine_->tables(), options);
    EXPECT_NE(page_, nullptr);
    return *page_;
  }

  std::u16string Text(uint64_t handle, uint16_t id) {
    base::Result<base::Text> t =
        engine_->strings().GetHiiString(reinterpret_cast<uefi::HiiHandle>(handle), id);  // NOLINT
    return t.ok() ? std::u16string(t->view()) : std::u16string();
  }

  // What the display code does on the first show, as far as the frame needs it: widgets, attributes, the texts of
  // the tabs and buttons, and the states of the records.
  void Show(AdvancedModePage& page) {
    CreateItemTreeWidgets(page.root(), context_);
    UpdateItemTreeWidgets(page.root(), TreeUpdate::kBind, context_);
    ShowTexts(page.root());
    Run(3);
  }
  void ShowTexts(PageItemNode& node) {
    if (node.widget != nullptr && node.widget->view()->focusable()) node.widget->RegisterFocus();
    if (node.widget != nullptr && node.record != nullptr) {
      node.widget->SetState(node.record->condition == ConditionState::kDisabled ? gui::WidgetState::kDisabled
                                                                                : gui::WidgetState::kNormal);
      std::u16string text;
      if (MenuTab* tab = AdvancedModePage::TabOf(*node.record)) {
        text = Text(tab->hii_handle, tab->title);
      } else if (node.record->gui && node.record->gui->string_id != 0) {
        text = Text(reinterpret_cast<uint64_t>(engine_->hii_handle()), node.record->gui->string_id);  // NOLINT
      }
      if (!text.empty()) {
        if (auto* b = static_cast<gui::TextButton*>(node.widget);
            node.widget_type == WidgetType::kTextButton && b != nullptr) {
          b->SetLabelText(text);
          b->UpdateColors();
        } else if (node.widget_type == WidgetType::kTextLabel) {
          node.widget->SetValueType(node.value_type);
          node.widget->SetValue(*base::Buffer::CopyOf(
              base::Bytes(reinterpret_cast<const uint8_t*>(text.c_str()), (text.size() + 1) * 2)));
        }
      }
    }
    for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ShowTexts(*c);
  }

  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<AdvancedModePage> page_;
  WidgetFactoryContext context_;
};

TEST_F(AdvancedPageTest, EveryTopLevelFormButTheRootGetsATabInPageOrder) {
  AdvancedModePage& page = Build();
  std::vector<uint16_t> forms;
  for (auto& tab : page.tabs()) {
    forms.push_back(tab->form_id);
    EXPECT_EQ(tab->formset, kMainFormset);
    EXPECT_EQ(tab->remembered_page, tab->own_index);
    EXPECT_EQ(tab->node.parent, page.frame().menu_strip);
    EXPECT_EQ(AdvancedModePage::TabOf(*tab->node.record), tab.get());
  }
  EXPECT_EQ(forms, (std::vector<uint16_t>{10003, 10004, 10009, 10010, 10013, 10015, 10017, 10018}));
  EXPECT_NE(page.menu_root(), 0u);
}

TEST_F(AdvancedPageTest, APageMarkedAsNoTabAndARemovedPageGetNone) {
  engine::FormTables& tables = engine_->tables();
  uint32_t marked = 0, removed = 0;
  for (uint32_t i = 0; i < tables.page_count(); ++i) {
    engine::SetupPage& p = **tables.GetPageRecord(i);
    if (p.form_id == 10009) {
      p.flags |= engine::page_flag::kDynamicTopPage;
      marked = p.form_id;
    }
    if (p.form_id == 10017) {
      p.hii_handle = engine::kRemovedPageHandle;
      removed = p.form_id;
    }
  }
  ASSERT_NE(marked, 0u);
  ASSERT_NE(removed, 0u);
  AdvancedModePage& page = Build();
  EXPECT_EQ(page.tabs().size(), 6u);
  EXPECT_EQ(page.FindTab(10009), nullptr);
  EXPECT_EQ(page.FindTab(10017), nullptr);
  EXPECT_NE(page.FindTab(10018), nullptr);
}

TEST_F(AdvancedPageTest, ButtonsWithoutAHandlerAreShownUnavailableAndTheLogoCanBeLeftOut) {
  AdvancedPageOptions options;
  options.handlers.qv_mode = Answer;
  options.without_logo = true;
  AdvancedModePage& page = Build(options);
  Show(page);
  int buttons = 0;
  for (PageItemNode* bar :
       {FindItemByStyleId(page.root(), 0x700C + 0x800), FindItemByStyleId(page.root(), advanced_style::kBottomBar)}) {
    ASSERT_NE(bar, nullptr);
    for (PageItemNode* b = bar->first_child; b != nullptr; b = b->next) {
      if (b->widget_type != WidgetType::kTextButton) continue;
      ++buttons;
      const bool qv = b->local_id == advanced_row::kQvModeButton;
      EXPECT_EQ(b->active, qv) << b->local_id;
      EXPECT_EQ(b->widget->state(), qv ? gui::WidgetState::kNormal : gui::WidgetState::kDisabled) << b->local_id;
    }
  }
  EXPECT_EQ(buttons, 9);
  EXPECT_EQ(FindItemByStyleId(page.root(), advanced_row::kLogo + advanced_style::kOffset), nullptr);
}

TEST_F(AdvancedPageTest, TheFrameIsDrawn) {
  AdvancedPageOptions options;
  options.handlers.qv_mode = Answer;
  options.handlers.date_time = Answer;
  AdvancedModePage& page = Build(options);
  Show(page);
  MenuTab* tab = page.FindTab(10004);
  ASSERT_NE(tab, nullptr);
  session->focus().SetFocus(tab->node.widget->view());
  Run(3);
  EXPECT_SCREENSHOT(Screen(), "advanced_frame");
}

}  // namespace
}  // namespace setup
