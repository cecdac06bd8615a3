// What the dialog page builders share beside their look: the item kind of each row named by its local id, a row
// handler as the payload's data, the node of a local id, and the text of a node set for its next refresh.
#pragma once

#include <cstdint>
#include <span>

#include "setup/frontend/item_tree.h"
#include "setup/frontend/page_rows.h"

namespace setup {

struct RowKind {
  uint32_t local_id = 0;
  uint32_t kind = 0;
};

// A dialog's rule for its rows' kinds, from its table: the rows it does not name get kind 0.
template <const auto& kKinds>
uint32_t KindByLocalId(const PageRow& row) {
  for (const RowKind& k : kKinds) {
    if (k.local_id == row.local_id) return k.kind;
  }
  return 0;
}

inline uint64_t HandlerData(ItemHandler handler) { return reinterpret_cast<uint64_t>(handler); }

// The first node of the subtree, in tree order, with the local id; null when none.
inline PageItemNode* FindLocal(PageItemNode* node, uint32_t local_id) {
  if (node == nullptr) return nullptr;
  if (node->local_id == local_id) return node;
  for (PageItemNode* c = node->first_child; c != nullptr; c = c->next) {
    if (PageItemNode* found = FindLocal(c, local_id)) return found;
  }
  return nullptr;
}

// A string of the engine's package on the node, shown when the page next applies its dirty levels.
inline void SetNodeText(PageItemNode* node, uint16_t string_id) {
  if (node == nullptr || node->record == nullptr || !node->record->gui) return;
  node->record->gui->string_id = string_id;
  RaiseDirty(node->dirty, DirtyLevel::kValue);
}

}  // namespace setup
