// The "Advanced Mode" page: the fixed frame of the full setup screen (a header with the clock and the top bar, a
// strip of menu tabs, the form host, the help line and the bottom bar) around the engine's forms. Every top-level
// form of the engine's page list becomes a menu tab; every engine page the user opens becomes a form page inside
// the form host, built on first use and kept. The page remembers per tab the page last open under it, and slides a
// newly opened form in.
//
// One object per visit to setup owns the frame, the tabs and the form pages; nothing of it outlives the visit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "setup/frontend/form_pages.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_tree.h"
#include "setup/frontend/page_rows.h"
#include "setup/frontend/style_table.h"
#include "setup/frontend/widget_factory.h"
#include "uefi/guid.h"

namespace engine {
class FormTables;
}

namespace setup {

// The formset of the board's own setup pages.
inline constexpr uefi::Guid kMainFormset = uefi::MakeGuid("7B59104A-C00D-4158-87FF-F04D6396A915");

// Form ids of the main formset that the page treats apart.
namespace form_id {
inline constexpr uint16_t kRoot = 10001;       // the page whose links are the tabs; it has no tab itself
inline constexpr uint16_t kFavorites = 10003;  // the MyFavorite tab
inline constexpr uint16_t kMain = 10004;       // the first tab
inline constexpr uint16_t kHidden = 10005;     // never shown
}  // namespace form_id

// Item kinds of the frame.
namespace kind {
inline constexpr uint32_t kMenuTab = 0x10004;
inline constexpr uint32_t kMenuStrip = 0x1000F;
inline constexpr uint32_t kFrameText = 0x10013;
inline constexpr uint32_t kAdvancedRoot = 0x10014;
inline constexpr uint32_t kFrameButton = 0x10015;
inline constexpr uint32_t kBarButton = 0x10028;
}  // namespace kind

// Local ids of the frame's rows.
namespace advanced_row {
inline constexpr uint32_t kRoot = 0x7000;
inline constexpr uint32_t kOverlay = 0x7001;
inline constexpr uint32_t kBackground = 0x7002;
inline constexpr uint32_t kFooterBand = 0x7003;
inline constexpr uint32_t kLogo = 0x7004;
inline constexpr uint32_t kTitle = 0x7005;
inline constexpr uint32_t kVersion = 0x7006;
inline constexpr uint32_t kHeader = 0x7007;
inline constexpr uint32_t kClockHolder = 0x7008;
inline constexpr uint32_t kClock = 0x7009;
inline constexpr uint32_t kHeaderSeparator = 0x700A;
inline constexpr uint32_t kTopBand = 0x700B;
inline constexpr uint32_t kTopBar = 0x700C;
inline constexpr uint32_t kHotKeysButton = 0x700D;
inline constexpr uint32_t kFanButton = 0x700E;
inline constexpr uint32_t kFavoritesButton = 0x700F;
inline constexpr uint32_t kLanguageButton = 0x7012;
inline constexpr uint32_t kSearchButton = 0x7013;
inline constexpr uint32_t kLedButton = 0x7016;
inline constexpr uint32_t kMainArea = 0x7017;
inline constexpr uint32_t kMenuStrip = 0x7018;
inline constexpr uint32_t kMenuTab = 0x7019;
inline constexpr uint32_t kFormHost = 0x701A;
inline constexpr uint32_t kHelpIcon = 0x701E;
inline constexpr uint32_t kHelpLine = 0x701F;
inline constexpr uint32_t kBottomBar = 0x7028;
inline constexpr uint32_t kLastModifiedButton = 0x702B;
inline constexpr uint32_t kBarSeparator = 0x702C;
inline constexpr uint32_t kQvModeButton = 0x702D;
inline constexpr uint32_t kFaqButton = 0x702E;
}  // namespace advanced_row

// Style ids of the frame: a row's style is its local id + 0x800 unless named here.
namespace advanced_style {
inline constexpr uint32_t kOffset = 0x800;
inline constexpr uint32_t kMenuTabs = 0x7818;
inline constexpr uint32_t kMenuTab = 0x7819;
inline constexpr uint32_t kFormHost = 0x781B;
inline constexpr uint32_t kHelpIcon = 0x7820;
inline constexpr uint32_t kHelpLine = 0x7821;
inline constexpr uint32_t kBottomBar = 0x782F;
}  // namespace advanced_style

// Setup strings of the frame.
namespace advanced_text {
inline constexpr uint16_t kVersionLine = 4;
inline constexpr uint16_t kSetupTitle = 3;
inline constexpr uint16_t kSearch = 195;
inline constexpr uint16_t kLanguage = 199;
inline constexpr uint16_t kMyFavorite = 200;
inline constexpr uint16_t kHotKeys = 203;
inline constexpr uint16_t kFanControl = 204;
inline constexpr uint16_t kLastModified = 275;
inline constexpr uint16_t kQvMode = 276;
inline constexpr uint16_t kFaq = 529;
inline constexpr uint16_t kLed = 549;
}  // namespace advanced_text

// A menu tab: the top-level page it stands for and the page last opened under it. The tab's item record points at
// it through its payload's page data.
struct MenuTab {
  AdvancedModePage* owner = nullptr;
  uint16_t form_id = 0;
  uefi::Guid formset{};
  uint32_t remembered_page = 0;  // starts as the tab's own page
  uint16_t own_index = 0;
  uint16_t parent_index = 0;
  uint64_t hii_handle = 0;
  uint16_t title = 0;
  PageItemNode node;
};

// What the page's tree offers its users beside the root.
struct AdvancedFrame {
  PageItemNode* root = nullptr;
  PageItemNode* main_area = nullptr;
  PageItemNode* menu_strip = nullptr;
  PageItemNode* form_host = nullptr;
  PageItemNode* help_line = nullptr;
  PageItemNode* clock = nullptr;
};

// The handlers of the frame's buttons that other parts of the setup supply; a button whose handler is missing is
// shown unavailable (greyed and passed over by the keyboard) rather than doing nothing when pressed.
struct FrameHandlers {
  ItemHandler language = nullptr;
  ItemHandler favorites = nullptr;
  ItemHandler fan_control = nullptr;
  ItemHandler search = nullptr;
  ItemHandler led = nullptr;
  ItemHandler last_modified = nullptr;
  ItemHandler qv_mode = nullptr;
  ItemHandler hot_keys = nullptr;
  ItemHandler faq = nullptr;
  ItemHandler date_time = nullptr;  // the clock
};
// The frame's handlers of a visit: the help and the "Last modified" page through the visit's dialogs; the buttons
// whose pages come with tools not built yet keep the Advanced page shown, with the focus on the button.
FrameHandlers SetupFrameHandlers();

// What the page asks of the display code and the engine while it moves between forms.
class AdvancedPageHost {
 public:
  virtual ~AdvancedPageHost() = default;
  // The values and conditions of a form page read again and its special rows rebuilt; true when rows were rebuilt
  // (the focus then goes back to the control last focused there).
  virtual bool RefreshFormPage(PageItemNode& form_page) = 0;
  // Widgets made and bound for the nodes of the subtree that have none.
  virtual void MakeWidgets(PageItemNode& node) = 0;
  virtual void ApplyItemDirtyLevels(PageItemNode& node) = 0;
  // The engine's index of the open page, which its browser actions read.
  virtual void SetCurrentPageIndex(uint32_t page_index) = 0;
  // Whether a newly opened form slides in: byte 450 of the Setup variable is 0, as the values stand now.
  virtual bool FormAnimationsEnabled() { return true; }
};

// The host over the visit: the display code through the item context's page services, widgets through the
// widget factory, and the open page's index into the engine.
class VisitPageHost final : public AdvancedPageHost {
 public:
  VisitPageHost(ItemContext& context, const WidgetFactoryContext& widgets) : context_(context), widgets_(widgets) {}
  bool RefreshFormPage(PageItemNode& form_page) override;
  void MakeWidgets(PageItemNode& node) override;
  void ApplyItemDirtyLevels(PageItemNode& node) override;
  void SetCurrentPageIndex(uint32_t page_index) override;
  bool FormAnimationsEnabled() override;

