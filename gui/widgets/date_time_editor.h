// The date and time questions: a line of text that, on Enter, gives way to an edit panel of three number fields
// with an up and a down button above and below each, and "Set" and "Cancel". The arrows step the fields; Enter or
// "Set" reports the value record (code 9), "Cancel" reports code 9 without it. While the panel is open the page
// pauses the timed refresh of the item (code 23 with 3001, then 3002).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gui/widgets/row_layout.h"
#include "gui/widgets/text_button.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"
#include "uefi/types.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kFieldWidth = 527;
inline constexpr uint32_t kFieldHeight = 528;
}  // namespace attr

class DateTimeEditor : public Widget {
 public:
  enum class Kind : uint8_t { kDate, kTime };
  DateTimeEditor(View* parent, Kind kind);

  void OnLeftUpElsewhere(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return label_ ? label_->view() : nullptr; }
  void UpdateColors() override;

  bool editing() const { return editing_; }
  int32_t field(int i) const { return numbers_[static_cast<size_t>(i)]; }
  std::u16string_view shown_text() const { return shown_; }
  View* panel() const { return view() ? panel_ : nullptr; }
  TextButton* set_button() const { return set_; }
  TextButton* cancel_button() const { return cancel_; }
  TextButton* up_button(int i) const { return up_[static_cast<size_t>(i)]; }

  static int32_t LastDay(int32_t month, int32_t year);

 private:
  struct ButtonRole {
    DateTimeEditor* editor;
    int index;  // 0-2 up, 3-5 down, 6 "Set", 7 "Cancel"
  };
  static void OnButton(uint64_t context, uint32_t code, void* detail);
  std::array<ButtonRole, 8> roles_{};
  void Open();
  void Close();
  void Confirm();
  void Step(int field, bool up);
  void ShowField(int field);
  int FocusedField() const;
  void MarkField(int field, bool on);
  // The pictures of the arrow buttons, "Set" and "Cancel", by state: normal, hover, focused.
  enum ImageState : int { kNormalImage = 0, kHoverImage = 1, kFocusedImage = 2 };
  bool ApplyImageAttribute(const WidgetAttribute& a);
  void GiveImage(int group, int state, base::Bytes guid, uint16_t id);
  std::array<ImageRef, 12> button_images_;  // group × 3 + state; packages start as the cursor package

  Kind kind_;
  TextElement* label_ = nullptr;
  std::u16string shown_;
  bool editing_ = false;
  View* panel_ = nullptr;
  RowLayout* layout_ = nullptr;
  int32_t panel_height_ = -1;
  std::array<TextButton*, 3> up_{}, down_{};
  TextButton* set_ = nullptr;
  TextButton* cancel_ = nullptr;
  std::array<TextElement*, 3> fields_{};
  std::array<std::u16string, 3> field_texts_;
  std::array<int32_t, 3> numbers_{};
};

class DateEditor : public DateTimeEditor {
 public:
  static DateEditor* Create(View* parent) { return Make<DateEditor>(parent); }
  explicit DateEditor(View* parent) : DateTimeEditor(parent, Kind::kDate) {}
};

class TimeEditor : public DateTimeEditor {
 public:
  static TimeEditor* Create(View* parent) { return Make<TimeEditor>(parent); }
  explicit TimeEditor(View* parent) : DateTimeEditor(parent, Kind::kTime) {}
};

}  // namespace gui
