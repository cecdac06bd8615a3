// The expandable node of the tree pages: a header row (an expander icon at the left, a label, an icon at the right
// edge) followed by its child items, indented, shown when expanded. Nodes nest to any depth; the arrows move the
// focus from node to node in tree order, and the page keys a page at a time inside the enclosing list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/widgets/layout.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/vertical_list.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kHasExpander = 348;
inline constexpr uint32_t kExpandedImage = 599;
inline constexpr uint32_t kCollapsedImage = 600;
inline constexpr uint32_t kEdgeImage = 602;
inline constexpr uint32_t kEdgeHoverImage = 603;
}  // namespace attr

class TreeNodeLayout : public Layout {
 public:
  static constexpr int32_t kIndent = 20;
  void Arrange(View& view) override;
  void OnChildAdded(View& view, View& child) override;
  void OnChildRemoved(View& view, const View* child) override;
  void SetLeftMargin(int32_t v) override { left_ = v; }
  void SetTopMargin(int32_t v) override { top_ = v; }
  void SetColumnSpacing(int32_t v) override { column_ = v; }
  void SetRowSpacing(int32_t v) override { row_ = v; }
  void ApplyOrder(View& view) override;

  int32_t content_height() const { return content_height_; }
  const std::vector<View*>& items() const { return items_; }
  int32_t child_count() const { return static_cast<int32_t>(items_.size()); }
  int32_t current = 0;

 private:
  int32_t left_ = 0, top_ = 0, column_ = 0, row_ = 0;
  int32_t content_height_ = -1;
  std::vector<View*> items_;  // the holder's children after the label, which the holder owns
};

class TreeNode : public Widget {
 public:
  static const char kClass[];
  static constexpr int32_t kRowHeight = 23;
  static constexpr int32_t kZone = 23;  // the right-edge zone that activates

  static TreeNode* Create(View* parent) { return Make<TreeNode>(parent); }
  explicit TreeNode(View* parent);

  void Paint(Canvas& canvas) override;
  void OnClick(const PointerEvent& e) override;
  void OnThirdButton(const PointerEvent&) override {}
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnNotify(WidgetMessage message) override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return holder_; }

  void Expand();
  void Collapse();
  bool expanded() const { return expanded_; }
  bool kept_hidden() const { return kept_hidden_; }
  bool has_expander = false;
  View* holder() const { return view() ? holder_ : nullptr; }
  TextElement* label() const { return label_; }

  VerticalList* FindAncestorList() const;
  TreeNode* FindAncestorTreeNode() const;
  View* FindPreviousItem(bool self_counts);
  View* FindNextItem(bool after_children);

  uint16_t expanded_image = 0, collapsed_image = 0, edge_image = 0, edge_hover_image = 0;

 private:
  static TreeNode* NodeOf(View* v);
  bool HasChildren() const { return layout_->child_count() > 0; }
  void SetChildrenShown(bool shown);
  void Page(bool down);

  View* holder_ = nullptr;
  TreeNodeLayout* layout_ = nullptr;
  TextElement* label_ = nullptr;
  std::u16string value_text_;
  int32_t last_height_ = -1;
  bool expanded_ = false;
  bool kept_hidden_ = false;
  bool on_icon_ = false;
};

}  // namespace gui
