// The toolkit's button: a text, optionally beside or above an icon, whose background, text colours and icon follow
// its look (disabled, hover, hover with focus, normal, focused, or only focus-highlighted). It reports activation
// (Enter, a click, or optionally merely taking the focus), focus changes and, on request, the pointer passing.
#pragma once

#include <cstdint>
#include <string>

#include "gui/widgets/text_element.h"
#include "gui/widgets/widget.h"

namespace gui {

namespace attr {
inline constexpr uint32_t kHolderAutoSize = 349;
inline constexpr uint32_t kIconSize = 350;
inline constexpr uint32_t kLabelWidth = 351;
inline constexpr uint32_t kIconMode = 352;
inline constexpr uint32_t kActivateOnFocus = 392;
inline constexpr uint32_t kNormalTextBackground = 396;
inline constexpr uint32_t kFocusedTextBackground = 397;
inline constexpr uint32_t kActivateUnfocusable = 399;
inline constexpr uint32_t kReportPointer = 401;
inline constexpr uint32_t kLabelAutoHeight = 406;
}  // namespace attr

class TextButton : public Widget {
 public:
  enum class IconMode : uint32_t { kNone = 0, kLeft = 1, kRight = 2, kAbove = 3 };
  static TextButton* Create(View* parent) { return Make<TextButton>(parent); }
  explicit TextButton(View* parent);

  void OnClick(const PointerEvent& e) override;
  bool OnKey(KeyActionCode action) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerLeave(const PointerEvent& e) override;
  void OnFocusIn() override;
  void OnFocusOut() override;
  void OnFocusHighlightChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Activate() override;
  void ApplyAttributes(AttributeList list) override;
  void SetValue(base::Buffer value) override;
  void SetState(WidgetState s) override;
  View* GetContentView() override { return holder_; }
  void UpdateColors() override;

  // Shows a text the button copies.
  void SetLabelText(std::u16string_view text);
  void SetHoverImage(base::Bytes data, uint16_t id);
  void SetFocusedImage(base::Bytes data, uint16_t id);

  TextElement* label() const { return label_; }
  View* holder() const { return holder_; }
  View* icon() const { return icon_; }

  IconMode icon_mode = IconMode::kNone;
  int32_t label_width = 200;
  bool activate_on_focus = false;
  bool activate_unfocusable = false;
  bool report_pointer = false;
  Color focused_text_background = 0;
  Color normal_text_background = 0;

 private:
  void Layout(bool from_value);
  bool HasIconImages() const;
  void ReportPointer(uint32_t code, uint32_t detail);

  std::u16string text_;  // what the label points at
  TextElement* label_ = nullptr;
  View* holder_ = nullptr;
  View* icon_ = nullptr;
  uint8_t holder_alpha_ = 255;
};

}  // namespace gui
