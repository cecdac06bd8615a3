/*
 * Makes, binds and removes the widgets that show a tree of page items. CreateItemTreeWidgets goes
 * first and works downwards, since a child is made under the view that ContainerViewOf finds in
 * its parent. UpdateItemTreeWidgets then binds records, attributes and the event handler to what
 * was made. DestroyItemWidgets detaches a whole branch and clears its pointers, after which the
 * branch can be created again. The nodes hold plain pointers to widgets but own their bare views.
 */
#include "setup/frontend/widget_factory.h"

#include "gui/widgets/clock_display.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/date_time_editor.h"
#include "gui/widgets/dial_gauge.h"
#include "gui/widgets/edit_box.h"
#include "gui/widgets/fan_curve.h"
#include "gui/widgets/image_widgets.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/list_item.h"
#include "gui/widgets/page_container.h"
#include "gui/widgets/reorder_containers.h"
#include "gui/widgets/slide_panel.h"
#include "gui/widgets/small_widgets.h"
#include "gui/widgets/strip_and_row.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_label.h"
#include "gui/widgets/tree_node.h"
#include "gui/widgets/vertical_list.h"
#include "gui/widgets/view.h"

namespace setup {
namespace {

// Decides both where a page's children go and which views get a page identity, so a new page
// container class has to be added here as well as in Construct.
bool IsPageContainer(WidgetType t) {
  return t == WidgetType::kPageContainer || t == WidgetType::kSlidePageContainer ||
         t == WidgetType::kSetupPageContainer;
}

// A class without a case here yields null; its node then stays without a widget and is tried again
// on the next CreateItemTreeWidgets pass.
gui::Widget* Construct(WidgetType type, gui::View* parent) {
  using gui::Make;
  switch (type) {
    case WidgetType::kTextLabel:
      return gui::TextLabel::Create(parent);
    case WidgetType::kTextButton:
      return gui::TextButton::Create(parent);
    case WidgetType::kToggleSwitch:
      return gui::ToggleSwitch::Create(parent);
    case WidgetType::kListBox:
      return gui::ListBox::Create(parent);
    case WidgetType::kImage:
      return gui::ImageWidget::Create(parent);
    case WidgetType::kEditBox:
      return gui::EditBox::Create(parent);
    case WidgetType::kComboBox:
      return gui::ComboBox::Create(parent);
    case WidgetType::kDialGauge:
      return gui::DialGauge::Create(parent);
    case WidgetType::kDateEditor:
      return gui::DateEditor::Create(parent);
    case WidgetType::kTimeEditor:
      return gui::TimeEditor::Create(parent);
    case WidgetType::kLevelBar:
      return gui::LevelBar::Create(parent);
    case WidgetType::kFullWidthLabel:
      return gui::FullWidthLabel::Create(parent);
    case WidgetType::kClock:
      return gui::ClockDisplay::Create(parent);
    case WidgetType::kLabeledImage:
      return gui::LabeledImage::Create(parent);
    case WidgetType::kSeparator:
      return gui::SeparatorLine::Create(parent);
    case WidgetType::kBusyIndicator:
      return gui::BusyIndicator::Create(parent);
    case WidgetType::kFadeImageButton:
      return gui::FadeImageButton::Create(parent);
    case WidgetType::kImageButton:
      return gui::ImageButton::Create(parent);
    case WidgetType::kPageContainer:
      return gui::PageContainer::Create(parent);
    case WidgetType::kVerticalList:
      return Make<gui::VerticalList>(parent);
    case WidgetType::kHorizontalList:
      return gui::HorizontalList::Create(parent);
    case WidgetType::kRowContainer:
      return gui::RowContainer::Create(parent);
    case WidgetType::kSlidePanel:
      return gui::SlidePanel::Create(parent);
    case WidgetType::kFlowContainer:
      return gui::FlowContainer::Create(parent);
    case WidgetType::kStackContainer:
      return gui::StackContainer::Create(parent);
    case WidgetType::kTreeNode:
      return gui::TreeNode::Create(parent);
    case WidgetType::kFanCurve:
      return gui::FanCurve::Create(parent);
    case WidgetType::kSlidePageContainer:
      return gui::SlidePageContainer::Create(parent);
    case WidgetType::kSetupPageContainer:
      return gui::SetupPageContainer::Create(parent);
    case WidgetType::kCurveChart:
      return gui::CurveChart::Create(parent);
    case WidgetType::kListItemButton:
      return gui::ListItemButton::Create(parent);
    default:
      return nullptr;
  }
}

// Only overwrites the pointers and never follows a widget pointer, so it can run after the widgets
// have been released. Resetting `bare` gives up the node's hold on that view.
void ClearItemWidgetPointers(PageItemNode& node) {
  node.widget = nullptr;
  node.bare = nullptr;
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ClearItemWidgetPointers(*c);
}

}  // namespace

// The mask clears the top bit of the low 32, so the id is never negative: an address ending in
// 87654321 (hex) gives 0x07654321. A null record gives 0.
int32_t PageIdentity(const ItemRecord* record) {
  // A page is known by its record: the low bits of its address are unique among the live pages.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(record) & 0x7FFFFFFF);
}

// The bare view is tested first because such a node has no widget. For a widget that is no page
// container and has no content view the result is null, and its children get no widgets.
gui::View* ContainerViewOf(const PageItemNode& node) {
  if (node.bare) return node.bare.get();
  if (node.widget == nullptr) return nullptr;
  if (gui::View* content = node.widget->GetContentView()) return content;
  if (IsPageContainer(node.widget_type)) return node.widget->inner();
  return nullptr;
}

gui::Widget* CreateItemWidget(PageItemNode& node, gui::View* parent, const WidgetFactoryContext& context) {
  // Handled ahead of the parent test, since a bare view needs no parent. The null returned here is
  // no failure: the result is in `node.bare`, sized to the full screen.
  if (node.widget_type == WidgetType::kBareView) {
    node.bare = gui::View::CreateRoot();
    node.bare->SetWidth(context.screen_width);
    node.bare->SetHeight(context.screen_height);
    return nullptr;
  }
  if (parent == nullptr) return nullptr;
  return Construct(node.widget_type, parent);
}

void BindItemWidget(PageItemNode& node, const WidgetFactoryContext& context) {
  gui::Widget* w = node.widget;
  if (w == nullptr) return;
  // The widget carries the record's raw address, so the record must outlive the binding, and a
  // node given another record must be bound again. All ones stands for a node without a record.
  w->SetCallbackContext(node.record != nullptr ? reinterpret_cast<uint64_t>(node.record) : ~uint64_t{0});
  // An empty list is not applied, so the widget keeps the attributes it already has.
  if (!node.attributes.empty()) w->ApplyAttributes(node.attributes.list());
  const bool engine_prompt = node.record != nullptr && node.record->origin == ItemOrigin::kEngine &&
                             node.widget_type == WidgetType::kTextLabel;
  if ((node.active || engine_prompt) && context.on_item_event != nullptr) w->SetCallback(context.on_item_event);
}

void CreateItemTreeWidgets(PageItemNode& node, const WidgetFactoryContext& context) {
  gui::View* container = node.parent != nullptr ? ContainerViewOf(*node.parent) : context.main_view;
  // Existing widgets and bare views are kept, so a repeated call fills only the gaps. If the
  // parent has no container view, this stays null, and so do the nodes below it down to any bare
  // view.
  if (node.widget == nullptr && !node.bare) node.widget = CreateItemWidget(node, container, context);
  // Runs for widgets that already existed too, so a repeated pass brings the view id in line with
  // the node's current record.
  if (node.widget != nullptr && IsPageContainer(node.widget_type) && node.record != nullptr) {
    node.widget->view()->SetId(PageIdentity(node.record));
  }
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) CreateItemTreeWidgets(*c, context);
}

// With kRefresh the walk visits the nodes but changes nothing.
void UpdateItemTreeWidgets(PageItemNode& node, TreeUpdate mode, const WidgetFactoryContext& context) {
  if (node.widget_type != WidgetType::kBareView && mode == TreeUpdate::kBind) BindItemWidget(node, context);
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) UpdateItemTreeWidgets(*c, mode, context);
}

void DestroyItemWidgets(PageItemNode& node) {
  gui::View* v = node.view();
  if (v == nullptr) return;
  // Detaching comes before the pointers are cleared: for a bare view, clearing may drop the last
  // hold on `v`. A view without a parent skips this step.
  if (gui::View* parent = v->parent()) parent->RemoveChild(v);
  // Covers the descendants as well, whose widgets went with the removed view; a pointer left
  // behind would dangle and make CreateItemTreeWidgets take the widget as still present.
  ClearItemWidgetPointers(node);
}

}  // namespace setup
