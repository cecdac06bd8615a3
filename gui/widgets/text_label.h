// Widgets that show one line or block of text: the plain label that shows a value as text, the fixed-width label
// of a list box row that runs a command when pressed, and the full-width label that reports a press to its page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kMinimumHeight = 402;
}  // namespace attr

class TextLabel : public Widget {
 public:
  static TextLabel* Create(View* parent) { return Make<TextLabel>(parent); }

  void OnClick(const PointerEvent& e) override;
  // Enter on a label that reports activation (the prompt of a question whose row opens a dialog) activates it.
  bool OnKey(KeyActionCode action) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return label_ ? label_->view() : nullptr; }
  void UpdateColors() override;

  TextElement* label() const { return label_; }
  std::u16string_view shown_text() const { return label_ ? label_->text() : std::u16string_view(); }

  explicit TextLabel(View* parent);

 protected:
  // Text and background colours by the chosen set; shared by the three label classes.
  void ApplyTextColors();

  std::u16string display_text_;  // what the element shows
  uint16_t text_length_ = 0;     // of the last value's text: 0 when it gave none
  uint16_t minimum_height_ = 0;
  TextElement* label_ = nullptr;  // held by its view
};

class FixedLabel : public TextLabel {
 public:
  using Command = std::function<void(uint32_t)>;
  static FixedLabel* Create(View* parent, int32_t width) { return Make<FixedLabel>(parent, width); }

  void SetCommand(Command command, uint32_t argument) {
    command_ = std::move(command);
    argument_ = argument;
  }
  void OnClick(const PointerEvent& e) override;
  // A list row keeps its focus to itself: lighting it up or down as a list's highlight moves tells the row, the
  // field or the page around the list nothing.
  void OnFocusIn() override;
  void OnFocusOut() override;
  void Activate() override;
  void ApplyAttributes(AttributeList list) override;

  FixedLabel(View* parent, int32_t width);

 private:
  Command command_;
  uint32_t argument_ = 0;
};

class FullWidthLabel : public FixedLabel {
 public:
  static FullWidthLabel* Create(View* parent);
  bool OnKey(KeyActionCode action) override;
  void OnFocusIn() override;
  void OnFocusOut() override;

  FullWidthLabel(View* parent, int32_t width) : FixedLabel(parent, width) {}
};

}  // namespace gui
