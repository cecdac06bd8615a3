// The start of the setup pages: the engine's side of setup brought up once per visit (forms parsed, callbacks told,
// caches loaded), the copy of the values on entry that the save summary compares against, the two faces of the
// setup built and the first form shown. Also the lookup of engine pages by form id, the engine's request to leave
// the current form, and the language put back when the user leaves without saving.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "engine/variables/variable_cache.h"
#include "setup/frontend/advanced_page.h"
#include "setup/frontend/fan_page_view.h"
#include "setup/frontend/item_tree.h"
#include "setup/frontend/monitor_panel.h"
#include "setup/frontend/page_rows.h"
#include "setup/frontend/qv_mode_visit.h"
#include "setup/frontend/start_pages.h"
#include "uefi/guid.h"

namespace engine {
class Engine;
}

namespace setup {

class SetupSession;

// The first form of the board's formset, which the "Advanced Mode" page opens on.
inline constexpr uint16_t kFirstFormId = form_id::kMain;
// A board variable whose byte 9 the page builders read to drop optional rows.
inline constexpr uefi::Guid kBoardItemControlGuid = uefi::MakeGuid("0024FD50-3BC1-436C-BDDD-2C92515C1285");
inline constexpr size_t kBoardItemControlSize = 29;
inline constexpr size_t kBoardItemControlByte = 9;
// The engine's special variable (varstore 0xF017): its first two bytes are the reset word.
inline constexpr uint16_t kSpecialVarStore = 0xF017;

// The key of FindPageByFormIdAndGuid.
struct FormKey {
  uint16_t form_id = 0;
  uefi::Guid formset{};
};

class SetupPages {
 public:
  explicit SetupPages(SetupSession& session);
  ~SetupPages();
  SetupPages(const SetupPages&) = delete;
  SetupPages& operator=(const SetupPages&) = delete;

  // Brings the engine's side up when it is not yet, builds the pages and shows the first form. On a failure of
  // the form tables, the defaults or the cache load no page is built, and the error says so.
  base::Status StartSetupPages();

  // The first live engine page of the board's formset with the form id.
  std::optional<uint32_t> FindPageByFormId(uint16_t form_id) const;
  // The first live page with that form id and formset (a page without identity matches any formset).
  std::optional<uint32_t> FindPageByFormIdAndGuid(const FormKey& key) const;
  // A question callback asked to leave its form: back to the parent form, or the question whether to leave setup
  // (kSuccess); kUnsupported when no form page shows the engine's current page or its parent was opened.
  base::Status LeaveCurrentForm();
  // After the engine re-parsed forms while they are shown: the rows of every form page whose engine page is still
  // the same form point at the controls of the tables as they are now, the special rows are made again, and the
  // open form shows the values anew.
  void RebindFormPages();
  // The user leaves without saving: the language of the last save comes back.
  void DiscardBoardState();
  // After a save the saved language is the one to come back to.
  void RememberSavedLanguage();

  bool engine_started() const { return engine_started_; }
  // The value of every engine variable as it was on entry; null until the engine's side is up.
  const engine::VariableCache* entry_values() const { return entry_values_ ? &*entry_values_ : nullptr; }
  const std::string& language_at_save() const { return language_at_save_; }
  std::optional<uint8_t> board_item_control() const { return board_item_control_; }

  // The "Advanced Mode" page (until it is built, the page that stands for it) and the item it returns to.
  PageItemNode* main_page() const { return first_page_.root; }
  bool IsFirstPageRoot(const ItemRecord* record) const {
    return first_page_.root != nullptr && record == first_page_.root->record;
  }
  ItemRecord* advanced_return_item() const { return return_item; }
  // The "Advanced Mode" page's root once it is built; null before.
  PageItemNode* advanced_root() const { return advanced_ ? &advanced_->root() : nullptr; }
  // The "Advanced Mode" page shown as the main page: on its first form the first time, else with the focus on the
  // item (its root when none) and the open form's values read again.
  void ShowAdvancedFace(ItemRecord* focus);
  // The "Qv Mode" page of the visit; null when it could not be built.
  QvVisit* qv() const { return qv_.get(); }
  // The start, boot and BBS pages of the visit; null when they could not be built.
  StartPages* start() const { return start_.get(); }
  // The fan control page of the visit, made at its first opening.
  FanControlPage& fan_page();
  // The black page shown while the pages are built, when they could not be, and under the boot-device pop-up.
  PageItemNode* backdrop() const { return backdrop_.root; }
  void BuildBackdrop();
  // The page that dialogs and tools return to, and the item focused there.
  PageItemNode* return_page = nullptr;
  ItemRecord* return_item = nullptr;
  // The form page shown in the "Advanced Mode" page, its form id and its engine page index.
  PageItemNode* current_form_page = nullptr;
  uint16_t current_form_id = kFirstFormId;

 private:
  base::Status StartEngineSide();
  void BuildFirstPage();
  void ShowFirstForm();
  bool ShowAdvancedPage();
  bool BuildAdvancedPage();
  void BuildQvPage();

  SetupSession& session_;
  engine::Engine& engine_;
  bool engine_started_ = false;
  std::optional<engine::VariableCache> entry_values_;
  std::string language_at_save_;
  std::optional<uint8_t> board_item_control_;
  // The "Advanced Mode" page of the visit and the host it moves between forms through.
  std::unique_ptr<VisitPageHost> advanced_host_;
  std::unique_ptr<AdvancedModePage> advanced_;
  bool advanced_started_ = false;
  std::unique_ptr<MonitorHost> monitor_host_;
  std::unique_ptr<HardwareMonitorPanel> monitor_;
  std::unique_ptr<QvVisit> qv_;
  std::unique_ptr<StartPages> start_;
  std::unique_ptr<FanControlPage> fan_page_;
  PageTree backdrop_;
  // The page shown until the "Advanced Mode" page exists: the root page's title and its forms.
  PageTree first_page_;
  std::u16string first_page_texts_[16];
};

}  // namespace setup