 private:
  ItemContext& context_;
  const WidgetFactoryContext& widgets_;
};

// The behaviour of the menu tabs (their form's title as value, a choice opens the tab) into the visit's registry.
void RegisterAdvancedPageBehaviours(ItemBehaviours& behaviours);

struct AdvancedPageOptions {
  ScaleFactors scale;
  FrameHandlers handlers;
  bool without_logo = false;    // byte 9 of the board's item control variable
  bool form_animations = true;  // a newly opened form slides in (byte 450 of Setup is 0)
  bool boot_flow_page = false;  // the boot flow asked setup to open on its page
  // The visit's page state, which item events read; the page keeps one of its own without it.
  PageState* state = nullptr;
};

// Where the page is, beside what the visit's page state holds (the open form page and its form id, the item that
// dialogs return to, the walk started from the favourites tab, the form page link list): the form pages shown now
// and before, and the tab record the page returns to.
struct FormNavigation {
  FormPageTree* current = nullptr;
  FormPageTree* previous = nullptr;
  ItemRecord* advanced_return_item = nullptr;
  bool focusing_menu_tab = false;
};

class AdvancedModePage {
 public:
  // Builds the frame and the menu tabs from the engine's page list.
  // Builds the frame and the menu tabs from the engine's page list, and the form pages of the main formset's tabs.
  static std::unique_ptr<AdvancedModePage> Build(engine::FormTables& tables, AdvancedPageHost& host,
                                                 FormRowSource& rows, const AdvancedPageOptions& options);
  // The page of the visit while it exists; row handlers, which get no context, reach it so.
  static AdvancedModePage* Current();

