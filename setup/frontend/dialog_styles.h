// The style runs that every dialog repeats: the dimmed screen, the band, lines of text and the button look. A
// dialog's table is made at compile time from these named runs:
//   constexpr auto kStyles = [] { DialogStyles<64> s; s.Dim(1).Band(2, 229, 350).Button(3, 520, 534, 130, 35);
//                                 return s; }();
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/widgets/widget_attribute.h"
#include "setup/frontend/dialog_look.h"
#include "setup/frontend/style_table.h"

namespace setup {

template <size_t N>
class DialogStyles {
 public:
  // x, y, width and height; a negative value leaves that one out.
  constexpr DialogStyles& Place(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    Bounds(id, x, y, w, h);
    return End();
  }
  // The page below, darkened.
  constexpr DialogStyles& Dim(uint32_t id) {
    Bounds(id, 0, 0, 1024, 768);
    Add(id, gui::attr::kBackgroundColor, dialog_look::kDimColor);
    Add(id, gui::attr::kOpacity, dialog_look::kDimOpacity);
    return End();
  }
  constexpr DialogStyles& Band(uint32_t id, int32_t y, int32_t h) {
    Bounds(id, 0, y, 1024, h);
    Add(id, gui::attr::kBackgroundColor, dialog_look::kBandColor);
    return End();
  }
  // White text of a size in its box.
  constexpr DialogStyles& Text(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t size) {
    Bounds(id, x, y, w, h);
    Add(id, gui::attr::kTextColor, dialog_look::kTextColor);
    Add(id, gui::attr::kFontSize, size);
    return End();
  }
  // White text and frame, cyan when focused or under the pointer, grey when disabled; the text centred.
  constexpr DialogStyles& Button(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    namespace a = gui::attr;
    namespace look = dialog_look;
    Bounds(id, x, y, w, h);
    Add(id, a::kTextColor, look::kTextColor);
    Add(id, a::kFocusedTextColor, look::kAccentText);
    Add(id, a::kHoverTextColor, look::kAccentText);
    Add(id, a::kHoverFocusedTextColor, look::kAccentText);
    Add(id, a::kDisabledTextColor, look::kDisabled);
    Add(id, a::kBorderOn, 1);
    Add(id, a::kFillOn, 1);
    const uint32_t frames[5] = {look::kTextColor, look::kAccentFrame, look::kDisabled, look::kAccentFrame,
                                look::kAccentFrame};
    const uint32_t fills[5] = {look::kButtonFill, look::kAccentFill, look::kButtonFill, look::kAccentFill,
                               look::kAccentFill};
    for (uint32_t i = 0; i < 5; ++i) {
      Add(id, a::kBorderColors + i, frames[i]);
      Add(id, a::kFillColors + i, fills[i]);
    }
    Add(id, a::kClassValue, 1);  // centred across
    Add(id, a::kVAlign, 1);
    Add(id, a::kFontSize, look::kButtonTextSize);
    return End();
  }
  // Any other attribute of the run being written; the run is ended by the next named run or by Close.
  constexpr DialogStyles& With(uint32_t id, uint32_t attribute, uint64_t value) {
    if (n_ > 0 && entries_[n_ - 1].attribute == 0 && entries_[n_ - 1].style_id == id) --n_;
    Add(id, attribute, value);
    return End();
  }

  StyleTable table() const { return StyleTable(entries_, n_ + 1); }  // the last entry stays {0}

 private:
  static void StyleTableTooSmall() {}
  constexpr void Bounds(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (x >= 0) Add(id, gui::attr::kX, static_cast<uint32_t>(x));
    if (y >= 0) Add(id, gui::attr::kY, static_cast<uint32_t>(y));
    if (w >= 0) Add(id, gui::attr::kWidth, static_cast<uint32_t>(w));
    if (h >= 0) Add(id, gui::attr::kHeight, static_cast<uint32_t>(h));
  }
  constexpr void Add(uint32_t id, uint32_t attribute, uint64_t value) {
    if (n_ + 2 > N) StyleTableTooSmall();  // not constexpr: a table that overflows does not compile
    entries_[n_++] = {id, attribute, value, nullptr};
  }
  constexpr DialogStyles& End() {
    Add(entries_[n_ - 1].style_id, 0, 0);
    return *this;
  }

  StyleEntry entries_[N] = {};
  size_t n_ = 0;
};

}  // namespace setup
