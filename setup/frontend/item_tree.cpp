/*
 * Creates item records and links, searches and frees the nodes of an item tree. Siblings form a
 * doubly linked list under their parent, while ownership runs separately through the parent's
 * owned_children, so a node can be linked without being owned. AddOwnedChild and DropOwnedChild
 * keep both sides in step; the other link functions touch only the pointers. FreeItemTree empties
 * nodes but leaves them linked, which is why DropOwnedChild runs it before destroying the node.
 */
#include "setup/frontend/item_tree.h"

#include <cstring>

#include "gui/widgets/view.h"

namespace setup {

std::unique_ptr<ItemRecord> ItemRecord::Gui(uint32_t kind) {
  auto record = std::make_unique<ItemRecord>();
  record->origin = ItemOrigin::kGui;
  record->kind = kind;
  record->gui = std::make_unique<GuiItemPayload>();
  return record;
}

std::unique_ptr<ItemRecord> ItemRecord::Engine(uint32_t kind, engine::ControlHandle control) {
  auto record = std::make_unique<ItemRecord>();
  record->origin = ItemOrigin::kEngine;
  record->kind = kind;
  record->control = control;
  return record;
}

void OwnedAttributes::Append(uint32_t id, base::Bytes value) {
  // An empty value still gets a one-byte block, so its entry has a real address with length 0.
  auto bytes = std::make_unique<uint8_t[]>(value.empty() ? 1 : value.size());
  if (!value.empty()) std::memcpy(bytes.get(), value.data(), value.size());
  // The entry points into the heap block, not into the unique_ptr, so it stays valid when the
  // block moves into storage_ and when storage_ grows.
  list_.push_back({id, base::Bytes(bytes.get(), value.size())});
  storage_.push_back(std::move(bytes));
}

void OwnedAttributes::Clear() {
  list_.clear();
  storage_.clear();
}

gui::View* PageItemNode::view() const {
  if (bare) return bare.get();
  return widget != nullptr ? widget->view() : nullptr;
}

void AppendChildItem(PageItemNode& parent, PageItemNode& child) {
  child.parent = &parent;
  child.next = nullptr;
  if (parent.first_child == nullptr) {
    parent.first_child = &child;
    child.prev = nullptr;
    return;
  }
  PageItemNode* last = parent.first_child;
  while (last->next != nullptr) last = last->next;
  last->next = &child;
  child.prev = last;
}

void InsertChildItemAfter(PageItemNode& parent, PageItemNode* after, PageItemNode& child) {
  child.parent = &parent;
  if (after == nullptr) {
    // first_child is not taken for the head: the walk back finds the real one, so the child lands
    // before every sibling.
    PageItemNode* head = parent.first_child;
    while (head != nullptr && head->prev != nullptr) head = head->prev;
    child.prev = nullptr;
    child.next = head;
    if (head != nullptr) head->prev = &child;
    parent.first_child = &child;
    return;
  }
  child.prev = after;
  child.next = after->next;
  if (after->next != nullptr) after->next->prev = &child;
  after->next = &child;
}

PageItemNode& AddOwnedChild(PageItemNode& parent, PageItemNode* after) {
  parent.owned_children.push_back(std::make_unique<PageItemNode>());
  PageItemNode& child = *parent.owned_children.back();
  if (after == &parent) {
    AppendChildItem(parent, child);
  } else {
    InsertChildItemAfter(parent, after, child);
  }
  return child;
}

// A child that the parent does not own is only unlinked. An owned one is destroyed by the erase,
// so the caller's reference is dead afterwards.
void DropOwnedChild(PageItemNode& parent, PageItemNode& child) {
  RemoveChildItem(parent, child);
  for (auto it = parent.owned_children.begin(); it != parent.owned_children.end(); ++it) {
    if (it->get() != &child) continue;
    FreeItemTree(child);
    parent.owned_children.erase(it);
    return;
  }
}

void RemoveChildItem(PageItemNode& parent, PageItemNode& child) {
  if (parent.first_child == nullptr) return;
  PageItemNode* head = parent.first_child;
  while (head->prev != nullptr) head = head->prev;
  for (PageItemNode* n = head; n != nullptr; n = n->next) {
    if (n != &child) continue;
    if (child.prev != nullptr) child.prev->next = child.next;
    if (child.next != nullptr) child.next->prev = child.prev;
    // The previous sibling is preferred as the new entry point, so first_child can rest on a node
    // other than the head; that is why the head is searched for above.
    if (parent.first_child == &child) parent.first_child = child.prev != nullptr ? child.prev : child.next;
    return;
  }
}

namespace {

PageItemNode* FindInChildren(PageItemNode& node, uint32_t style_id) {
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) {
    if (c->style_id == style_id) return c;
    if (PageItemNode* found = FindInChildren(*c, style_id)) return found;
  }
  return nullptr;
}

}  // namespace

PageItemNode* FindItemByStyleId(PageItemNode& node, uint32_t style_id) { return FindInChildren(node, style_id); }

// A null record matches the first node that shows nothing.
PageItemNode* FindItemByRecord(const ItemRecord* record, PageItemNode& node) {
  if (node.record == record) return &node;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) {
    if (PageItemNode* found = FindItemByRecord(record, *c)) return found;
  }
  return nullptr;
}

void FreeItemTree(PageItemNode& node) {
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) FreeItemTree(*c);
  node.attributes.Clear();
  // Only what the node owns goes; an engine item's control stays the engine's.
  if (node.owned) {
    node.owned.reset();
    // The record pointer referred to the owned record just freed. A borrowed record's pointer is
    // left as it is.
    node.record = nullptr;
  }
  node.widget = nullptr;
  node.bare = nullptr;
}

}  // namespace setup
