// Three small pages beside the setup pages. The start page is a launcher of five tiles (setup, leave, the shell,
// the boot page, the BBS page) whose order the user changes by dragging; the order is kept in "FPLayoutOrder"
// once setup saves. The boot page lists the boot options of BootOrder with a device icon each, to be dragged into
// a new order and written on request. The BBS page lists the boot-menu entries, legacy devices one by one, and
// boots the one chosen. The start page comes up when the user leaves the setup pages without saving.
//
// The pages are built once per visit; nothing of them outlives it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/buffer.h"
#include "setup/frontend/item_behaviour.h"
#include "setup/frontend/item_tree.h"
#include "setup/frontend/page_rows.h"
#include "uefi/guid.h"

namespace setup {

class SetupSession;

inline constexpr uefi::Guid kLayoutOrderGuid = uefi::MakeGuid("4DB88A62-6721-47A0-9082-280B00323594");
inline constexpr char16_t kLayoutOrderName[] = u"FPLayoutOrder";

// Item kinds of the three pages.
namespace start_kind {
inline constexpr uint32_t kStartRoot = 0x10037;
inline constexpr uint32_t kLaunchers = 0x10031;
inline constexpr uint32_t kStartSetup = 0x10032;
inline constexpr uint32_t kStartExit = 0x10033;
inline constexpr uint32_t kStartShell = 0x10034;
inline constexpr uint32_t kStartBootPage = 0x10035;
inline constexpr uint32_t kStartBbsPage = 0x10036;
inline constexpr uint32_t kText = 0x10030;
inline constexpr uint32_t kBootRoot = 0x10050;
inline constexpr uint32_t kBootSave = 0x10051;
inline constexpr uint32_t kBootHeading = 0x10052;
inline constexpr uint32_t kBootList = 0x10053;
inline constexpr uint32_t kBootEntry = 0x10054;
inline constexpr uint32_t kBbsRoot = 0x10071;
inline constexpr uint32_t kBbsBack = 0x10070;
inline constexpr uint32_t kBbsList = 0x10072;
inline constexpr uint32_t kBbsEntry = 0x10073;
}  // namespace start_kind

// The launchers are the rows 5 to 9 of the start page's table; "FPLayoutOrder" holds their row indexes.
inline constexpr uint16_t kFirstLauncherRow = 5;
inline constexpr size_t kLauncherCount = 5;
using LauncherOrder = std::array<uint16_t, kLauncherCount>;
// The launchers' order from the stored variable: taken when it names each launcher row exactly once; the table's
// order for a missing, short, long or repeating one, or one that names another row.
LauncherOrder ResolveLauncherOrder(std::optional<std::span<const uint8_t>> stored);

class StartPages {
 public:
  // Builds the three pages over the visit; the BBS page's entries are read from the engine's boot options.
  static std::unique_ptr<StartPages> Build(SetupSession& session);
  // The pages of the visit while they exist; row handlers reach them so.
  static StartPages* Current();
  ~StartPages();
  StartPages(const StartPages&) = delete;
  StartPages& operator=(const StartPages&) = delete;

  PageItemNode* start_page() const { return start_.root; }
  PageItemNode* boot_page() const { return boot_.root; }
  PageItemNode* bbs_page() const { return bbs_.root; }

  // Writes a launcher order dragged since the last save; the save paths call it. Leaving without a save drops it.
  void SaveLayoutOrder();
  void DropLayoutOrder() { pending_layout_.reset(); }

  // The boot page's list made again from the engine's BootOrder; EFI_NOT_FOUND when it has none.
  base::Status BuildBootOrderList();

  // Reports of the pages' lists: the ids of their items in the new order.
  void OnLaunchersDropped(std::span<const uint16_t> order);
  void OnBootListDropped(std::span<const uint16_t> order);

  // The start page shown, and the page that dialogs return to.
  void ShowStartPage() { ShowPage(start_.root); }
  // The launchers and the pages' buttons.
  void StartSetup();
  void Exit();
  void StartShell();
  void ShowBootPage();
  void ShowBbsPage();
  void AskSaveBootOrder();
  void AskLeaveBbsPage();
  void BootBbsEntry(uint32_t entry);

  // For the tests.
  const std::optional<LauncherOrder>& pending_layout() const { return pending_layout_; }
  const std::vector<uint16_t>& listed_boot_options() const { return listed_; }

 private:
  explicit StartPages(SetupSession& session) : session_(session) {}
  void BuildStartPage();
  void BuildBootPage();
  void BuildBbsPage();
  void ShowPage(PageItemNode* root);
  void GiveItemsTheirIds(PageItemNode& list);

  SetupSession& session_;
  PageTree start_;
  PageTree boot_;
  PageTree bbs_;
  LauncherOrder shown_layout_{};
  std::optional<LauncherOrder> pending_layout_;
  // The boot options that the boot page lists (visible ones, in BootOrder order).
  std::vector<uint16_t> listed_;
};

// The pages' item behaviours into the visit's registry.
void RegisterStartPageBehaviours(ItemBehaviours& behaviours);

}  // namespace setup
