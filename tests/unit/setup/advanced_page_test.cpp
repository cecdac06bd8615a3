#include "setup/frontend/advanced_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/forms/engine_forms.h"
#include "engine/forms/form_rebuild.h"
#include "engine/forms/form_tables.h"
#include "engine/forms/setup_data.h"
#include "engine/post/firmware_version.h"
#include "gui/runtime/focus.h"
#include "gui/runtime/image_cache.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_label.h"
#include "gui/widgets/view.h"
#include "protocols/setup_pictures.h"
#include "setup/frontend/engine_controls.h"
#include "setup/frontend/item_events.h"
#include "setup/frontend/item_values.h"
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

// A stand-in for the row builder of engine controls: one row per control, a label naming the control's position,
// and the control's position as its identity and help.
class PositionRows : public FormRowSource {
 public:
  void AppendControlRows(PageItemNode& list, uint32_t page_index, uint32_t position, RowFocusHandler focus) override {
    calls.push_back({page_index, position});
    auto& row = nodes.emplace_back(std::make_unique<PageItemNode[]>(2));
    auto record = std::make_unique<ItemRecord>();
    record->origin = ItemOrigin::kEngine;
    record->kind = kind::kSetupRow;
    record->row_focus = focus;
    record->focused_key2 = position + 1;
    row[0].Own(std::move(record));
    row[0].widget_type = WidgetType::kRowContainer;
    row[0].style_id = 1;
    row[1].Own(ItemRecord::Gui(kind::kStaticText));
    row[1].widget_type = WidgetType::kTextButton;
    row[1].style_id = 2;
    row[1].record->gui->value = position;
    AppendChildItem(list, row[0]);
    AppendChildItem(row[0], row[1]);
    ApplyStyleTable(row[0], kStyles, {});
  }
  std::u16string HelpOf(const ItemRecord& row) override {
    return u"Help of control " + std::u16string(1, static_cast<char16_t>(u'0' + row.focused_key2 - 1));
  }
  uint64_t IdentityOf(const ItemRecord& row) override { return row.focused_key2; }

  static constexpr StyleEntry kStyles[] = {{1, 303, 816},        {1, 304, 32}, {1, 0, 0},   {2, 303, 400}, {2, 304, 32},
                                           {2, 305, 0xFFC9CFD8}, {2, 310, 15}, {2, 328, 1}, {2, 0, 0},     {0, 0, 0}};
  struct Call {
    uint32_t page, position;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  std::vector<std::unique_ptr<PageItemNode[]>> nodes;
};

// The setup's pictures as the build rendered them, by their ids in the setup's package.
class SetupPictures : public gui::ImageSources {
 public:
  base::Result<base::Buffer> ReadFile(std::string_view) override { return base::kNotFound; }
  base::Result<base::Buffer> ReadFirmwareFile(const uefi::Guid&) override { return base::kNotFound; }
  base::Result<base::Bytes> ReadResource(const uefi::Guid& package, uint16_t id) override {
    if (package != protocols::kSetupPicturePackage) return base::kNotFound;
    const char* name = id == protocols::kSetupMark           ? "setup_mark"
                       : id == protocols::kSetupHelpIcon     ? "setup_help"
                       : id == protocols::kSetupSubmenuArrow ? "setup_chevron_right"
                       : id == protocols::kSetupBackArrow    ? "setup_chevron_left"
                                                             : nullptr;
    if (name == nullptr) return base::kNotFound;
    std::ifstream file(std::string(QUOR_PICTURE_DIR) + "/" + name + ".png", std::ios::binary);
    png_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (png_.empty()) return base::kNotFound;
    return base::Bytes(png_.data(), png_.size());
  }

 private:
  std::vector<uint8_t> png_;
};

// The engine on the board's own setup data and forms, and a GUI session on the same fake firmware.
class AdvancedPageTest : public gui::testing::WidgetTest, public AdvancedPageHost {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    images = std::make_unique<gui::ImageCache>(decoders, setup_pictures_);
    gui::SetEnv(gui::WidgetEnv::ForSession(*session, images.get(), &host));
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
    engine::FormatTitleStrings(*engine_);  // as entering setup does
    context_.main_view = main();
  }
  void TearDown() override {
    page_.reset();
    engine_.reset();
    WidgetTest::TearDown();
  }

