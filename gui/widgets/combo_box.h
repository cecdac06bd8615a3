// The drop-down choice: a label with the chosen option's text, a button at its right end that opens the choice,
// and a list box that drops down below the box (or above it when there is no room below). Choosing closes the list
// and reports code 9 with the option's index. A list whose third and last option is a status tag can turn the box
// into a coloured status text without border, glow or button.
#pragma once

#include <cstdint>
#include <string>

#include "gui/widgets/list_box.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kPlaceAbove = 391;
inline constexpr uint32_t kButtonHeight = 512;
inline constexpr uint32_t kButtonWidth = 513;
inline constexpr uint32_t kComboArrowColor = 1027;  // a chevron drawn on the button, in place of a picture
}  // namespace attr

class ComboBox : public Widget {
 public:
  static ComboBox* Create(View* parent) { return Make<ComboBox>(parent); }
  explicit ComboBox(View* parent);

  void OnLeftUpElsewhere(const PointerEvent& e) override;
  void OnClick(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  void SetValueType(ValueType t) override;
  void SetValueFormat(ValueFormat f) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  void SetData(std::unique_ptr<DataRecord> data) override;
  View* GetContentView() override { return label_ ? label_->view() : nullptr; }
  void UpdateColors() override;
  void Paint(Canvas& canvas) override;

  void Open();
  void Close();
  bool open() const { return open_; }
  bool status_mode() const { return status_mode_; }
  ListBox* list() const { return view() ? list_ : nullptr; }
  TextButton* button() const { return view() ? button_ : nullptr; }
  std::u16string_view shown_text() const { return shown_; }
  std::u16string_view label_text() const { return label_ ? label_->text() : std::u16string_view(); }

  bool place_above = true;

 private:
  static void OnButton(uint64_t context, uint32_t code, void* detail);
  static void OnList(uint64_t context, uint32_t code, void* detail);
  void SetStatusMode(bool on);

  TextElement* label_ = nullptr;
  TextButton* button_ = nullptr;
  ListBox* list_ = nullptr;
  std::u16string shown_;
  bool open_ = false;
  bool status_mode_ = false;
  bool colour_tagged_ = false;
  Color arrow_color_ = 0;  // 0: the button shows its pictures
  ColorSet saved_text_{};  // the text colours of the attributes, restored when a tag's colours end
  Color saved_fill_[5] = {};
};

}  // namespace gui
