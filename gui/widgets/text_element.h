// The element that shows text: every label, button text, list entry and edit field owns one. It lays the text out
// in its view (one line or several, broken at words or at characters), aligns it, draws it with inline colour
// changes, can draw a blurred glow behind it and a caret, and can size its view to the text.
// The text is not copied: the caller keeps it alive until it sets the next one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/widgets/element.h"
#include "gui/widgets/text_layout.h"
#include "uefi/guid.h"

namespace gui {

class TextElement : public Element {
 public:
  // Makes its view under the parent and owns it; the returned pointer is borrowed from the view.
  static TextElement* Create(View* parent);

  void SetText(std::u16string_view text);
  std::u16string_view text() const { return text_; }
  void Paint(Canvas& canvas) override;

  // Fields that take effect at the next paint (the caller invalidates the view).
  int32_t font_size = 18;
  int32_t h_inset = 0;
  int32_t v_inset = 0;
  bool blur_on = false;
  int32_t blur_radius = 0;
  int32_t v_align = 1;  // 0 top, 1 centre, 2 bottom
  int32_t h_align = 0;  // 0 left, 1 centre, 2 right
  bool multi_line = true;
  bool word_wrap = true;
  float line_height_factor = 1.0f;
  float line_spacing = 4.0f;
  int32_t glow_inset = 4;
  int32_t right_reserve = 0;
  int32_t x_offset = 0;
  Color glow_color = 0xff000000;
  const uefi::Guid* font_id = nullptr;  // not owned; null: the default face
  bool caret_on = false;
  uint16_t caret_index = 0;

  TextFont Font() const;
  LayoutMode Mode() const;
  // The height that the text needs when laid out in the width, with the element's insets.
  int32_t MeasureHeight(int32_t width) const;

 private:
  TextElement() = default;
  Rect TextRect(int32_t width, int32_t height) const;
  void PaintText(Canvas& canvas, const gui::Paint& paint, Rect rect, LayoutMode mode, Color color);

  std::u16string_view text_;
};

// The shared tooltip: a white panel with a text element inside, 6 pixels larger than the text.
class Tooltip : public Element {
 public:
  static Tooltip* Create(View* parent, float vertical_factor = 1.0f);
  void SetText(std::u16string_view text);
  TextElement* text_element() const { return text_; }
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;

 private:
  Tooltip() = default;
  TextElement* text_ = nullptr;
  std::u16string copy_;
};

}  // namespace gui
