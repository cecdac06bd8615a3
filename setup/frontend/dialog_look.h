// A dialog's panel fitted to what it shows. The style tables place a panel for its tallest content; once the
// texts and lists are on the widgets, the panel takes the height its content needs (never less than the theme's
// minimum), is centred again, and everything on it moves with it: the title bar keeps its height, the buttons
// stay at the bottom.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "gui/widgets/view.h"
#include "setup/frontend/dialog_rows.h"
#include "setup/frontend/dialog_styles.h"
#include "setup/frontend/theme.h"

namespace setup {

// The nodes of a dialog that the fit treats apart: the dimmed page stays, the panel's edge and face take the new
// height, the buttons go to the bottom; every other child of the root moves with the panel.
struct DialogParts {
  uint32_t dim = 0;
  uint32_t edge = 0;
  uint32_t face = 0;
  std::span<const uint32_t> buttons;
};

// The bottom of a view in design pixels below the top of the root's view.
inline int32_t DesignBottomOf(const gui::View& root, const gui::View& v, ScaleFactors scale) {
  const float bottom = static_cast<float>(root.OffsetYOf(v) + v.height());
  return static_cast<int32_t>(bottom / (scale.y > 0 ? scale.y : 1.0f) + 0.5f);
}

// Makes the panel end `content_bottom` (design pixels from the top of the screen, as the panel stands now) plus a
// gap, the buttons and the padding below its content; returns the panel's new height.
inline int32_t FitDialogPanel(PageItemNode& root, const DialogParts& parts, int32_t content_bottom,
                              ScaleFactors scale) {
  namespace d = theme::dialog;
  PageItemNode* edge = FindLocal(&root, parts.edge);
  PageItemNode* face = FindLocal(&root, parts.face);
  gui::View* edge_view = edge != nullptr ? edge->view() : nullptr;
  gui::View* face_view = face != nullptr ? face->view() : nullptr;
  if (root.view() == nullptr || edge_view == nullptr || face_view == nullptr) return 0;
  const float sy = scale.y > 0 ? scale.y : 1.0f;
  const int32_t old_top = static_cast<int32_t>(static_cast<float>(edge_view->y()) / sy + 0.5f);
  const int32_t content = content_bottom - old_top;
  const int32_t needed = content + d::kContentGap + d::kButtonHeight + d::kPadding - 4;
  const int32_t height = std::clamp(needed, d::kMinHeight, d::kMaxHeight);
  DialogBox box{.width = 0, .height = height};
  const int32_t delta = box.Y() - old_top;
  auto y_of = [&](int32_t design) { return static_cast<int32_t>(static_cast<float>(design) * sy); };
  for (PageItemNode* c = root.first_child; c != nullptr; c = c->next) {
    gui::View* v = c->view();
    if (v == nullptr || c->local_id == parts.dim) continue;
    v->SetY(v->y() + y_of(delta));
  }
  edge_view->SetHeight(y_of(height));
  face_view->SetHeight(y_of(height - 2));
  for (uint32_t id : parts.buttons) {
    PageItemNode* b = FindLocal(&root, id);
    if (b != nullptr && b->view() != nullptr) b->view()->SetY(y_of(box.ButtonY()));
  }
  root.view()->Invalidate();
  return height;
}

}  // namespace setup