  AdvancedModePage& Build(AdvancedPageOptions options = {}) {
    page_ = AdvancedModePage::Build(engine_->tables(), *this, rows_, options);
    EXPECT_NE(page_, nullptr);
    return *page_;
  }

  // The display code's part, as far as the page needs it.
  bool RefreshFormPage(PageItemNode&) override { return rows_rebuilt; }
  void MakeWidgets(PageItemNode& node) override {
    CreateItemTreeWidgets(node, context_);
    UpdateItemTreeWidgets(node, TreeUpdate::kBind, context_);
    ShowTexts(node);
  }
  void ApplyItemDirtyLevels(PageItemNode&) override {}
  void SetCurrentPageIndex(uint32_t index) override { current_index = index; }

  uint32_t PageIndexOf(uint16_t form) {
    base::Result<uint32_t> index = engine::FindPageByFormsetAndForm(engine_->tables(), kMainFormset, form);
    EXPECT_TRUE(index.ok()) << form;
    return index.ok() ? *index : 0;
  }
  engine::SetupPage& PageRecord(uint16_t form) { return **engine_->tables().GetPageRecord(PageIndexOf(form)); }
  gui::View* Focused() { return session->focus().focused(); }
  static bool Shown(const FormPageTree* page) {
    return page != nullptr && page->page.view() != nullptr && page->page.view()->visible();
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
      if (FormPageTree* sub = node.record->kind == kind::kBackButton ? FormPages::PageOf(*node.record) : nullptr) {
        // The title path, as the display code will show it.
        const engine::SetupPage& parent = **engine_->tables().GetPageRecord(sub->parent_index);
        const engine::SetupPage& own = **engine_->tables().GetPageRecord(sub->page_index);
        text = Text(parent.hii_handle, parent.title) + u"\\" + Text(own.hii_handle, own.title);
      }
      if (node.record->kind == kind::kStaticText) {
        const std::string number = std::to_string(node.record->gui->value);
        text = u"Control " + std::u16string(number.begin(), number.end());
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
  PositionRows rows_;
  SetupPictures setup_pictures_;
  bool rows_rebuilt = false;
  uint32_t current_index = 0;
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
  ASSERT_TRUE(page.StartOnFirstForm());
  MenuTab* tab = page.FindTab(10004);
  ASSERT_NE(tab, nullptr);
  session->focus().SetFocus(tab->node.widget->view());
  Run(3);
  EXPECT_SCREENSHOT(Screen(), "advanced_frame");
}

}  // namespace
}  // namespace setup