  AdvancedModePage(const AdvancedModePage&) = delete;
  AdvancedModePage& operator=(const AdvancedModePage&) = delete;
  ~AdvancedModePage();

  const AdvancedFrame& frame() const { return frame_; }
  PageItemNode& root() { return *frame_.root; }
  std::vector<std::unique_ptr<MenuTab>>& tabs() { return tabs_; }
  // The tab whose payload names this form id; null when none.
  MenuTab* FindTab(uint16_t form_id);
  // The tab that an item record of a menu tab belongs to; null for any other record.
  static MenuTab* TabOf(const ItemRecord& record);
  // The page index of the root page (form 10001) met last while the tabs were made; 0 when there is none.
  uint32_t menu_root() const { return menu_root_; }
  FormPages& form_pages() { return *form_pages_; }
  FormNavigation& navigation() { return nav_; }
  PageState& state() { return state_; }

  // The page as setup starts on it, once it is shown: the first form open with its tab focused; false when the
  // forms have no first form. The caller's focus is taken.
  bool StartOnFirstForm();
  // A tab chosen: its remembered page opens; returns 0 as row handlers do.
  static uint64_t OnMenuTab(uint64_t record, uint64_t detail);
  void OpenTab(MenuTab& tab);
  // Shows the engine page of that index in the form host (built on first use); false when it has no form page.
  bool OpenFormPage(uint32_t page_index);
  // The tab above the page remembers it, so that choosing the tab again reopens it.
  void RememberTabPage(uint32_t page_index);
  // The keyboard focus to the tab of that form.
  void FocusMenuTab(uint16_t form_id);
  FormPageTree* FindFormPageByIndex(uint32_t page_index) { return form_pages_->FindByIndex(tables_, page_index); }
  FormPageTree* FindFormPageByFormId(uint16_t form_id) { return form_pages_->FindByFormId(form_id); }
  void HideFormPages() { form_pages_->HideAll(); }
  void EndFormPageAnimations();
  void StartFormPageAnimations();
  // Shows a text in the help line.
  void ShowHelp(std::u16string_view text);

  // The frame's rows and styles, for the tests and for pages that reuse the frame's look.
  static std::span<const PageRow> FrameRows();
  static StyleTable FrameStyles();
  static StyleTable TabStyles();

 private:
  AdvancedModePage(engine::FormTables& tables, AdvancedPageHost& host, const AdvancedPageOptions& options)
      : tables_(tables),
        host_(host),
        options_(options),
        state_(options.state != nullptr ? *options.state : own_state_) {
    if (state_.current_form_id == 0) state_.current_form_id = form_id::kMain;
  }
  void BuildMenuTabs(ScaleFactors scale);
  FormPageTree* FindOrBuild(uint32_t page_index);
  // The tab under which the page lies (the favourites tab for a walk from it); null when none.
  MenuTab* TabAbove(uint32_t page_index);
  void MarkOpenTab(uint32_t page_index);
  // Refresh, widgets and the open form page; shared by the tab and by the page links.
  void Present(FormPageTree& page, PageItemNode& dirty_root);

  engine::FormTables& tables_;
  AdvancedPageHost& host_;
  AdvancedPageOptions options_;
  PageState own_state_;
  PageState& state_;
  std::unique_ptr<FormPages> form_pages_;
  FormNavigation nav_;
  std::u16string help_text_;
  PageTree tree_;
  AdvancedFrame frame_;
  std::vector<std::unique_ptr<MenuTab>> tabs_;
  uint32_t menu_root_ = 0;
};

}  // namespace setup
