// Favourites: the user's own list of setup questions ("My Favorite & Shortcut"). F3 opens a full-screen page with
// the tree of the board's forms ("Setup Tree Map"), from which Enter adds a question, and the list itself, from
// which Delete removes one and F4 opens its form; "Delete All" and "Recover Default" clear and restore the list. The
// favourites tab of the "Advanced Mode" page shows the listed questions as live setup rows, built as the form pages
// build them. The list is written to NVRAM on every road that saves.
//
// Only forms of the board's own formset take part. One object per visit; the list is loaded when first needed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/forms/form_tables.h"
#include "setup/frontend/dialog_host.h"
#include "setup/frontend/favourites_store.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/page_rows.h"

namespace setup {

class DialogSession;

// Item kinds of the favourites page.
namespace kind {
inline constexpr uint32_t kFavoritesRoot = 0x1001C;
inline constexpr uint32_t kFavoritesCategory = 0x10090;
inline constexpr uint32_t kFavoritesQuestion = 0x41001;  // a tree item or a favourite: a question of a form
}  // namespace kind

// Style ids of the favourites page; the code finds its parts by them.
namespace favourites_style {
inline constexpr uint32_t kRoot = 0x9800;
inline constexpr uint32_t kBackground = 0x9801;
inline constexpr uint32_t kTreePanel = 0x9802;
inline constexpr uint32_t kListPanel = 0x9803;
inline constexpr uint32_t kTreeTitle = 0x9804;
inline constexpr uint32_t kListTitle = 0x9805;
inline constexpr uint32_t kCategoryArea = 0x9806;
inline constexpr uint32_t kCategoryList = 0x9807;
inline constexpr uint32_t kCategory = 0x9808;
inline constexpr uint32_t kTreeArea = 0x9809;
inline constexpr uint32_t kFormTree = 0x980A;
inline constexpr uint32_t kListArea = 0x980B;
inline constexpr uint32_t kList = 0x980C;
inline constexpr uint32_t kFavorite = 0x980D;
inline constexpr uint32_t kTreeButtons = 0x980E;
inline constexpr uint32_t kPageUp = 0x980F;
inline constexpr uint32_t kPageDown = 0x9810;
inline constexpr uint32_t kExpandAll = 0x9812;
inline constexpr uint32_t kExpandLabel = 0x9813;
inline constexpr uint32_t kRecoverDefault = 0x9814;
inline constexpr uint32_t kDeleteAll = 0x9815;
inline constexpr uint32_t kExit = 0x9816;
inline constexpr uint32_t kBottomButtons = 0x9819;
inline constexpr uint32_t kHelp = 0x981A;
inline constexpr uint32_t kSubmenuItem = 0x981E;
inline constexpr uint32_t kTreeItem = 0x981F;
}  // namespace favourites_style

// Strings of the favourites page, in the setup's own package.
namespace favourites_text {
inline constexpr uint16_t kListTitle = 183;
inline constexpr uint16_t kTreeTitle = 189;
inline constexpr uint16_t kExit = 190;
inline constexpr uint16_t kExpandAll = 191;
inline constexpr uint16_t kHelp = 192;
inline constexpr uint16_t kCollapseAll = 193;
inline constexpr uint16_t kRecoverDefault = 547;
inline constexpr uint16_t kDeleteAll = 548;
}  // namespace favourites_text

// The form id of the favourites tab.
inline constexpr uint16_t kFavoritesTabForm = 10003;

// The built-in favourites: a question is one when its form and prompt string id are those of a pair.
struct DefaultFavorite {
  uint16_t prompt = 0;
  uint16_t form_id = 0;
};
std::span<const DefaultFavorite> DefaultFavorites();

// The entry that names the control of that form page.
FavoriteEntry EntryOf(const engine::SetupControl& control, uint16_t form_id);

// A question found again from its entry: its page and position in the live tables.
struct FoundQuestion {
  uint32_t page_index = 0;
  uint32_t position = 0;
  engine::FormControl* control = nullptr;
};
std::optional<FoundQuestion> FindFavoriteQuestion(engine::FormTables& tables, const FavoriteEntry& entry);

class Favourites {
 public:
  explicit Favourites(DialogSession& session) : session_(session) {}
  ~Favourites();
  Favourites(const Favourites&) = delete;
  Favourites& operator=(const Favourites&) = delete;

  // The list as this boot's setup starts with it: MyFav as stored, or the built-in defaults when there is no
  // MyFav and the user has not deleted all. Loaded once per visit, when first needed.
  FavouriteList& list();
  PageItemNode* page_root() const { return page_.root; }

  // F3, and the favourites button of the "Advanced Mode" page: the page opens on the main form's tree.
  void Open();
  // The favourites tab of the "Advanced Mode" page opens: its rows made again when the list changed.
  void OpenTab();
  // Writes MyFav from the list (an empty list removes it); nothing to write when the list was never loaded.
  base::Status Save();

  // What the page's items do.
  void ShowCategory(uint16_t form_id);
  void AddQuestion(ItemRecord& record);
  void ShowQuestionHelp(ItemRecord& record);
  // The help of the tree's focused question, when the focus has moved to another.
  void FollowFocus();
  void RemoveFocused(ItemRecord& record);
  void OpenQuestion(ItemRecord& record);
  void DeleteAll();
  void RecoverDefaults();
  void ToggleExpandAll();
  void PageThroughTree(bool down);
  void Exit();

 private:
  void Load();
  void AppendDefaults();
  void BuildPage();
  void BuildCategories();
  setup::PageItemNode* BuildFormTree(uint32_t page_index);
  void BuildBranch(PageItemNode& parent, uint32_t page_index, std::vector<uint32_t>& path);
  void RebuildList();
  PageItemNode* AppendFavoriteRow(const FavoriteEntry& entry);
  void RebuildTabRows(PageItemNode& list, uint32_t page_index);
  void MakeWidgets(PageItemNode& node);
  PageItemNode* Part(uint32_t style) const;
  bool OnScreen() const;
  void Repaint();

  DialogSession& session_;
  FavouriteList list_;
  bool loaded_ = false;
  setup::PageTree page_;
  std::vector<PageItemNode*> trees_;  // the form trees built so far, children of the tree area
  bool expanded_ = false;
  StringSlot help_;
  const ItemRecord* help_shown_for_ = nullptr;
};

// Row handlers and the hot key.
uint64_t OnMyFavoritesShortcut(uint64_t record, uint64_t detail);
uint64_t OnFavoritesTabFormOpen(uint64_t record, uint64_t detail);
void OnFavoritesKey(ItemContext& context);

}  // namespace setup
