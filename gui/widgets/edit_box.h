// The one-line entry: numbers of 1 to 8 bytes, signed or unsigned, in decimal or hexadecimal; free text; and
// password text shown as mask characters. Typing appends at the end, Backspace removes the last character, Enter
// checks and reports the value, plus and minus step a number. A number is judged by its value: its field takes as
// many characters as the longer of its limits needs.
#pragma once

#include <cstdint>
#include <string>

#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kReplaceMode = 355;
}  // namespace attr

// Bit values of the event flag word that a text box in replace mode sets while it passes '+' or '-' on as Enter:
// a question callback that runs during that Enter reads which key it was; at any other time the word is 0.
namespace edit_event {
inline constexpr uint64_t kPlus = 1;
inline constexpr uint64_t kMinus = 2;
}  // namespace edit_event
uint64_t EditBoxEventFlags();

class EditBox : public Widget {
 public:
  static constexpr char16_t kMask = u'*';
  // The item kind whose password box reports its text on Enter.
  static constexpr uint32_t kReportingPasswordItem = 0x1003A;
  // A page that answers a typed password character with this (or 0) drops it.
  static constexpr char16_t kCancelChar = u'\u2000';
  static constexpr char16_t kErrorText[] = u"Invalid Input Range";

  static EditBox* Create(View* parent) { return Make<EditBox>(parent); }
  explicit EditBox(View* parent);
  ~EditBox() override;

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
  void SetValue(base::Buffer value) override;
  View* GetContentView() override { return label_ ? label_->view() : nullptr; }
  void UpdateColors() override;

  std::u16string_view edit_text() const { return edit_; }
  std::u16string_view shown_text() const { return label_ ? label_->text() : std::u16string_view(); }
  std::u16string_view saved_text() const { return saved_; }
  uint16_t min_length() const { return min_length_; }
  uint16_t max_length() const { return max_length_; }
  bool replace_mode = false;

 private:
  bool is_password() const { return value_type() == ValueType::kPassword; }
  bool is_text() const { return value_type() == ValueType::kText; }
  const NumericLimits* limits() const;
  bool Enter();
  bool EnterNumber();
  bool Step(bool up);
  bool TypeChar(KeyActionCode action);
  // Offers a typed password character to the page, which may change or cancel it; false when cancelled.
  bool OfferPasswordChar(KeyActionCode action, char16_t& c);
  void Show();
  void Restore();
  void ClearBuffers();
  void KeepLength();

  std::u16string saved_;
  std::u16string edit_;  // its capacity is reserved for the maximum length, so the text element's view stays good
  std::u16string mask_;
  uint16_t min_length_ = 0;
  uint16_t max_length_ = 0;
  DisplayBase base_ = DisplayBase::kSigned;
  bool editing_ = false;
  bool has_buffer_ = false;
  uint8_t text_v_align_ = 0;  // 0 top, 1 centre, 2 bottom
  TextElement* label_ = nullptr;
};

}  // namespace gui
