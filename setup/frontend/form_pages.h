// Form pages: the item tree of one engine page (one form) inside the form host of the "Advanced Mode" page. A form
// page holds a vertical list with one setup row per question or statement of the form; a page below a tab starts
// with a back row that names its place ("parent\child") and leads to its parent. Moving the focus over a row shows
// the question's help in the page's help line.
//
// The form pages of a visit form the form page link list: the engine's requests to leave a form, and the lookups
// by page index and form id, walk it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup/frontend/item_tree.h"
#include "setup/frontend/style_table.h"
#include "uefi/guid.h"

namespace engine {
class FormTables;
}

namespace setup {

class AdvancedModePage;

// Item kinds and style ids of form pages.
namespace kind {
inline constexpr uint32_t kBackButton = 0x10018;
}  // namespace kind

namespace form_style {
inline constexpr uint32_t kBackButton = 0x781A;
inline constexpr uint32_t kFormPage = 0x781C;
inline constexpr uint32_t kBackground = 0x781D;
inline constexpr uint32_t kItemList = 0x781E;
inline constexpr uint32_t kSeparator = 0x7845;
inline constexpr uint32_t kSubmenuArrow = 0x7846;
inline constexpr uint32_t kBackArrow = 0x7847;
inline constexpr uint32_t kBackRow = 0x10011;
}  // namespace form_style

// The local id of a form page's item list.
inline constexpr uint32_t kItemListId = 0x701C;

// The formset whose first form opens only when the engine's boot flow asks setup for it.
inline constexpr uefi::Guid kBootFlowFormset = uefi::MakeGuid("80E1202E-2697-4264-9CC9-80762C3E5863");

// One form page and the engine page it shows.
struct FormPageTree {
  AdvancedModePage* owner = nullptr;
  uint32_t page_index = 0;
  uint16_t form_id = 0;
  uint16_t parent_index = 0;
  uint64_t hii_handle = 0;
  PageItemNode page;        // the page container in the form host
  PageItemNode background;  // behind the list
  PageItemNode list;        // the rows
  // The back row of a page below a tab: the row, its arrow and the button that names the page's place.
  std::unique_ptr<PageItemNode[]> back;

  PageItemNode* back_button() const { return back ? &back[2] : nullptr; }
};

// What form pages need of the rest of the visit: the row builder of engine controls, the engine's help texts.
class FormRowSource {
 public:
  virtual ~FormRowSource() = default;
  // Appends the row or rows of the control at this position of the engine page to the list (a special control
  // expands to its entries); the rows report focus changes to `focus`. Rows are owned by the list.
  virtual void AppendControlRows(PageItemNode& list, uint32_t page_index, uint32_t position, RowFocusHandler focus) = 0;
  // The help text of the control that a row shows; empty when it has none.
  virtual std::u16string HelpOf(const ItemRecord& row) = 0;
  // What names the row's control across rebuilds of the page's rows (the pair that favourites store); 0 for a row
  // that shows no engine control.
  virtual uint64_t IdentityOf(const ItemRecord& row) = 0;
};

struct FormPageOptions {
  ScaleFactors scale;
  // The engine's boot flow asked setup to open on a page: the boot-flow formset's first form is shown too.
  bool boot_flow_page = false;
};

// The form pages of a visit, in the order they were built.
class FormPages {
 public:
  FormPages(AdvancedModePage& owner, PageItemNode& host, FormRowSource& rows, const FormPageOptions& options)
      : owner_(owner), host_(host), rows_(rows), options_(options) {}
  ~FormPages();
  FormPages(const FormPages&) = delete;
  FormPages& operator=(const FormPages&) = delete;

  // Builds the form pages of the engine pages first to end - 1 and appends them to the form host. A page without
  // handle, the hidden form and the root form are passed over.
  void BuildFormPages(const engine::FormTables& tables, uint32_t first, uint32_t end);

  // The link list: every form page built so far.
  std::vector<std::unique_ptr<FormPageTree>>& links() { return pages_; }
  // The form page of this engine page, passing over pages that the engine removed since; null when none.
  FormPageTree* FindByIndex(const engine::FormTables& tables, uint32_t page_index);
  FormPageTree* FindByFormId(uint16_t form_id);
  // The form page that a record of a form page, its list or its back button belongs to.
  static FormPageTree* PageOf(const ItemRecord& record);

  // Makes every form page invisible.
  void HideAll();
  // The first focusable view in the row of the control last focused on the page; null when that row is gone.
  gui::View* FocusedControlView(FormPageTree& page);

  // The row focus handler of setup rows: the help line shows the focused control's help, and the open form page
  // remembers the control.
  static void OnFormRowFocus(ItemRecord& row, uint32_t leaving);
  // The handler of the back button.
  static uint64_t OnBackRow(uint64_t record, uint64_t detail);

  static StyleTable Styles();

 private:
  void AddBackRow(FormPageTree& page);

  AdvancedModePage& owner_;
  PageItemNode& host_;
  FormRowSource& rows_;
  FormPageOptions options_;
  std::vector<std::unique_ptr<FormPageTree>> pages_;
};

}  // namespace setup