namespace setup {
namespace {

// The board's forms have no page below a tab: Advanced (10010) is moved under Tuning (10009) for these tests.
class FormNavigationTest : public AdvancedPageTest {
 protected:
  void SetUp() override {
    AdvancedPageTest::SetUp();
    tuning = PageIndexOf(10009);
    advanced = PageIndexOf(10010);
    PageRecord(10010).parent_index = static_cast<uint16_t>(tuning);
  }
  AdvancedModePage& Started(AdvancedPageOptions options = {}) {
    AdvancedModePage& page = Build(options);
    Show(page);
    EXPECT_TRUE(page.StartOnFirstForm());
    return page;
  }
  void Choose(AdvancedModePage& page, uint16_t form) {
    MenuTab* tab = page.FindTab(form);
    ASSERT_NE(tab, nullptr) << form;
    AdvancedModePage::OnMenuTab(reinterpret_cast<uint64_t>(tab->node.record), 0);
    Run(60);  // past the slide
  }
  uint32_t tuning = 0, advanced = 0;
};

TEST_F(FormNavigationTest, ATabReopensThePageLastOpenUnderItAndTheBackRowLeadsUp) {
  AdvancedModePage& page = Started();
  EXPECT_EQ(page.FindTab(10010), nullptr) << "a page under a tab has no tab of its own";

  ASSERT_TRUE(page.OpenFormPage(advanced));
  FormPageTree* sub = page.FindFormPageByIndex(advanced);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(Shown(sub));
  EXPECT_EQ(current_index, advanced);
  EXPECT_EQ(page.navigation().current, sub);
  ASSERT_NE(sub->back_button(), nullptr);
  EXPECT_EQ(sub->back_button()->record->kind, kind::kBackButton);
  EXPECT_EQ(page.FindTab(10009)->remembered_page, advanced);
  EXPECT_EQ(page.FindFormPageByIndex(tuning)->back_button(), nullptr) << "a tab's own page has no back row";
  session->focus().SetFocus(sub->back_button()->widget->view());
  Run(60);
  EXPECT_SCREENSHOT(Screen(), "advanced_subpage");

  Choose(page, 10004);
  EXPECT_FALSE(Shown(sub));
  Choose(page, 10009);
  EXPECT_EQ(page.navigation().current, sub);
  EXPECT_TRUE(Shown(sub));

  // The back button: its handler opens the parent, which the tab then remembers.
  FormPages::OnBackRow(reinterpret_cast<uint64_t>(sub->back_button()->record), 0);
  EXPECT_EQ(page.navigation().current, page.FindFormPageByIndex(tuning));
  EXPECT_FALSE(page.state().going_back);
  EXPECT_EQ(page.FindTab(10009)->remembered_page, tuning);
  EXPECT_FALSE(Shown(sub));
}

TEST_F(FormNavigationTest, AnotherDriversFormHangsUnderThePageThatListsItAndItsBackRowLeadsThere) {
  // A formset parsed before any page listed it: no parent, marked to go under the page that lists formsets.
  engine::SetupPage& listed = PageRecord(10010);
  listed.parent_index = 0;
  listed.flags |= engine::page_flag::kUnderDynamicParent | engine::page_flag::kDynamicTopPage;
  engine_->tables().state.dynamic_parent_page = static_cast<uint16_t>(tuning);
  AdvancedModePage& page = Started();
  ASSERT_TRUE(page.OpenFormPage(advanced));
  FormPageTree* sub = page.FindFormPageByIndex(advanced);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(listed.parent_index, tuning);
  ASSERT_NE(sub->back_button(), nullptr);
  EXPECT_EQ(page.FindTab(10009)->remembered_page, advanced) << "its tab is the lister's";
  // The keyboard reaches the back row: it is the first thing on the page that takes the focus.
  gui::View* first = gui::View::FindNextFocusable(sub->page.view()->first_child());
  EXPECT_EQ(first, sub->back_button()->widget->view());
  FormPages::OnBackRow(reinterpret_cast<uint64_t>(sub->back_button()->record), 0);
  EXPECT_EQ(page.navigation().current, page.FindFormPageByIndex(tuning));
}

TEST_F(FormNavigationTest, ATabWithNothingToOpenLeavesTheOpenFormShown) {
  AdvancedModePage& page = Started();
  FormPageTree* main_page = page.navigation().current;
  ASSERT_NE(main_page, nullptr);
  MenuTab* tools = page.FindTab(10017);
  PageRecord(10017).hii_handle = engine::kRemovedPageHandle;
  AdvancedModePage::OnMenuTab(reinterpret_cast<uint64_t>(tools->node.record), 0);
  EXPECT_TRUE(Shown(main_page));
  EXPECT_EQ(page.navigation().current, main_page);
  EXPECT_EQ(page.FindFormPageByIndex(tools->remembered_page), nullptr);
}

TEST_F(FormNavigationTest, AFormSlidesInOnlyWhenTheFormChangesAndAnimationsAreOn) {
  const struct {
    bool animations;
    uint16_t first, second;
    bool slides;
  } cases[] = {{true, 10009, 10015, true}, {true, 10009, 10009, false}, {false, 10009, 10015, false}};
  for (const auto& c : cases) {
    AdvancedPageOptions options;
    options.form_animations = c.animations;
    AdvancedModePage& page = Started(options);
    Choose(page, c.first);
    MenuTab* tab = page.FindTab(c.second);
    AdvancedModePage::OnMenuTab(reinterpret_cast<uint64_t>(tab->node.record), 0);
    auto* container = static_cast<gui::PageContainer*>(page.navigation().current->page.widget);
    EXPECT_EQ(container->entering(), c.slides) << c.first << " then " << c.second;
    Run(60);
    EXPECT_FALSE(container->entering());
    EXPECT_TRUE(Shown(page.navigation().current));
    page_.reset();
  }
}

TEST_F(FormNavigationTest, TheFocusedRowShowsItsHelpAndIsFoundAgainAfterARebuild) {
  AdvancedModePage& page = Started();
  Choose(page, 10015);
  FormPageTree* boot = page.navigation().current;
  PageItemNode* third = boot->list.first_child->next->next;
  FormPages::OnFormRowFocus(*third->record, 0);
  auto* help = static_cast<gui::TextLabel*>(page.frame().help_line->widget);
  EXPECT_EQ(help->shown_text(), u"Help of control 2");
  FormPages::OnFormRowFocus(*third->record, 1);
  Run(2);
  EXPECT_EQ(help->value().size(), 2u) << "an empty text";

  Choose(page, 10004);
  rows_rebuilt = true;
  Choose(page, 10015);
  EXPECT_EQ(Focused(), third->first_child->widget->view());
}

TEST_F(FormNavigationTest, ChecksGetNoRowAndTheHiddenAndRootFormsNoPage) {
  AdvancedModePage& page = Started();
  const uint32_t monitor = PageIndexOf(10013);
  const engine::SetupPage& record = PageRecord(10013);
  std::vector<uint32_t> positions;
  for (const auto& call : rows_.calls) {
    if (call.page == monitor) positions.push_back(call.position);
  }
  uint32_t checks = 0;
  for (uint32_t p = 0; p < record.control_count; ++p) {
    const engine::EngineKind k = engine_->tables().control(record, p).kind;
    if (k == engine::EngineKind::kInconsistentIf || k == engine::EngineKind::kNoSubmitIf) ++checks;
  }
  EXPECT_EQ(checks, 2u);
  EXPECT_EQ(positions.size(), record.control_count - checks);
  EXPECT_EQ(page.FindFormPageByFormId(10001), nullptr);
}

}  // namespace
}  // namespace setup

