// Static pages as data: a row per node, saying its class, value, style and which row it nests under. Every static
// page builder turns its rows into an item tree the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "setup/frontend/style_table.h"

namespace setup {

struct PageRow {
  uint64_t handler_or_data = 0;  // into the item's payload; not 0 makes the node active
  uint16_t string_id = 0;
  gui::ValueType value_type = gui::ValueType::kNone;
  WidgetType widget_type = WidgetType::kNone;
  uint32_t parent_id = 0;  // the local id of the parent row; 0: none
  uint32_t local_id = 0;
  uint32_t style_id = 0;
};

// The page's own rule for each row: the item kind, and whether the payload takes the row's string id.
struct PageRule {
  uint32_t (*kind_of)(const PageRow& row) = nullptr;
  bool copy_string_id = true;
};

// A page's nodes, one per row in row order, and its root (null when no row is the page's root).
struct PageTree {
  std::unique_ptr<PageItemNode[]> nodes;
  size_t count = 0;
  PageItemNode* root = nullptr;
};

// Builds the nodes with their GUI records, links each row under the first row of its parent id (a row whose
// parent is missing stays unlinked), takes the first parentless row of the root kind as root and styles the tree.
PageTree BuildPageFromRows(std::span<const PageRow> rows, uint32_t root_kind, const PageRule& rule, StyleTable styles,
                           ScaleFactors scale);
// The same into a page's own block when it has one of the same size, so that whoever remembers the page's nodes
// (the page shown, the page to return to) still finds them after the page is built again.
void RebuildPageFromRows(PageTree& page, std::span<const PageRow> rows, uint32_t root_kind, const PageRule& rule,
                         StyleTable styles, ScaleFactors scale);

}  // namespace setup
