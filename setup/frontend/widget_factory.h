// The widget factory: the one place where the graphical setup makes widgets, from a node's class code and under
// the view that the item tree decides; and the operations that make, bind and destroy the widgets of a whole tree.
#pragma once

#include "gui/widgets/widget.h"
#include "setup/frontend/item_tree.h"

namespace setup {

// What the factory needs of the running GUI: the main view (the container of root nodes), the screen size (bare
// views), and the handler that every active widget reports to.
struct WidgetFactoryContext {
  gui::View* main_view = nullptr;
  int32_t screen_width = 1024;
  int32_t screen_height = 768;
  gui::WidgetCallback on_item_event = nullptr;
};

// The view under which a node's children are made: a bare view itself, a widget's content view, and for the page
// containers, which hold their page's items directly, their inner view. Null for a node without widget.
gui::View* ContainerViewOf(const PageItemNode& node);

// Makes the node's class under the parent view and returns it, held only by its view. Null for the class code that
// makes nothing, an unknown code or a failed allocation. A bare view is held by the node and has no parent.
gui::Widget* CreateItemWidget(PageItemNode& node, gui::View* parent, const WidgetFactoryContext& context);

// The node's record as callback context, its attribute list, and the item-event handler when the node is active
// or is an engine item shown by a text label (engine prompts always report).
void BindItemWidget(PageItemNode& node, const WidgetFactoryContext& context);

// Makes the missing widgets of the subtree, parents before children; page containers take the page identity of
// their record as view id.
void CreateItemTreeWidgets(PageItemNode& node, const WidgetFactoryContext& context);

enum class TreeUpdate : uint8_t { kBind = 1, kRefresh = 2 };
// Binds the subtree's widgets, passing over bare views (their children are visited). Refreshing is the display
// code's and is left to it.
void UpdateItemTreeWidgets(PageItemNode& node, TreeUpdate mode, const WidgetFactoryContext& context);

// Removes the node's view from its parent, which releases its widgets and those of its descendants, and forgets
// them all.
void DestroyItemWidgets(PageItemNode& node);

// The view id of a page container: its page's identity.
int32_t PageIdentity(const ItemRecord* record);

}  // namespace setup
