// A scrolling list of the options of an option list, one label per option, with a highlighted current item. The
// arrows, page keys, Home and End move the highlight; Enter or a click chooses; plus and minus choose the next or
// previous option at once. A choice reports code 9 with the index, or, while a modal pop-up runs, ends it with
// that index. Escape, and with attribute 408 a click outside the list, report code 13.
//
// A list that puts its options in order instead: plus moves the current option one place towards the start,
// minus one place towards the end, a click makes an option the current one, and Enter reports code 9 with the
// current index. `order()` names, for each place, the option that the list was given there.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/widgets/scroll_view.h"
#include "gui/widgets/text_label.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kListContentAutoSize = 390;
inline constexpr uint32_t kCloseOnOutsideClick = 408;
inline constexpr uint32_t kListOwnColors = 1010;   // 1010-1015: text and background, normal, focused, hover
inline constexpr uint32_t kListItemColors = 1016;  // 1016-1023: text and background of the items by state
inline constexpr uint32_t kListThumbColor = 1026;  // the scroll thumb
inline constexpr uint32_t kListTrackColor = 1033;  // the scroll bar's track under the thumb; none when 0
}  // namespace attr

class ListBox : public Widget {
 public:
  static constexpr int kMaxVisibleRows = 10;
  static ListBox* Create(View* parent) { return Make<ListBox>(parent); }
  explicit ListBox(View* parent);

  void OnLeftUpElsewhere(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetData(std::unique_ptr<DataRecord> data) override;
  View* GetContentView() override { return content_; }

  void ItemChosen(int32_t index);
  // Reordering lists: the current option moves one place; false when it is already at that end.
  bool MoveCurrent(bool toward_start);
  const std::vector<uint16_t>& order() const { return order_; }
  int32_t chosen_index() const { return chosen_; }
  int32_t current_index() const { return current_; }
  void SetCurrent(int32_t index);
  int32_t item_count() const { return static_cast<int32_t>(items_.size()); }
  FixedLabel* item(int32_t i) const { return i >= 0 && i < item_count() ? items_[i] : nullptr; }
  int32_t visible_rows() const { return visible_rows_; }
  bool tagged() const;
  const OptionListData* options() const;
  View* content() const { return content_; }

  ColorSet own_text = {};        // normal, focused, -, hover
  ColorSet own_background = {};  // the same
  Color item_colors[8] = {};
  bool close_on_outside_click = false;
  bool reorders = false;

 private:
  void Highlight(int32_t index, bool on);
  void MoveTo(int32_t index);
  bool Above(int32_t index) const;
  bool Below(int32_t index) const;
  void Reveal(int32_t index, int mode);
  bool ChooseAtOnce(int32_t index);
  FixedLabel* NewItem(int32_t index);

  int32_t chosen_ = 0;
  int32_t current_ = 0;
  int32_t visible_rows_ = kMaxVisibleRows;
  View* content_ = nullptr;
  ScrollView* scroll_ = nullptr;
  ListLayout* layout_ = nullptr;
  std::vector<FixedLabel*> items_;  // held by the content view
  std::vector<std::u16string> texts_;
  std::vector<uint16_t> order_;  // reordering lists: the given option at each place
};

}  // namespace gui
