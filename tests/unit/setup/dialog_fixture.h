// The dialogs on a whole GUI session: a page host that shows trees the plain way (widgets made, dialog items shown,
// the page brought to the front over the others and its first active item focused), strings from a table, engine
// actions that record what they were asked, and a script that runs one step in each pass of whichever loop is running,
// so that a test can press keys and take pictures while a dialog waits in its nested loop.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup/frontend/dialog_session.h"
#include "tests/unit/gui/widget_fixture.h"

namespace setup::testing {

class TestActions : public SetupActions {
 public:
  base::Status SaveChanges() override {
    calls.push_back("save");
    return save_result;
  }
  base::Status ReloadSavedValues() override {
    calls.push_back("reload");
    return base::kSuccess;
  }
  void LoadDefaults() override { calls.push_back("defaults"); }
  void StoreUserDefaults() override { calls.push_back("store user defaults"); }
  void ApplyUserDefaults() override {
    calls.push_back("apply user defaults");
    reset = true;
  }
  void RememberLanguageAtSave() override { calls.push_back("language"); }
  void DiscardBoardState() override { calls.push_back("discard board"); }
  base::Status SaveFavourites() override {
    calls.push_back("favourites");
    return base::kSuccess;
  }
  base::Status WriteBootOrder(base::Bytes order) override {
    calls.push_back("boot order " + std::to_string(order.size()));
    return base::kSuccess;
  }
  base::Status RunFlashTool() override { return base::kUnsupported; }
  std::vector<std::u16string> ChangedSettings() override { return changes; }
  std::optional<PasswordLimits> PasswordLimitsOf(const ItemRecord&) override { return password_limits; }
  bool PasswordIsSet(const ItemRecord&) override { return !stored_password.empty(); }
  bool PasswordMatches(const ItemRecord&, std::u16string_view typed) override { return typed == stored_password; }
  base::Status StorePassword(const ItemRecord&, std::u16string_view text) override {
    if (!store_result.ok()) return store_result;
    stored_password = text;
    calls.push_back("store password");
    return base::kSuccess;
  }
  void ResetSystemCold() override { calls.push_back("reset"); }
  bool reset_on_exit() override { return reset; }
  void set_reset_on_exit(bool on) override { reset = on; }
  bool saved_since_entry() override { return saved; }
  void set_saved_since_entry(bool on) override { saved = on; }

  std::vector<std::string> calls;
  std::vector<std::u16string> changes;
  std::optional<PasswordLimits> password_limits = PasswordLimits{40, 3, 10, true, false};
  std::u16string stored_password;
  base::Status store_result = base::kSuccess;
  base::Status save_result = base::kSuccess;
  bool reset = false;
  bool saved = false;
};

class DialogTest : public gui::testing::WidgetTest, public DialogHost, private gui::PointerSource {
 protected:
  void SetUp() override;
  void TearDown() override;

  // DialogHost
  void ShowPage(PageItemNode* root, ItemRecord* focus) override;
  PageItemNode* CurrentPage() override { return current_; }
  PageItemNode* ReturnPage() override { return return_page_; }
  ItemRecord* ReturnItem() override { return return_item_; }
  void SetReturnPage(PageItemNode* page, ItemRecord* item) override {
    return_page_ = page;
    return_item_ = item;
  }
  ItemRecord* AdvancedReturnItem() override { return advanced_item; }
  PageItemNode* Page(MainPage which) override;
  void RefreshItemTreeValues(PageItemNode& page) override { refreshed.push_back(&page); }
  void RefreshFormRows(PageItemNode& page) override { rows_refreshed.push_back(&page); }
  gui::Application& App() override { return session->app(); }
  const WidgetFactoryContext& Factory() override { return factory_; }
  ScaleFactors Scale() override { return {}; }
  std::u16string GetString(uint64_t hii_handle, uint16_t id) override;
  uint16_t SetEngineString(uint16_t id, std::u16string_view text) override;
  void SetPointerShown(bool shown) override { pointer_shown = shown; }

  // Runs one step in each pass of the running loop, after its keys were read.
  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // Runs the action inside a pass of the main loop; whether it asked the loop to end.
  bool Quits(const std::function<void()>& action);
  // Queues a key for the next pass.
  void PressKey(gui::KeyActionCode action, char16_t ch = 0);
  // The whole screen as it was painted at the start of this pass.
  gui::Bitmap Painted();
  // The text a node's widget shows (labels and buttons).
  static std::u16string Shown(const PageItemNode* node);
  static PageItemNode* Find(PageItemNode* root, uint32_t local_id);

  // The page that dialogs return to: the Advanced Mode page, a button and a label on it.
  PageTree advanced;
  ItemRecord* advanced_item = nullptr;
  PageItemNode* start_page = nullptr;
  std::map<std::pair<uint64_t, uint16_t>, std::u16string> strings;
  size_t strings_made = 0;
  bool pointer_shown = true;
  std::vector<PageItemNode*> refreshed, rows_refreshed;
  std::vector<PageItemNode*> shown;  // every page shown, in order
  TestActions actions;
  std::unique_ptr<DialogSession> dialogs;

 private:
  base::Status ReadState(gui::PointerState& s) override;
  static void OnItemEvent(uint64_t context, uint32_t code, void* detail);

  WidgetFactoryContext factory_;
  PageItemNode* current_ = nullptr;
  PageItemNode* return_page_ = nullptr;
  ItemRecord* return_item_ = nullptr;
  std::deque<std::function<void()>> steps_;
  uint16_t next_string_ = 0x8000;
};

}  // namespace setup::testing
