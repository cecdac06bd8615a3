// The look that every dialog of the graphical setup shares, as named style runs: the dimmed page, a framed panel
// centred on the screen with its title bar, lines of text, buttons and edit fields. Colours and sizes are the
// theme's. A dialog's table is made at compile time from these runs:
//   constexpr DialogBox kBox{.height = 300};
//   constexpr auto kStyles = [] { DialogStyles<64> s; s.Dim(1).Frame(2, 3, kBox).Button(4, kBox.ButtonX(0), ...);
//                                 return s; }();
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/widgets/list_box.h"
#include "gui/widgets/widget_attribute.h"
#include "setup/frontend/style_table.h"
#include "setup/frontend/theme.h"

namespace setup {

// Where a dialog's panel lies on the 1024 x 768 design screen: centred, with its title bar on top, its content
// inset by the theme's padding and its buttons in the bottom right corner.
struct DialogBox {
  int32_t width = theme::dialog::kWidth;
  int32_t height = 0;

  constexpr int32_t X() const { return (1024 - width) / 2; }
  constexpr int32_t Y() const { return (768 - height) / 2; }
  constexpr int32_t Bottom() const { return Y() + height; }
  // The content's column, and where the body starts under the title bar.
  constexpr int32_t ContentX() const { return X() + theme::dialog::kPadding; }
  constexpr int32_t ContentWidth() const { return width - 2 * theme::dialog::kPadding; }
  constexpr int32_t BodyY() const { return Y() + theme::dialog::kTitleHeight + theme::dialog::kPadding - 4; }
  // The button `from_right` places from the right edge (0: the rightmost).
  constexpr int32_t ButtonX(int32_t from_right) const {
    namespace d = theme::dialog;
    return X() + width - d::kPadding - (from_right + 1) * d::kButtonWidth - from_right * d::kButtonGap;
  }
  constexpr int32_t ButtonY() const { return Bottom() - theme::dialog::kPadding + 4 - theme::dialog::kButtonHeight; }
  // The body's height down to the row of buttons, less a gap.
  constexpr int32_t BodyHeight() const { return ButtonY() - theme::dialog::kPadding + 8 - BodyY(); }
};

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
    Add(id, gui::attr::kBackgroundColor, theme::dialog::kScrim);
    Add(id, gui::attr::kOpacity, theme::dialog::kScrimAlpha);
    return End();
  }
  // The panel: a hairline edge and, one pixel inside it, the face.
  constexpr DialogStyles& Frame(uint32_t edge, uint32_t face, const DialogBox& box) {
    Rectangle(edge, box.X(), box.Y(), box.width, box.height, theme::dialog::kEdge);
    return Rectangle(face, box.X() + 1, box.Y() + 1, box.width - 2, box.height - 2, theme::dialog::kFace);
  }
  // The title bar across the top of the panel, drawn by its own node.
  constexpr DialogStyles& TitleBar(uint32_t id, const DialogBox& box) {
    return Rectangle(id, box.X() + 1, box.Y() + 1, box.width - 2, theme::dialog::kTitleHeight,
                     theme::dialog::kTitleBar);
  }
  // What every dialog starts with: its root over the screen (root_height 768, or the 786 of some dialogs), the
  // dimmed page, the framed panel and its title bar; and the title on the bar unless a layout places it (title 0).
  constexpr DialogStyles& Panel(uint32_t root, int32_t root_height, uint32_t dim, uint32_t edge, uint32_t face,
                                uint32_t bar, uint32_t title, const DialogBox& box) {
    Place(root, 0, 0, 1024, root_height);
    Dim(dim);
    Frame(edge, face, box);
    TitleBar(bar, box);
    return title != 0 ? Title(title, box) : *this;
  }
  // The title on the title bar, inset by the padding.
  constexpr DialogStyles& Title(uint32_t id, const DialogBox& box) {
    Bounds(id, box.ContentX(), box.Y() + 1, box.ContentWidth(), theme::dialog::kTitleHeight);
    TitleLook(id);
    return End();
  }
  // The title's text alone, for a title that a layout places on a bar drawn by TitleBar.
  constexpr DialogStyles& TitleText(uint32_t id, int32_t w) {
    Bounds(id, -1, -1, w, theme::dialog::kTitleHeight);
    TitleLook(id);
    return End();
  }
  // A colour's rectangle.
  constexpr DialogStyles& Rectangle(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color) {
    Bounds(id, x, y, w, h);
    Add(id, gui::attr::kBackgroundColor, color);
    return End();
  }
  // Body text of a size in its box, from the top.
  constexpr DialogStyles& Text(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t size) {
    Bounds(id, x, y, w, h);
    Add(id, gui::attr::kTextColor, theme::color::kText);
    Add(id, gui::attr::kFontSize, size);
    return End();
  }
  // A button: a field-coloured plate with its text centred, the accent when focused, lighter under the pointer,
  // quiet when disabled.
  constexpr DialogStyles& Button(uint32_t id, int32_t x, int32_t y) {
    namespace a = gui::attr;
    namespace c = theme::color;
    Bounds(id, x, y, theme::dialog::kButtonWidth, theme::dialog::kButtonHeight);
    Add(id, a::kTextColor, c::kText);
    Add(id, a::kFocusedTextColor, c::kOnAccent);
    Add(id, a::kHoverTextColor, c::kTextStrong);
    Add(id, a::kHoverFocusedTextColor, c::kOnAccent);
    Add(id, a::kDisabledTextColor, c::kTextDisabled);
    Add(id, a::kBackgroundColor, c::kField);
    Add(id, a::kFocusedBackground, c::kAccent);
    Add(id, a::kHoverBackground, c::kFieldHover);
    Add(id, a::kHoverFocusedBackground, c::kAccent);
    Add(id, a::kBorderOn, 0);
    Add(id, a::kFillOn, 0);
    Add(id, a::kClassValue, 1);  // centred across
    Add(id, a::kVAlign, 1);
    Add(id, a::kFontSize, theme::dialog::kButtonType);
    return End();
  }
  // An edit field: the theme's frame and fill by state, the text inset from the left and centred down the field.
  constexpr DialogStyles& Field(uint32_t id, int32_t x, int32_t y, int32_t w) {
    namespace a = gui::attr;
    namespace c = theme::color;
    Bounds(id, x, y, w, theme::dialog::kFieldHeight);
    Add(id, a::kTextColor, c::kTextStrong);
    Add(id, a::kFocusedTextColor, c::kTextStrong);
    Add(id, a::kHoverTextColor, c::kTextStrong);
    Add(id, a::kHoverFocusedTextColor, c::kTextStrong);
    Add(id, a::kDisabledTextColor, c::kTextDisabled);
    Add(id, a::kBorderOn, 1);
    Add(id, a::kFillOn, 1);
    Add(id, a::kGlowOn, 0);
    for (uint32_t i = 0; i < 5; ++i) {
      Add(id, a::kBorderColors + i, theme::field::kFrames[i]);
      Add(id, a::kFillColors + i, theme::field::kFills[i]);
    }
    Add(id, a::kContentX, 10);
    Add(id, a::kClassValue, 1);  // an edit box reads it as the vertical alignment of its text
    Add(id, a::kFontSize, theme::type::kRow);
    return End();
  }
  // A list of texts: rows in the body's colours, the focused or pointed row on the accent's band, the theme's
  // frame around it and its scroll thumb.
  constexpr DialogStyles& List(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    namespace a = gui::attr;
    namespace c = theme::color;
    Bounds(id, x, y, w, h);
    Add(id, a::kFontSize, theme::dialog::kMessageType);
    Add(id, a::kBorderOn, 1);
    Add(id, a::kFillOn, 1);
    Add(id, a::kGlowOn, 0);
    for (uint32_t i = 0; i < 5; ++i) {
      Add(id, a::kBorderColors + i, theme::field::kFrames[i]);
      Add(id, a::kFillColors + i, theme::field::kListFace);
    }
    Add(id, a::kListThumbColor, theme::field::kThumb);
    Add(id, a::kListItemColors + 0, c::kText);
    Add(id, a::kListItemColors + 1, theme::field::kListFace);
    Add(id, a::kListItemColors + 2, c::kTextStrong);  // focused
    Add(id, a::kListItemColors + 3, c::kAccentSoft);
    Add(id, a::kListItemColors + 4, c::kTextStrong);  // under the pointer
    Add(id, a::kListItemColors + 5, c::kAccentFaint);
    Add(id, a::kListItemColors + 6, c::kTextStrong);  // both
    Add(id, a::kListItemColors + 7, c::kAccentSoft);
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
  constexpr void TitleLook(uint32_t id) {
    Add(id, gui::attr::kTextColor, theme::color::kTextStrong);
    Add(id, gui::attr::kFontSize, theme::dialog::kTitleType);
    Add(id, gui::attr::kVAlign, 1);
  }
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