namespace setup {
namespace {

// The row builder of engine controls as the form pages' row source, as the visit's items give it.
class BuilderRows final : public FormRowSource {
 public:
  explicit BuilderRows(ItemContext& context) : context_(context) {}
  void AppendControlRows(PageItemNode& list, uint32_t page_index, uint32_t position, RowFocusHandler focus) override {
    RowOptions options;
    options.row_focus = focus;
    BuildControlRow(context_, list, context_.engine->tables().HandleAt(page_index, position), options);
  }
  std::u16string HelpOf(const ItemRecord&) override { return {}; }
  uint64_t IdentityOf(const ItemRecord& row) override { return row.control.position + 1; }

 private:
  ItemContext& context_;
};

// The page over the visit's own services: the row builder of engine controls, the item behaviours, the page
// state. Values reach the widgets as the display code gives them.
class VisitPageTest : public AdvancedPageTest {
 protected:
  void SetUp() override {
    AdvancedPageTest::SetUp();
    context_.on_item_event = [](uint64_t, uint32_t, void*) {};
    RegisterAdvancedPageBehaviours(behaviours_);
    items_ = ItemContext{engine_.get(), &session->app(), &services_, &state_, &behaviours_};
  }
  AdvancedModePage& Visit() {
    AdvancedPageOptions options;
    options.state = &state_;
    options.handlers.qv_mode = Answer;
    page_ = AdvancedModePage::Build(engine_->tables(), host_, rows_, options);
    EXPECT_NE(page_, nullptr);
    host_.MakeWidgets(page_->root());
    ShowValues(page_->root());
    EXPECT_TRUE(page_->StartOnFirstForm());
    Run(3);
    return *page_;
  }
  void Choose(AdvancedModePage& page, uint16_t form) {
    MenuTab* tab = page.FindTab(form);
    ASSERT_NE(tab, nullptr);
    AdvancedModePage::OnMenuTab(reinterpret_cast<uint64_t>(tab->node.record), 0);
    ShowValues(page.navigation().current->page);
    Run(60);
  }
  void ShowValues(PageItemNode& node) {
    if (node.widget != nullptr && node.record != nullptr) {
      node.widget->SetValueType(node.value_type);
      if (std::optional<ItemValue> v = GetItemValue(items_, *node.record); v && !v->bytes.empty()) {
        node.widget->SetValue(std::move(v->bytes));
      }
      node.widget->SetState(static_cast<gui::WidgetState>(node.record->condition));
      node.widget->UpdateColors();
      RegisterViews(node.widget->view());
    }
    for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ShowValues(*c);
  }
  // Every focusable view with an owner joins the focus list, as the display code has them join.
  void RegisterViews(gui::View* v) {
    if (v == nullptr) return;
    if (v->owner() != nullptr && v->focusable()) session->focus().AddItem(v, v->enabled());
    for (gui::View* c = v->first_child(); c != nullptr; c = c->next()) RegisterViews(c);
  }

