#include "setup/frontend/page_rows.h"

namespace setup {

PageTree BuildPageFromRows(std::span<const PageRow> rows, uint32_t root_kind, const PageRule& rule, StyleTable styles,
                           ScaleFactors scale) {
  PageTree page;
  RebuildPageFromRows(page, rows, root_kind, rule, styles, scale);
  return page;
}

void RebuildPageFromRows(PageTree& page, std::span<const PageRow> rows, uint32_t root_kind, const PageRule& rule,
                         StyleTable styles, ScaleFactors scale) {
  if (!page.nodes || page.count != rows.size()) {
    page.count = rows.size();
    page.nodes = std::make_unique<PageItemNode[]>(rows.size());
  } else {
    for (size_t i = 0; i < page.count; ++i) page.nodes[i] = PageItemNode();
  }
  page.root = nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    const PageRow& row = rows[i];
    PageItemNode& node = page.nodes[i];
    auto record = ItemRecord::Gui(rule.kind_of != nullptr ? rule.kind_of(row) : 0);
    record->gui->handler_or_data = row.handler_or_data;
    if (rule.copy_string_id) record->gui->string_id = row.string_id;
    node.Own(std::move(record));
    node.value_type = row.value_type;
    node.widget_type = row.widget_type;
    node.local_id = row.local_id;
    node.style_id = row.style_id;
    node.active = row.handler_or_data != 0;
    node.dirty = DirtyLevel::kFull;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    PageItemNode& node = page.nodes[i];
    if (rows[i].parent_id == 0) {
      if (page.root == nullptr && node.record->kind == root_kind) page.root = &node;
      continue;
    }
    for (size_t j = 0; j < rows.size(); ++j) {
      if (j == i || rows[j].local_id != rows[i].parent_id) continue;
      AppendChildItem(page.nodes[j], node);
      break;
    }
  }
  if (page.root != nullptr) ApplyStyleTable(*page.root, styles, scale);
}

}  // namespace setup
