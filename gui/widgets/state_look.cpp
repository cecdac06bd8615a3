/*
 * Chooses one look from a widget's state, hover, focus and highlight and puts it on the widget's
 * view and on its picture, text and icon views. Choose only reads the widget; Apply does the
 * drawing. SetPictureFlags has to run after the widget's pictures change and before Apply, which
 * trusts those flags for every look but the normal one.
 */
#include "gui/widgets/state_look.h"

#include "gui/widgets/widget.h"

namespace gui {

// The order of the tests is the priority: disabled beats hover, hover beats focus, and the
// highlight counts only when nothing else holds. A hovered widget that is merely highlighted gets
// kHover.
StateLook::Kind StateLook::Choose(const Widget& w, bool selected_is_disabled) {
  if (w.state() == WidgetState::kDisabled || (selected_is_disabled && w.selected)) return Kind::kDisabled;
  if (w.hovered()) return w.focused() ? Kind::kHoverFocused : Kind::kHover;
  if (w.focused()) return Kind::kFocused;
  return w.focus_highlighted() ? Kind::kHighlighted : Kind::kNormal;
}

void StateLook::SetPictureFlags(Widget& w) {
  auto given = [&w](int slot) { return w.image_data[slot].has_value() || w.image_refs[slot].id != 0; };
  w.image_flags[kFocusedPicture] = given(kFocusedSet);
  w.image_flags[kDisabledPicture] = given(kDisabledSet);
  w.image_flags[kHoverPicture] = given(kHoverSet);
  w.image_flags[kHoverFocusedPicture] = given(kHoverFocusedSet);
}

void StateLook::Apply(Widget& w, Kind kind) const {
  View* v = w.view();
  if (v == nullptr || picture == nullptr || text == nullptr) return;
  // Zero normally means that no colour was given, so the present one stays. With even_zero a zero
  // is written too, which wipes the colour of an earlier look.
  auto background = [v](Color c, bool even_zero) {
    if (c != v->background_color() && (even_zero || c != 0)) v->SetBackgroundColor(c);
  };
  auto text_color = [this](Color c) {
    if (c != 0 && c != text->foreground_color()) text->SetForegroundColor(c);
  };
  auto text_background = [this](Color c, bool even_zero) {
    if (c != text->background_color() && (even_zero || c != 0)) text->SetBackgroundColor(c);
  };
  // The state's picture; false when it has none.
  auto show = [&](int slot) {
    // True means that the slot has a picture, not that loading it worked. The data is tried first,
    // and the reference when ShowFile fails.
    if (!w.image_data[slot] && w.image_refs[slot].id == 0) return false;
    picture->SetBackgroundImageOn(true);
    if (!w.ShowFile(picture, w.image_data[slot])) w.ShowImage(picture, w.image_refs[slot]);
    return true;
  };
  // A look without a picture of its own shows the normal picture, or none: a hover picture goes away when the
  // pointer leaves.
  auto plain = [&] {
    if (!show(kNormalSet)) picture->SetBackgroundImageOn(false);
  };
  auto set_icon = [&](size_t index) {
    // Without a picture for this look the icon keeps the one it has.
    if (icon == nullptr || w.image_refs[index].id == 0) return;
    icon->SetBackgroundImageOn(true);
    w.ShowImage(icon, w.image_refs[index]);
  };
  // A highlighted look without an opacity of its own keeps the one the previous look set.
  if (kind != Kind::kHighlighted) {
    if (picture->alpha() != picture_alpha) picture->SetAlpha(picture_alpha);
  } else if (highlighted_alpha && picture->alpha() != *highlighted_alpha) {
    picture->SetAlpha(*highlighted_alpha);
  }
  const uint8_t* flags = w.image_flags;
  switch (kind) {
    case Kind::kDisabled:
      if (flags[kDisabledPicture]) {
        show(kDisabledSet);
      } else {
        plain();
        background(w.background_colors[kDisabledSet], false);
      }
      text_color(w.text_colors[kDisabledSet]);
      set_icon(9);
      return;
    case Kind::kHover:
      if (flags[kHoverPicture]) {
        show(kHoverSet);
      } else {
        plain();
        background(w.background_colors[kHoverSet], false);
      }
      text_color(w.text_colors[kHoverSet]);
      text_background(normal_text_background, true);
      set_icon(7);
      return;
    case Kind::kHoverFocused:
      if (flags[kHoverFocusedPicture]) {
        show(kHoverFocusedSet);
      } else {
        plain();
        background(w.background_colors[kHoverFocusedSet], false);
      }
      text_color(w.text_colors[kHoverFocusedSet]);
      text_background(focused_text_background, false);
      set_icon(hover_focused_icon);
      return;
    case Kind::kNormal:
      // Zero is allowed through here, unlike in the other looks, so that a hover or focus colour
      // goes away on the return to normal.
      if (!show(kNormalSet)) {
        picture->SetBackgroundImageOn(false);
        background(w.background_colors[kNormalSet], true);
      }
      text_color(w.text_colors[kNormalSet]);
      text_background(normal_text_background, true);
      set_icon(5);
      return;
    case Kind::kFocused:
    case Kind::kHighlighted:
      if (flags[kFocusedPicture]) {
        show(kFocusedSet);
      } else {
        plain();
        if (kind == Kind::kFocused) {
          background(w.background_colors[kFocusedSet], false);
        } else if (w.background_colors[kFocusedSet] != 0) {
          // Keeps the low three bytes and sets the top one to 0x14: 0xff3366cc becomes 0x143366cc.
          // The zero test comes first because a missing colour would otherwise turn into
          // 0x14000000 and be painted.
          background((w.background_colors[kFocusedSet] & 0x00ffffff) | 0x14000000, false);
        }
      }
      text_color(kind == Kind::kFocused ? w.text_colors[kFocusedSet] : highlighted_text);
      text_background(focused_text_background, false);
      set_icon(6);
      return;
  }
}

}  // namespace gui