  PageServices services_;
  PageState state_;
  ItemBehaviours behaviours_;
  ItemContext items_;
  VisitPageHost host_{items_, context_};
  BuilderRows rows_{items_};
};

TEST_F(VisitPageTest, TheFormsShowTheirControlsAndTheStateKnowsTheOpenForm) {
  AdvancedModePage& page = Visit();
  MenuTab* main_tab = page.FindTab(10004);
  ASSERT_NE(main_tab, nullptr);
  std::optional<ItemValue> title = GetItemValue(items_, *main_tab->node.record);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(title->bytes.data())), u"Main");
  EXPECT_EQ(state_.current_form_page, &page.navigation().current->page);
  EXPECT_EQ(state_.current_form_id, 10004);
  EXPECT_EQ(state_.form_page_links.size(), page.form_pages().links().size());
  EXPECT_EQ(engine_->tables().current_page_index, PageIndexOf(10004));
  EXPECT_GT(page.navigation().current->list.owned_children.size(), 4u);
  EXPECT_SCREENSHOT(Screen(), "advanced_main_form");
  Choose(page, 10009);
  EXPECT_SCREENSHOT(Screen(), "advanced_tuning_form");
  page_.reset();
  EXPECT_TRUE(state_.form_page_links.empty());
}

TEST_F(VisitPageTest, AClickOnATabOpensItsFormAndTheArrowsWalkTheStrip) {
  context_.on_item_event = OnItemEvent;
  SetItemEventContext(&items_);
  AdvancedModePage& page = Visit();
  gui::View* tuning = page.FindTab(10009)->node.view();
  Click(tuning->abs_x() + 5, tuning->abs_y() + 10);
  Run(60);
  EXPECT_EQ(page.navigation().current->form_id, 10009);
  page.FocusMenuTab(10009);
  Key(gui::key::kRight);
  Run(60);
  EXPECT_EQ(page.navigation().current->form_id, 10010);
  SetItemEventContext(nullptr);
}

TEST_F(VisitPageTest, ByteFourHundredFiftyOfSetupStopsTheSlideAsTheValuesStandNow) {
  AdvancedModePage& page = Visit();
  const engine::FormTables& tables = engine_->tables();
  std::optional<uint32_t> setup;
  for (uint32_t i = 0; i < tables.variable_count() && !setup; ++i) {
    if (std::u16string_view(tables.variable(i).name) == u"Setup") setup = i;
  }
  ASSERT_TRUE(setup.has_value());
  auto slides_to = [&](uint16_t form) {
    Choose(page, form == 10015 ? 10009 : 10015);
    MenuTab* tab = page.FindTab(form);
    AdvancedModePage::OnMenuTab(reinterpret_cast<uint64_t>(tab->node.record), 0);
    const bool entering = static_cast<gui::PageContainer*>(page.navigation().current->page.widget)->entering();
    Run(60);
    return entering;
  };
  EXPECT_TRUE(slides_to(10015));
  const uint8_t off = 1;
  ASSERT_TRUE(engine_->variables().SetCachedValue(*setup, 450, 1, &off).ok());
  EXPECT_FALSE(slides_to(10009));
  const uint8_t on = 0;
  ASSERT_TRUE(engine_->variables().SetCachedValue(*setup, 450, 1, &on).ok());
  EXPECT_TRUE(slides_to(10015));
}

TEST_F(VisitPageTest, EveryFrameButtonOfTheSetupAnswers) {
  AdvancedPageOptions options;
  options.state = &state_;
  options.handlers = SetupFrameHandlers();
  page_ = AdvancedModePage::Build(engine_->tables(), host_, rows_, options);
  ASSERT_NE(page_, nullptr);
  int buttons = 0;
  for (uint32_t bar : {uint32_t{0x700C + 0x800}, advanced_style::kBottomBar}) {
    PageItemNode* b = FindItemByStyleId(page_->root(), bar);
    ASSERT_NE(b, nullptr);
    for (PageItemNode* c = b->first_child; c != nullptr; c = c->next) {
      if (c->widget_type != WidgetType::kTextButton) continue;
      ++buttons;
      EXPECT_TRUE(c->active) << c->local_id;
      EXPECT_NE(c->record->condition, ConditionState::kDisabled) << c->local_id;
    }
  }
  EXPECT_EQ(buttons, 9);
}

}  // namespace
}  // namespace setup
