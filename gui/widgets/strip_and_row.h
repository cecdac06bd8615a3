// The horizontal strip of menu and header buttons, which moves the focus along its items and keeps the focused one
// in sight; and the setup row, which lays its cells out with the row layout, grows to their height, draws a
// highlight band while a cell has the focus or the pointer, and tells the page when the focus enters or leaves it.
// A row that leads somewhere may carry a chevron at its right end, in one colour and another while it has the focus.
#pragma once

#include <cstdint>

#include "gui/widgets/row_layout.h"
#include "gui/widgets/scroll_view.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kActivateOnMove = 388;
inline constexpr uint32_t kNoWrap = 400;
inline constexpr uint32_t kRowMode = 407;
inline constexpr uint32_t kRowChevronColor = 1031;         // none when 0
inline constexpr uint32_t kRowChevronFocusedColor = 1032;  // while a cell has the focus; 0: as without it
}  // namespace attr

class HorizontalList : public Widget {
 public:
  static const char kClass[];
  static HorizontalList* Create(View* parent) { return Make<HorizontalList>(parent); }
  explicit HorizontalList(View* parent);

  bool OnKey(KeyActionCode action) override;
  void OnNotify(WidgetMessage message) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  View* GetContentView() override { return content_; }
  View* content() const { return view() ? content_ : nullptr; }

  bool activate_on_move = false;
  bool no_wrap = false;

 private:
  bool Move(bool forward);

  ScrollView* scroll_ = nullptr;
  View* content_ = nullptr;
  ListLayout* layout_ = nullptr;
};

class RowContainer : public Widget {
 public:
  static RowContainer* Create(View* parent) { return Make<RowContainer>(parent); }
  explicit RowContainer(View* parent);

  bool OnKey(KeyActionCode) override { return false; }
  void OnNotify(WidgetMessage message) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnYChanged() override;
  void ApplyAttributes(AttributeList list) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return row_; }

  View* row() const { return view() ? row_ : nullptr; }
  View* band() const { return view() ? band_ : nullptr; }
  // The chevron's view; null when the row has none.
  View* chevron() const { return view() && chevron_color_ != 0 ? chevron_ : nullptr; }
  RowLayout* layout() const { return layout_; }

 private:
  bool HasFocusedImage() const;
  void ShowFocusedImage(bool on);
  void Scan(bool forward);
  void PlaceChevron();
  void ColourChevron();

  View* band_ = nullptr;
  View* row_ = nullptr;
  View* chevron_ = nullptr;
  Color chevron_color_ = 0, chevron_focused_color_ = 0;
  RowLayout* layout_ = nullptr;
  int32_t cached_ = -1;
  bool hover_ = false, focused_ = false;
};

}  // namespace gui
