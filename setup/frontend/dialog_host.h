// What the dialogs of the graphical setup need of the pages around them: showing a page, the page they return
// to, the strings they show, the loops and the pointer. The page display of the running visit supplies it; the
// dialogs keep no page state of their own beyond their trees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/frontend/item_tree.h"
#include "setup/frontend/style_table.h"
#include "setup/frontend/widget_factory.h"

namespace gui {
class Application;
}

namespace setup {

// The lines of a list item that shows texts of its own: its payload's page data points here.
struct ListPayload {
  std::vector<std::u16string> texts;
  uint16_t current = 0;
};

// The pages that the dialogs tell apart.
enum class MainPage : uint8_t { kAdvanced, kQv, kStart, kBoot, kBbs, kFanControl, kFavourites };

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // Shows the tree (its widgets made and refreshed by their dirty levels) with the focus on the item, or none.
  virtual void ShowPage(PageItemNode* root, ItemRecord* focus) = 0;
  // The page that ShowPage last showed.
  virtual PageItemNode* CurrentPage() = 0;
  // Where dialogs and tools return, and the item focused there.
  virtual PageItemNode* ReturnPage() = 0;
  virtual ItemRecord* ReturnItem() = 0;
  virtual void SetReturnPage(PageItemNode* page, ItemRecord* item) = 0;
  // The item last opened on the Advanced Mode page.
  virtual ItemRecord* AdvancedReturnItem() = 0;
  // A page of the visit; null when it is not built.
  virtual PageItemNode* Page(MainPage which) = 0;
  // Reads every value of the page's tree again, and the rows of a form page's item list again.
  virtual void RefreshItemTreeValues(PageItemNode& page) = 0;
  virtual void RefreshFormRows(PageItemNode& page) = 0;

  virtual gui::Application& App() = 0;
  virtual const WidgetFactoryContext& Factory() = 0;
  virtual ScaleFactors Scale() = 0;

  // A string of a package (engine::kEngineStrings: the engine's own); empty when it has none.
  virtual std::u16string GetString(uint64_t hii_handle, uint16_t id) = 0;
  // Puts a text into the engine's own package under the id (0: a new one) in every language; the id, or 0 when
  // the package refuses it.
  virtual uint16_t SetEngineString(uint16_t id, std::u16string_view text) = 0;

  // The pointer's picture and the pointer device's own drawing, off while a progress box runs.
  virtual void SetPointerShown(bool shown) = 0;
};

// One text of a dialog that changes from use to use: its string id is made on first use and rewritten after, so
// that a dialog shown a thousand times holds one string.
class StringSlot {
 public:
  uint16_t Set(DialogHost& host, std::u16string_view text) {
    const uint16_t id = host.SetEngineString(id_, text);
    if (id != 0) id_ = id;
    return id;
  }
  uint16_t id() const { return id_; }

 private:
  uint16_t id_ = 0;
};

// Shows a dialog node's item on its widget: a text of the engine's package on a label, button or edit box, the
// options of a list, the share of a progress bar. The page display refreshes dialog items through it.
void ShowDialogItem(PageItemNode& node, DialogHost& host);

// Releases a dialog tree's widgets and what its nodes own; the node block stays for the next build.
void ReleaseDialogTree(PageItemNode* root);

}  // namespace setup
