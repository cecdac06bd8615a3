#include "setup/frontend/setup_dialogs.h"

#include "engine/core/engine.h"
#include "engine/strings/engine_string.h"
#include "engine/variables/save_actions.h"
#include "setup/frontend/setup_session.h"
#include "uefi/firmware.h"
#include "uefi/guid.h"

namespace setup {
namespace {

// Every dialog node shows its item; the trees are small, so a showing refreshes them whole.
void ShowDialogItems(PageItemNode& node, DialogHost& host) {
  ShowDialogItem(node, host);
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ShowDialogItems(*c, host);
}

bool IsDialogRoot(const PageItemNode& root) {
  if (root.record == nullptr) return false;
  switch (root.record->kind) {
    case kind::kDialogRoot:
    case kind::kPopupRoot:
    case kind::kProgressRoot:
    case kind::kPasswordRoot:
      return true;
    default:
      return false;
  }
}

}  // namespace

class SetupDialogs::Host final : public DialogHost {
 public:
  explicit Host(SetupSession& session) : session_(session) {}

  void ShowPage(PageItemNode* root, ItemRecord* focus) override {
    session_.display().ShowPage(root, focus);
    if (root != nullptr && IsDialogRoot(*root)) ShowDialogItems(*root, *this);
  }
  PageItemNode* CurrentPage() override { return session_.display().current_page(); }
  PageItemNode* ReturnPage() override { return session_.pages().return_page; }
  ItemRecord* ReturnItem() override { return session_.pages().return_item; }
  void SetReturnPage(PageItemNode* page, ItemRecord* item) override {
    session_.pages().return_page = page;
    session_.pages().return_item = item;
  }
  // The Advanced Mode page and the other main pages are not kept by the setup pages yet: none is named here, so
  // every question returns to the page that the dialogs return to.
  ItemRecord* AdvancedReturnItem() override { return session_.pages().return_item; }
  PageItemNode* Page(MainPage) override { return nullptr; }
  void RefreshItemTreeValues(PageItemNode& page) override { Refresh(page); }
  void RefreshFormRows(PageItemNode& page) override { Refresh(page); }

  gui::Application& App() override { return session_.gui().app(); }
  const WidgetFactoryContext& Factory() override { return session_.factory(); }
  ScaleFactors Scale() override { return session_.scale(); }

  std::u16string GetString(uint64_t hii_handle, uint16_t id) override {
    engine::Engine& engine = session_.engine();
    base::Result<base::Text> text =
        engine.strings().GetHiiString(reinterpret_cast<uefi::HiiHandle>(hii_handle), id);  // NOLINT
    if (!text) return std::u16string();
    return std::u16string(text->view());
  }
  uint16_t SetEngineString(uint16_t id, std::u16string_view text) override {
    engine::Engine& engine = session_.engine();
    const std::u16string copy(text);
    const uefi::StringId set = engine::AddEngineString(engine.strings(), engine.languages().entries(),
                                                       engine::kEngineStrings, copy.c_str(), id);
    return set == engine::kNoStringId ? 0 : set;
  }
  void SetPointerShown(bool shown) override {
    if (gui::View* cursor = session_.gui().cursor()) cursor->SetVisible(shown);
  }

 private:
  // Every value of the page read again: the whole tree waits for a value refresh at its next showing.
  static void Refresh(PageItemNode& node) {
    RaiseDirty(node.dirty, DirtyLevel::kValue);
    for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) Refresh(*c);
  }

  SetupSession& session_;
};

class SetupDialogs::Actions final : public SetupActions {
 public:
  explicit Actions(SetupSession& session) : session_(session), engine_(session.engine()) {}

  base::Status SaveChanges() override { return engine_.saves().SaveChanges(); }
  base::Status ReloadSavedValues() override { return engine_.saves().ReloadSavedValues(false); }
  void LoadDefaults() override {
    if (engine::VariableCache* defaults = engine_.variables().standard()) {
      engine_.saves().ApplyDefaults(*defaults, nullptr);
    }
  }
  void StoreUserDefaults() override { engine_.saves().StoreUserDefaults(); }
  void ApplyUserDefaults() override { engine_.saves().ApplyUserDefaults(); }
  void RememberLanguageAtSave() override { session_.pages().RememberSavedLanguage(); }
  void DiscardBoardState() override { session_.pages().DiscardBoardState(); }
  // The favourites list is not part of this build: there is nothing to write.
  base::Status SaveFavourites() override { return base::kUnsupported; }
  base::Status WriteBootOrder(base::Bytes order) override {
    const uefi::EfiStatus status = uefi::Runtime().SetVariable(u"BootOrder", &uefi::kGlobalVariableGuid, kNvBsRt,
                                                               order.size(), const_cast<uint8_t*>(order.data()));
    // The cache follows, or a later save would write the old order back.
    (void)engine_.variables().RefreshCachedVariable(engine::var_index::kBootOrder);
    return base::Status(status);
  }
  // The flash tool is not part of this build.
  base::Status RunFlashTool() override { return base::kUnsupported; }
  void ResetSystemCold() override { uefi::Runtime().ResetSystem(uefi::ResetType::kCold, 0, 0, nullptr); }

  bool reset_on_exit() override { return engine_.post().reset_on_exit != 0; }
  void set_reset_on_exit(bool on) override { engine_.post().reset_on_exit = on ? 1 : 0; }
  bool saved_since_entry() override { return engine_.saves().values_saved; }
  void set_saved_since_entry(bool on) override { engine_.saves().values_saved = on; }

 private:
  static constexpr uint32_t kNvBsRt = 7;  // non-volatile, boot-service and runtime access
  SetupSession& session_;
  engine::Engine& engine_;
};

SetupDialogs::SetupDialogs(SetupSession& session)
    : host_(new Host(session)), actions_(new Actions(session)), dialogs_(*host_, *actions_) {}

SetupDialogs::~SetupDialogs() = default;

void SetupDialogs::Start() {
  dialogs_.Build();
  base::Result<protocols::PostServicesProtocol*> services = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (services) loan_.emplace(**services);
}

}  // namespace setup
