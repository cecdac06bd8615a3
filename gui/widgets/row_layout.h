// The layout of the row container and of the date and time panels: every child goes to the first free spot found
// by scanning rows, left to right from the top-left corner (or right to left from the bottom-right corner in mode
// 3), around the children that keep a place of their own; the height the children need is the extent.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/widgets/layout.h"
#include "gui/widgets/view.h"

namespace gui {

class RowLayout : public Layout {
 public:
  static constexpr int32_t kRightToLeft = 3;

  void Arrange(View& view) override;
  void OnChildAdded(View& view, View& child) override;
  void OnChildRemoved(View& view, const View* child) override;
  void SetLeftMargin(int32_t v) override { left_ = v; }
  void SetTopMargin(int32_t v) override { top_ = v; }
  void SetColumnSpacing(int32_t v) override { column_ = v; }
  void SetRowSpacing(int32_t v) override { row_ = v; }
  void ApplyOrder(View& view) override;

  int32_t mode = 0;
  int32_t extent() const { return extent_; }

 private:
  void UpdateExtent(View& view);
  int32_t left_ = 0, top_ = 0, column_ = 0, row_ = 0;
  int32_t extent_ = -1;
  std::vector<View*> items_;  // the children in the order they came; the parent owns them
};

}  // namespace gui
